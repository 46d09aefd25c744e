// The bytes of a vertex or index buffer, lockable any number of times at once.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <vector>

namespace d3d {

// What the locks that just ended wrote: bytes [begin, end), whether one of
// them discarded the old contents, and whether all promised to leave alone
// the bytes queued draws read (D3DLOCK_NOOVERWRITE).
struct WrittenRange {
    UINT begin = 0;
    UINT end = 0;
    bool discard = false;
    bool noOverwrite = false;
};

// The storage and locking both buffer kinds share (see LockableBuffer).
class BufferMemory {
public:
    bool Allocate(UINT length);
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    // True when the last lock ends and one of the locks was for writing;
    // *written then spans every byte those locks could write.
    HRESULT Unlock(bool* wrote, WrittenRange* written);

    const BYTE* Data() const { return m_bytes.data(); }
    UINT Length() const { return static_cast<UINT>(m_bytes.size()); }

private:
    std::vector<BYTE> m_bytes;
    UINT m_lockCount = 0;
    bool m_writeLocked = false;
    WrittenRange m_written;
};

} // namespace d3d
