// A vertex buffer in memory.
#pragma once

#include "platform/d3d8/common/LockableBuffer.h"

namespace d3d {

class VertexBuffer final : public LockableBuffer<IDirect3DVertexBuffer8> {
public:
    // Null when `length` bytes cannot be allocated. `fvf` is only stored for GetDesc.
    static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    VertexBuffer(Device* device, BufferMemory memory, DWORD usage, DWORD fvf, D3DPOOL pool);

    // Reported as given, without any check against the buffer's length.
    DWORD m_fvf;
};

} // namespace d3d
