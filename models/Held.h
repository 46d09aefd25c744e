// Releases a COM-style object (a d3dxof or D3DX interface) when it goes out
// of scope; release() hands the object over instead.
#pragma once

#include "platform/win32/base.h"

template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { SAFE_RELEASE(p); }
    T* release()
    {
        T* out = p;
        p = nullptr;
        return out;
    }
};
