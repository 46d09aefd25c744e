// The recording IDirect3D8: answers from a script, creates recording
// devices (no GL; everything in memory; calls logged when the script has a
// log).
#pragma once

#include "platform/d3d8/recording/RecordingScript.h"

#include <memory>

IDirect3D8* Direct3DCreate8Recording(const RecordingScript& script);
// Shares the script: queued answers may be added while the object lives.
IDirect3D8* Direct3DCreate8Recording(std::shared_ptr<RecordingScript> script);
