#include "platform/d3d8/common/IndexBuffer.h"

namespace d3d {

IndexBuffer::IndexBuffer(Device* device, BufferMemory memory, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : LockableBuffer(device, std::move(memory), usage, pool)
    , m_format(format)
{
}

IndexBuffer* IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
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

} // namespace d3d
