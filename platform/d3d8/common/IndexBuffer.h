// An index buffer in memory (16- or 32-bit indices).
#pragma once

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/d3d8/common/Resource.h"

namespace d3d {

class IndexBuffer final : public DeviceResource<IDirect3DIndexBuffer8> {
public:
    static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const BYTE* Data() const { return m_memory.Data(); }
    UINT Length() const { return m_memory.Length(); }
    D3DFORMAT Format() const { return m_format; }
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    IndexBuffer(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    BufferMemory m_memory;
    DWORD m_usage;
    D3DFORMAT m_format;
};

} // namespace d3d
