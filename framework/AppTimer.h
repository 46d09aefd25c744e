// The one clock of the program: a free function over process-wide state that
// carries out one command per call and answers seconds. It runs on the
// performance counter, or on timeGetTime when the counter's frequency cannot
// be read (decided at the first call). The timer begins stopped with a stop
// time of 0, which freezes nothing: readings are live until the first Stop.
// While stopped, every reading except Start's and AbsoluteTime's is the
// frozen stop time.
#pragma once

#include "platform/win32/base.h"

enum class AppTimerCommand : INT {
    Reset = 0,          // base = now, running
    Start = 1,          // resume; the stopped interval is taken out of application time
    Stop = 2,           // freeze
    Advance = 3,        // move the frozen time on by 0.1 s
    AbsoluteTime = 4,   // live clock, seconds
    ApplicationTime = 5, // seconds since the first start, minus stopped time
    ElapsedTime = 6,    // seconds since the previous ElapsedTime (or Start/Stop/Reset)
};

// Commands 0..3 answer 0; a value outside 0..6 answers -1 and changes nothing.
FLOAT AppTimer(AppTimerCommand command);

// Tests only: forget everything, as at program start (the path is chosen
// again at the next call).
void AppTimerForget();
