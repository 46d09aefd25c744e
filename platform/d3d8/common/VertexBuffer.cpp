/*
 * Implements a vertex buffer that adds only a stored vertex format to the lockable buffer. Create
 * allocates the memory first and returns null when it cannot, and GetDesc reports the buffer's
 * length together with that stored format.
 */
#include "platform/d3d8/common/VertexBuffer.h"

namespace d3d {

VertexBuffer::VertexBuffer(Device* device, BufferMemory memory, DWORD usage, DWORD fvf, D3DPOOL pool)
    : LockableBuffer(device, std::move(memory), usage, pool)
    , m_fvf(fvf)
{
}

VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    BufferMemory memory;
    if (!memory.Allocate(length))
        return nullptr;
    return new VertexBuffer(device, std::move(memory), usage, fvf, pool);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = Usage();
    desc->Pool = Pool();
    desc->Size = Length();
    desc->FVF = m_fvf;
    return D3D_OK;
}

} // namespace d3d
