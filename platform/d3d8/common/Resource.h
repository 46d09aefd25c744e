// Reference counting shared by every object a device creates.
//
// A resource has public references (AddRef/Release, starting at 1) and
// bindings (the device's texture stages, stream source, index source and
// state blocks). While it has public references it holds one reference to its
// device; it is deleted when both counts are zero. So a texture still bound
// to a stage when the game releases it neither dangles nor keeps the device's
// count up, as in D3D8.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <memory>

namespace d3d {

class Device;

// Per-resource data of a backend (a GL texture name ...), freed with the
// resource while its device is still alive.
struct BackendData {
    virtual ~BackendData() = default;
};

class Resource {
public:
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    void Bind() { ++m_bindings; }
    void Unbind();

    ULONG PublicRefs() const { return m_refs; }
    D3DPOOL Pool() const { return m_pool; }
    Device* OwnerDevice() const { return m_device; }
    // Bumped whenever the contents change (an unlock for writing).
    std::uint64_t Version() const { return m_version; }
    void Touch() { ++m_version; }

    std::unique_ptr<BackendData> backend;

protected:
    Resource(Device* device, D3DPOOL pool);

    ULONG AddPublicRef();
    ULONG ReleasePublicRef();

private:
    Device* m_device;
    ULONG m_refs = 1;
    ULONG m_bindings = 0;
    D3DPOOL m_pool;
    std::uint64_t m_version = 1;
};

// QueryInterface of an object that offers IUnknown only: `self` with a new
// reference, or E_NOINTERFACE.
HRESULT QueryUnknown(IUnknown* self, REFIID riid, void** object);

// IUnknown over Resource's counting for interface `Interface`.
template <class Interface>
class DeviceChild : public Interface, public Resource {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return QueryUnknown(static_cast<Interface*>(this), riid, object);
    }
    ULONG AddRef() override { return AddPublicRef(); }
    ULONG Release() override { return ReleasePublicRef(); }

protected:
    DeviceChild(Device* device, D3DPOOL pool)
        : Resource(device, pool)
    {
    }
};

// IDirect3DResource8's methods for a DeviceChild.
template <class Interface>
class DeviceResource : public DeviceChild<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    DWORD SetPriority(DWORD priority) override
    {
        const DWORD old = m_priority;
        m_priority = priority;
        return old;
    }
    DWORD GetPriority() override { return m_priority; }
    void PreLoad() override {}

protected:
    DeviceResource(Device* device, D3DPOOL pool)
        : DeviceChild<Interface>(device, pool)
    {
    }

private:
    DWORD m_priority = 0;
};

// Hands out the device with a new reference.
HRESULT GetDeviceOf(Device* device, IDirect3DDevice8** out);

template <class Interface>
HRESULT DeviceResource<Interface>::GetDevice(IDirect3DDevice8** device)
{
    return GetDeviceOf(this->OwnerDevice(), device);
}

} // namespace d3d
