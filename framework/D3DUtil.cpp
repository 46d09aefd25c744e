/*
 * Fills a material record, and turns a Windows cursor into the device's hardware cursor.
 * SetDeviceCursor reads the cursor's pixels with GetCursorPicture, copies them into a locked
 * A8R8G8B8 image surface row by row, and hands that surface to SetCursorProperties at the cursor's
 * hot spot. On each failure after the surface exists, the surface is released before the error
 * returns.
 */
#include "framework/D3DUtil.h"

#include "platform/win32/cursor.h"

#include <cstring>

void InitMaterial(D3DMATERIAL8& material, FLOAT r, FLOAT g, FLOAT b, FLOAT a)
{
    // Zeroing the record first leaves specular, emissive and power at 0.
    std::memset(&material, 0, sizeof material);
    material.Diffuse.r = material.Ambient.r = r;
    material.Diffuse.g = material.Ambient.g = g;
    material.Diffuse.b = material.Ambient.b = b;
    material.Diffuse.a = material.Ambient.a = a;
}

HRESULT SetDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, BOOL addWatermark)
{
    static const WORD kStamp[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

    CursorPicture picture;
    if (!device || !GetCursorPicture(cursor, &picture) || picture.width <= 0)
        return E_FAIL;
    const int width = picture.width;
    // A monochrome cursor's mask holds two stacked halves (the AND mask and the image), so the
    // picture is half the mask's height. A colour cursor's mask is as tall as its image.
    const int imageHeight = picture.hasColor ? picture.maskHeight : picture.maskHeight / 2;
    if (imageHeight <= 0)
        return E_FAIL;

    IDirect3DSurface8* surface = nullptr;
    HRESULT hr = device->CreateImageSurface(static_cast<UINT>(width), static_cast<UINT>(imageHeight),
                                            D3DFMT_A8R8G8B8, &surface);
    if (FAILED(hr))
        return hr;

    D3DLOCKED_RECT locked{};
    hr = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) {
        surface->Release();
        return hr;
    }
    // Rows of the bottom-up arrays: image row y is row (imageHeight - 1 - y);
    // a monochrome cursor's AND mask row is (maskHeight - 1 - y).
    for (int y = 0; y < imageHeight; ++y) {
        // Rows are stepped by Pitch, not width * 4, because a locked surface row may be longer
        // than its pixels.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        const size_t imageRow = static_cast<size_t>(imageHeight - 1 - y) * static_cast<size_t>(width);
        const size_t maskRow = picture.hasColor ? imageRow
                                                : static_cast<size_t>(picture.maskHeight - 1 - y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const DWORD image = picture.hasColor ? picture.color[imageRow + x] : picture.mask[imageRow + x];
            const DWORD mask = picture.mask[maskRow + x];
            // A zero mask bit keeps the image colour with alpha forced to 0xFF. For example, image
            // 0x00FF0000 becomes 0xFFFF0000. Any other mask value makes the pixel fully
            // transparent.
            DWORD pixel = mask == 0 ? (0xFF000000u | image) : 0u;
            // Each kStamp word is one of the top 5 rows, tested from its top bit (x = 0 tests
            // 0x8000). A set bit ORs in 0xFF808080, so even a transparent pixel becomes opaque
            // 0xFF808080.
            if (addWatermark && x < 12 && y < 5 && (kStamp[y] & (1u << (15 - x))))
                pixel |= 0xFF808080u;
            row[x] = pixel;
        }
    }
    surface->UnlockRect();
    hr = device->SetCursorProperties(static_cast<UINT>(picture.hotSpot.x), static_cast<UINT>(picture.hotSpot.y),
                                     surface);
    surface->Release();
    return FAILED(hr) ? hr : S_OK;
}
