// A vertex buffer in memory.
#pragma once

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/d3d8/common/Resource.h"

namespace d3d {

class VertexBuffer final : public DeviceResource<IDirect3DVertexBuffer8> {
public:
    static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const BYTE* Data() const { return m_memory.Data(); }
    UINT Length() const { return m_memory.Length(); }

private:
    VertexBuffer(Device* device, DWORD usage, DWORD fvf, D3DPOOL pool);

    BufferMemory m_memory;
    DWORD m_usage;
    DWORD m_fvf;
};

} // namespace d3d
