/*
 * Keeps a resource's public references and its bindings. The device gains a reference when public
 * references go from 0 to 1 and loses it when they return to 0. The object is deleted once both
 * counts are zero.
 */
#include "platform/d3d8/common/Resource.h"

#include "platform/d3d8/common/Device.h"

namespace d3d {

Resource::Resource(Device* device, D3DPOOL pool)
    : m_device(device)
    , m_pool(pool)
{
    // m_refs starts at 1, so this AddRef matches that first public reference.
    m_device->RegisterResource(this);
    m_device->AddRef();
}

Resource::~Resource()
{
    backend.reset();
    m_device->UnregisterResource(this);
}

ULONG Resource::AddPublicRef()
{
    if (m_refs++ == 0)
        m_device->AddRef();
    return m_refs;
}

ULONG Resource::ReleasePublicRef()
{
    if (m_refs == 0)
        return 0; // released more often than referenced: ignore
    const ULONG count = --m_refs;
    if (count == 0) {
        // The device is saved before the possible delete, since m_device cannot be read
        // afterwards.
        Device* device = m_device;
        if (m_bindings == 0)
            delete this;
        device->Release();
    }
    return count;
}

void Resource::Unbind()
{
    // Unbinding with no bindings left does nothing; the last unbind deletes only when no public
    // reference remains.
    if (m_bindings > 0 && --m_bindings == 0 && m_refs == 0)
        delete this;
}

HRESULT QueryUnknown(IUnknown* self, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid != IID_IUnknown) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    self->AddRef();
    *object = self;
    return S_OK;
}

HRESULT GetDeviceOf(Device* device, IDirect3DDevice8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

} // namespace d3d
