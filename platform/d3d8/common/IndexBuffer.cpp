#include "platform/d3d8/common/IndexBuffer.h"

namespace d3d {

IndexBuffer::IndexBuffer(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : DeviceResource<IDirect3DIndexBuffer8>(device, pool)
    , m_usage(usage)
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
    auto* buffer = new IndexBuffer(device, usage, format, pool);
    buffer->m_memory = std::move(memory);
    return buffer;
}

HRESULT IndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags)
{
    return m_memory.Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT IndexBuffer::Unlock()
{
    bool wrote = false;
    const HRESULT hr = m_memory.Unlock(&wrote);
    if (wrote)
        Touch();
    return hr;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = Pool();
    desc->Size = Length();
    return D3D_OK;
}

} // namespace d3d
