// Adapter, device and display-mode enumeration.
#include "framework/D3DApplication.h"

#include <cstdlib>
#include <cstring>

namespace {

// A display format of an adapter with what its checks found.
struct FormatCandidate {
    D3DFORMAT format;
    DWORD behavior;
    D3DFORMAT depthStencilFormat;
    // `behavior` holds the last behaviour tried. `confirmed` is set when ConfirmDevice accepted
    // that behaviour and, if a depth buffer is wanted, a depth format was found.
    bool confirmed;
};

bool Is16BitFormat(D3DFORMAT f)
{
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

} // namespace

// Formats are ordered by descending enum value, then width ascending, then height ascending.
// Within one format, 1024 x 600 comes before 1024 x 768, which comes before 1280 x 720.
int CD3DApplication::SortModesCallback(const void* a, const void* b)
{
    const auto* p = static_cast<const D3DDISPLAYMODE*>(a);
    const auto* q = static_cast<const D3DDISPLAYMODE*>(b);
    if (p->Format > q->Format)
        return -1;
    if (p->Format < q->Format)
        return 1;
    if (p->Width < q->Width)
        return -1;
    if (p->Width > q->Width)
        return 1;
    if (p->Height < q->Height)
        return -1;
    if (p->Height > q->Height)
        return 1;
    return 0;
}

BOOL CD3DApplication::FindDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT target, D3DFORMAT* out)
{
    struct Candidate {
        D3DFORMAT format;
        bool allowed;
    };
    // The first allowed format that passes both checks wins. With the constructor's minimum of 24
    // depth bits and 0 stencil bits, D16 and D15S1 are skipped and D24X8 is tried first.
    const Candidate candidates[] = {
        {D3DFMT_D16, minDepthBits <= 16 && minStencilBits == 0},
        {D3DFMT_D15S1, minDepthBits <= 15 && minStencilBits <= 1},
        {D3DFMT_D24X8, minDepthBits <= 24 && minStencilBits == 0},
        {D3DFMT_D24S8, minDepthBits <= 24 && minStencilBits <= 8},
        {D3DFMT_D24X4S4, minDepthBits <= 24 && minStencilBits <= 4},
        {D3DFMT_D32, minDepthBits <= 32 && minStencilBits == 0},
    };
    for (const Candidate& c : candidates) {
        if (!c.allowed)
            continue;
        // The render target and the adapter format are both `target`, as in full-screen use.
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, target, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             c.format)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, target, target, c.format))) {
            *out = c.format;
            return TRUE;
        }
    }
    return FALSE;
}

