// Time limits of tests: guards against work that runs away (a walk past its
// budget, a read that loops), not benchmarks. They count this thread's
// processor time, so other programs on a loaded machine do not count, and
// they allow for the sanitizer build, whose code runs several times slower.
#pragma once

#include <ctime>

namespace time_limit {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowdown = 4.0;
#else
constexpr double kSlowdown = 1.0;
#endif
#else
constexpr double kSlowdown = 1.0;
#endif

// Processor seconds this thread has used.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The limit for work that takes well under `seconds` in the normal build.
constexpr double Limit(double seconds) { return seconds * kSlowdown; }

} // namespace time_limit
