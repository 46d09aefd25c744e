// The list of device calls a recording device keeps for tests: each call's
// name, its arguments, its result and, for draws, Clear and Present, the
// device state right after it.
#pragma once

#include "platform/d3d8/common/DeviceState.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace d3d {

struct RecordedCall {
    std::string name;                // method name, e.g. "SetRenderState"
    std::vector<std::int64_t> args;  // integer and pointer arguments in order
    std::string text;                // every argument as text (floats too)
    HRESULT result = D3D_OK;
    std::shared_ptr<const DeviceState> state; // draws, Clear and Present only
    // Draws only: the vertex bytes the draw reads (from the first vertex it
    // may use) and its indices, already relative to that first vertex.
    std::vector<BYTE> vertices;
    UINT vertexStride = 0;
    std::vector<std::uint32_t> indices;
};

// A pointer argument as RecordedCall::args holds it.
inline std::int64_t PointerArg(const void* p) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p)); }

class CallLog {
public:
    std::vector<RecordedCall> calls;

    std::size_t Count(std::string_view name) const;
    // The last call of that name, null when none.
    const RecordedCall* Last(std::string_view name) const;
    std::vector<const RecordedCall*> All(std::string_view name) const;
    // Names of all calls in order.
    std::vector<std::string> Names() const;
    void Clear() { calls.clear(); }
};

} // namespace d3d