HRESULT CD3DApplication::BuildDeviceList()
{
    const UINT ordinals = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < ordinals && adapterCount < kMaxAdapters; ++ordinal) {
        AdapterInfo& adapter = adapters[adapterCount];
        // Zeroing the whole slot also clears the devices left by an earlier adapter that was
        // skipped for having no usable mode.
        std::memset(static_cast<void*>(&adapter), 0, sizeof adapter);
        adapter.ordinal = ordinal;
        d3d->GetAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &adapter.identifier);
        d3d->GetAdapterDisplayMode(ordinal, &adapter.desktopMode);
        adapter.deviceCount = 0;
        adapter.currentDevice = 0;

        // The adapter's distinct modes and their formats, desktop format first.
        D3DDISPLAYMODE modes[kMaxAdapterDisplayModes];
        UINT modeCount = 0;
        FormatCandidate formats[kMaxAdapterFormats];
        UINT formatCount = 0;
        // The desktop format always sits in slot 0, and canDoWindowed is later judged from that
        // slot.
        formats[formatCount++] = {adapter.desktopMode.Format, 0, D3DFMT_UNKNOWN, false};

        const UINT adapterModes = d3d->GetAdapterModeCount(ordinal);
        for (UINT m = 0; m < adapterModes && modeCount < kMaxAdapterDisplayModes; ++m) {
            D3DDISPLAYMODE mode{};
            if (FAILED(d3d->EnumAdapterModes(ordinal, m, &mode)))
                continue;
            // 640 x 400 is dropped and 640 x 480 is kept.
            if (mode.Width < 640 || mode.Height <= 400)
                continue;
            // Modes that differ only in refresh rate count as duplicates, and the stored refresh
            // rate is zeroed.
            bool known = false;
            for (UINT i = 0; i < modeCount && !known; ++i)
                known = modes[i].Width == mode.Width && modes[i].Height == mode.Height &&
                        modes[i].Format == mode.Format;
            if (known)
                continue;
            UINT f = 0;
            while (f < formatCount && formats[f].format != mode.Format)
                ++f;
            if (f == formatCount) {
                if (formatCount == kMaxAdapterFormats)
                    continue; // no room to check this format: its modes cannot be used
                formats[formatCount++] = {mode.Format, 0, D3DFMT_UNKNOWN, false};
            }
            mode.RefreshRate = 0;
            modes[modeCount++] = mode;
        }
        std::qsort(modes, modeCount, sizeof modes[0], SortModesCallback);

        DeviceInfo& dev = adapter.devices[adapter.deviceCount];
        dev.deviceType = D3DDEVTYPE_HAL;
        d3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &dev.caps);
        dev.description = "3D Hardware";
        dev.modeCount = 0;
        dev.currentModeIndex = 0;
        dev.canDoWindowed = FALSE;
        dev.windowed = FALSE;
        dev.multiSampleWindowed = D3DMULTISAMPLE_NONE;
        dev.multiSampleFullscreen = D3DMULTISAMPLE_NONE;

        for (UINT f = 0; f < formatCount; ++f) {
            FormatCandidate& candidate = formats[f];
            candidate.confirmed = false;
            candidate.depthStencilFormat = D3DFMT_UNKNOWN;
            // Each format is checked for full-screen use with the same display and back-buffer
            // format. Behaviours are tried from most hardware to software.
            if (FAILED(d3d->CheckDeviceType(ordinal, dev.deviceType, candidate.format, candidate.format, FALSE)))
                continue;
            auto tryBehavior = [&](DWORD behavior) {
                candidate.behavior = behavior;
                if (SUCCEEDED(ConfirmDevice(&dev.caps, behavior, candidate.format)))
                    candidate.confirmed = true;
            };
            if (dev.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
                if (dev.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
                    tryBehavior(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
                if (!candidate.confirmed)
                    tryBehavior(D3DCREATE_HARDWARE_VERTEXPROCESSING);
                if (!candidate.confirmed)
                    tryBehavior(D3DCREATE_MIXED_VERTEXPROCESSING);
            }
            if (!candidate.confirmed)
                tryBehavior(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
            // Without a suitable depth format, a confirmed format is rejected.
            if (candidate.confirmed && useDepthBuffer &&
                !FindDepthStencilFormat(ordinal, dev.deviceType, candidate.format, &candidate.depthStencilFormat))
                candidate.confirmed = false;
        }

        // Formats are distinct, so each mode matches at most one entry, and the sorted mode order
        // carries over into dev.modes.
        for (UINT m = 0; m < modeCount && dev.modeCount < kMaxDeviceModes; ++m) {
            for (UINT f = 0; f < formatCount && dev.modeCount < kMaxDeviceModes; ++f) {
                if (!formats[f].confirmed || formats[f].format != modes[m].Format)
                    continue;
                ModeInfo& mode = dev.modes[dev.modeCount++];
                mode.width = modes[m].Width;
                mode.height = modes[m].Height;
                mode.format = modes[m].Format;
                mode.behavior = formats[f].behavior;
                mode.depthStencilFormat = formats[f].depthStencilFormat;
                mode.windowed = FALSE;
            }
        }

        // Default: the first 640 x 480 16-bit mode, else the last 640 x 480
        // mode, else the first mode.
        for (UINT m = 0; m < dev.modeCount; ++m) {
            // Example: if 640 x 480 comes first as X8R8G8B8 and then as R5G6B5, the R5G6B5 index
            // is chosen. With no 640 x 480 mode, index 0 stays.
            if (dev.modes[m].width == 640 && dev.modes[m].height == 480) {
                dev.currentModeIndex = m;
                if (Is16BitFormat(dev.modes[m].format))
                    break;
            }
        }

        // Windowed rendering needs the desktop format confirmed and the driver's
        // windowed-rendering cap.
        if (formats[0].confirmed && (dev.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
            dev.canDoWindowed = TRUE;
            dev.windowed = TRUE;
        }
        // Each adapter offers only the HAL device. An adapter without modes is not counted, so the
        // next ordinal overwrites its slot.
        if (dev.modeCount > 0)
            adapter.deviceCount = 1;
        if (adapter.deviceCount > 0)
            ++adapterCount;
    }

    if (adapterCount == 0)
        return D3DAPPERR_NOCOMPATIBLEDEVICES;
    // The first adapter whose device can render windowed becomes current. A system of
    // full-screen-only devices answers D3DAPPERR_NOWINDOWABLEDEVICES even though devices were
    // found.
    for (UINT a = 0; a < adapterCount; ++a) {
        for (UINT d = 0; d < adapters[a].deviceCount; ++d) {
            if (adapters[a].devices[d].windowed) {
                currentAdapter = a;
                adapters[a].currentDevice = d;
                return S_OK;
            }
        }
    }
    return D3DAPPERR_NOWINDOWABLEDEVICES;
}
