// An index buffer in memory (16- or 32-bit indices). It keeps an upper bound
// of the indices it holds, updated as locks end, so draws whose vertices
// reach past it need no look at their indices.
#pragma once

#include "platform/d3d8/common/LockableBuffer.h"

namespace d3d {

class IndexBuffer final : public LockableBuffer<IDirect3DIndexBuffer8> {
public:
    static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    D3DFORMAT Format() const { return m_format; }
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }
    // No index in the buffer is above this.
    UINT MaxIndexBound() const { return m_maxIndex; }

private:
    IndexBuffer(Device* device, BufferMemory memory, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    void Written(const WrittenRange& written) override;

    D3DFORMAT m_format;
    UINT m_maxIndex = 0; // a new buffer holds zeros
};

} // namespace d3d
