/*
 * Keeps a buffer's bytes and counts nested locks, merging the byte ranges of every write lock
 * until the last Unlock hands back their union. Read-only locks count toward the nesting but never
 * widen the range.
 */
#include "platform/d3d8/common/BufferMemory.h"

#include <algorithm>

namespace d3d {

namespace {
constexpr UINT kMaxBufferLength = 256u * 1024u * 1024u;
}

bool BufferMemory::Allocate(UINT length)
{
    if (length == 0 || length > kMaxBufferLength)
        return false;
    m_bytes.assign(length, 0);
    return true;
}

HRESULT BufferMemory::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    const UINT length = Length();
    // Size 0 means from offset to the end. The test subtracts instead of adding, so offset + size
    // cannot overflow: with length 100, offset 90 and size 20, the lock fails.
    if (offset > length || (size != 0 && size > length - offset)) {
        *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *data = m_bytes.data() + offset;
    ++m_lockCount;
    if (!(flags & D3DLOCK_READONLY)) {
        const UINT end = size == 0 ? length : offset + size;
        const bool noOverwrite = (flags & D3DLOCK_NOOVERWRITE) != 0;
        if (!m_writeLocked) {
            // The first write lock of a nesting starts the range. Later ones widen it, and
            // noOverwrite stays set only if every write lock asked for it.
            m_written = WrittenRange{offset, end, false, noOverwrite};
        } else {
            m_written.begin = std::min(m_written.begin, offset);
            m_written.end = std::max(m_written.end, end);
            m_written.noOverwrite = m_written.noOverwrite && noOverwrite;
        }
        m_written.discard |= (flags & D3DLOCK_DISCARD) != 0;
        m_writeLocked = true;
    }
    return D3D_OK;
}

HRESULT BufferMemory::Unlock(bool* wrote, WrittenRange* written)
{
    *wrote = false;
    if (m_lockCount == 0)
        return D3DERR_INVALIDCALL;
    if (--m_lockCount == 0) {
        *wrote = m_writeLocked;
        *written = m_written;
        m_writeLocked = false;
    }
    return D3D_OK;
}

} // namespace d3d
