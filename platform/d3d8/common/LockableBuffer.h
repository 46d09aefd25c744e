// What vertex and index buffers share: their bytes, locking, and usage.
// A write lock that ends bumps the resource's version.
#pragma once

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/d3d8/common/Resource.h"

#include <utility>

namespace d3d {

template <class Interface>
class LockableBuffer : public DeviceResource<Interface> {
public:
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override
    {
        return m_memory.Lock(offsetToLock, sizeToLock, data, flags);
    }
    HRESULT Unlock() override
    {
        bool wrote = false;
        const HRESULT hr = m_memory.Unlock(&wrote);
        if (wrote)
            this->Touch();
        return hr;
    }

    const BYTE* Data() const { return m_memory.Data(); }
    UINT Length() const { return m_memory.Length(); }

protected:
    LockableBuffer(Device* device, BufferMemory memory, DWORD usage, D3DPOOL pool)
        : DeviceResource<Interface>(device, pool)
        , m_memory(std::move(memory))
        , m_usage(usage)
    {
    }

    DWORD Usage() const { return m_usage; }

private:
    BufferMemory m_memory;
    DWORD m_usage;
};

} // namespace d3d
