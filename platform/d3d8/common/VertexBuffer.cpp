#include "platform/d3d8/common/VertexBuffer.h"

namespace d3d {

VertexBuffer::VertexBuffer(Device* device, DWORD usage, DWORD fvf, D3DPOOL pool)
    : DeviceResource<IDirect3DVertexBuffer8>(device, pool)
    , m_usage(usage)
    , m_fvf(fvf)
{
}

VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    BufferMemory memory;
    if (!memory.Allocate(length))
        return nullptr;
    auto* buffer = new VertexBuffer(device, usage, fvf, pool);
    buffer->m_memory = std::move(memory);
    return buffer;
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags)
{
    return m_memory.Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT VertexBuffer::Unlock()
{
    bool wrote = false;
    const HRESULT hr = m_memory.Unlock(&wrote);
    if (wrote)
        Touch();
    return hr;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = Length();
    desc->FVF = m_fvf;
    return D3D_OK;
}

} // namespace d3d
