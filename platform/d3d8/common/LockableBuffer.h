// What vertex and index buffers share: their bytes, locking, and usage.
// A write lock that ends bumps the resource's version and tells the device
// which bytes it may have written (backends keep copies of buffers outside
// system memory).
#pragma once

#include "platform/d3d8/common/BufferMemory.h"
#include "platform/d3d8/common/Device.h"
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
        WrittenRange written;
        const HRESULT hr = m_memory.Unlock(&wrote, &written);
        if (wrote) {
            this->Touch();
            Written(written);
            this->OwnerDevice()->BufferWritten(View(), written);
        }
        return hr;
    }

    const BYTE* Data() const { return m_memory.Data(); }
    UINT Length() const { return m_memory.Length(); }
    // What a draw hands the backend: the buffer when it lives outside system
    // memory, else plain memory.
    BufferView View()
    {
        return BufferView{this->Pool() == D3DPOOL_SYSTEMMEM ? nullptr : static_cast<Resource*>(this),
                          m_memory.Data(), m_memory.Length(), m_usage};
    }

protected:
    LockableBuffer(Device* device, BufferMemory memory, DWORD usage, D3DPOOL pool)
        : DeviceResource<Interface>(device, pool)
        , m_memory(std::move(memory))
        , m_usage(usage)
    {
    }

    DWORD Usage() const { return m_usage; }
    // After a write lock ends, with the bytes it may have written.
    virtual void Written(const WrittenRange&) {}

private:
    BufferMemory m_memory;
    DWORD m_usage;
};

} // namespace d3d
