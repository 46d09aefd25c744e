/*
 * Creates index buffers of 16- or 32-bit indices and keeps the bound MaxIndexBound reports. After
 * each write lock ends, it rescans the indices the written bytes touch. Create returns null for
 * any other format or when memory cannot be allocated.
 */
#include "platform/d3d8/common/IndexBuffer.h"

#include <algorithm>
#include <cstring>

namespace d3d {

IndexBuffer::IndexBuffer(Device* device, BufferMemory memory, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : LockableBuffer(device, std::move(memory), usage, pool)
    , m_format(format)
{
}

IndexBuffer* IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    // Only the two index formats get through, so IndexSize's two-way choice covers every buffer.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return nullptr;
    BufferMemory memory;
    if (!memory.Allocate(length))
        return nullptr;
    return new IndexBuffer(device, std::move(memory), usage, format, pool);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = Usage();
    desc->Pool = Pool();
    desc->Size = Length();
    return D3D_OK;
}

void IndexBuffer::Written(const WrittenRange& written)
{
    // Whole indices the written bytes touch; the bytes outside keep the
    // indices the bound already covers.
    const UINT size = IndexSize();
    const UINT first = written.begin / size;
    // Partly written indices count whole. For example, with 2-byte indices and bytes [3, 9)
    // written, first is 1 and last is 5. Clamping to Length()/size keeps a trailing partial index
    // out of the scan.
    const UINT last = std::min(Length() / size, (written.end + size - 1) / size);
    UINT highest = 0;
    const BYTE* bytes = Data();
    if (size == 2) {
        for (UINT i = first; i < last; ++i) {
            WORD v;
            std::memcpy(&v, bytes + static_cast<std::size_t>(i) * 2, 2);
            highest = std::max<UINT>(highest, v);
        }
    } else {
        for (UINT i = first; i < last; ++i) {
            std::uint32_t v;
            std::memcpy(&v, bytes + static_cast<std::size_t>(i) * 4, 4);
            highest = std::max<UINT>(highest, v);
        }
    }
    // A write covering every index replaces the bound, so it can shrink. A partial write can only
    // raise it, because unscanned indices may still hold the old maximum.
    const bool whole = first == 0 && last == Length() / size;
    m_maxIndex = whole ? highest : std::max(m_maxIndex, highest);
}

} // namespace d3d
