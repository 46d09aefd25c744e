// The bytes of a vertex or index buffer, lockable any number of times at once.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <vector>

namespace d3d {

// The storage and locking both buffer kinds share (see LockableBuffer).
class BufferMemory {
public:
    bool Allocate(UINT length);
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    // True when the lock that ends was for writing.
    HRESULT Unlock(bool* wrote);

    const BYTE* Data() const { return m_bytes.data(); }
    UINT Length() const { return static_cast<UINT>(m_bytes.size()); }

private:
    std::vector<BYTE> m_bytes;
    UINT m_lockCount = 0;
    bool m_writeLocked = false;
};

} // namespace d3d
