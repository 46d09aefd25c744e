/*
 * Sizes the memory of one picture and hands out pointers into it, one lock at a time. Allocate
 * sets width, height, pitch and row count for the format and can leave out the memory. Lock checks
 * the rectangle and returns the address of its first byte. Unlock only clears the locked flag.
 */
#include "platform/d3d8/common/PixelLevel.h"

namespace d3d {

namespace {
constexpr UINT kMaxDimension = 16384;
}

bool PixelLevel::Allocate(UINT w, UINT h, D3DFORMAT f, bool storage)
{
    // The fields are written only after every check passes, so a failed Allocate leaves the level
    // as it was.
    if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension)
        return false;
    UINT p = 0;
    UINT r = 0;
    if (D3DFormatIsDxt(f)) {
        // DXT formats count 4 x 4 blocks of 8 bytes for DXT1 and 16 for the rest. For example, a
        // 10 x 6 DXT1 level has a pitch of 3 x 8 = 24 and 2 rows.
        const UINT blockBytes = f == D3DFMT_DXT1 ? 8 : 16;
        p = ((w + 3) / 4) * blockBytes;
        r = (h + 3) / 4;
    } else {
        const UINT bpp = D3DFormatBytesPerPixel(f);
        if (bpp == 0)
            return false;
        p = w * bpp;
        r = h;
    }
    width = w;
    height = h;
    format = f;
    pitch = p;
    rows = r;
    if (storage)
        bits.assign(static_cast<std::size_t>(p) * r, 0);
    else
        bits.clear();
    locked = false;
    return true;
}

HRESULT PixelLevel::Lock(D3DLOCKED_RECT* out, const RECT* rect)
{
    // A level allocated without storage has empty bits, so it can never be locked.
    if (!out || locked || bits.empty())
        return D3DERR_INVALIDCALL;
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > width || static_cast<UINT>(rect->bottom) > height)
            return D3DERR_INVALIDCALL;
        if (D3DFormatIsDxt(format)) {
            // Only the top-left corner must sit on a block boundary. For example, a DXT1 rect at
            // left 8, top 4 with pitch 24 starts at 1 x 24 + 2 x 8 = 40.
            if ((rect->left % 4) != 0 || (rect->top % 4) != 0)
                return D3DERR_INVALIDCALL;
            offset = static_cast<std::size_t>(rect->top / 4) * pitch +
                     static_cast<std::size_t>(rect->left / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
        } else {
            offset = static_cast<std::size_t>(rect->top) * pitch +
                     static_cast<std::size_t>(rect->left) * D3DFormatBytesPerPixel(format);
        }
    }
    // The pitch is the whole level's, so the caller steps from row to row of the rect by it.
    out->Pitch = static_cast<INT>(pitch);
    out->pBits = bits.data() + offset;
    locked = true;
    return D3D_OK;
}

HRESULT PixelLevel::Unlock()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

} // namespace d3d
