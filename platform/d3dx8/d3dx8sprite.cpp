/*
 * Draws textured screen-space quads for ID3DXSprite by turning a source rectangle and a 2D
 * transform into four pre-transformed vertices and one triangle-strip draw. Draw builds a matrix
 * from scale, rotation centre, rotation and translation and passes it to DrawTransform, which does
 * the vertex work. Around a draw, SaveAndSetStates reads the device's render, texture-stage,
 * shader and stage-0 texture settings into the object's saved arrays and sets the sprite's values,
 * and RestoreStates writes back only what was changed. Begin and End hold those states across many
 * draws; a draw outside them saves and restores on its own, and each Begin must be matched by End
 * before the next Begin.
 */
#include "platform/d3dx8/d3dx8sprite.h"

#include <cmath>

namespace {

// Field order and sizes follow the FVF below: four floats of position, a 32-bit colour, then one
// pair of texture coordinates; the static_assert holds the 28-byte stride passed to
// DrawPrimitiveUP.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// Also passed to SetVertexShader, since Direct3D 8 takes an FVF code there in place of a shader
// handle.
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(SpriteVertex) == 28);

// Each table entry is one setting the sprite forces; its index also selects the matching slot in
// the saved-value and changed-flag arrays.
struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
struct StageStateValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// What a sprite draw needs; everything else is left as the caller set it.
constexpr RenderStateValue kRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_WRAP0, 0},
};
// Stage 0 multiplies texture by vertex colour for both colour and alpha, and disabling stage 1
// ends the cascade there. Wrap addressing is what makes a source rectangle larger than the texture
// repeat it.
constexpr StageStateValue kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
constexpr std::size_t kRenderStateCount = sizeof(kRenderStates) / sizeof(kRenderStates[0]);
constexpr std::size_t kStageStateCount = sizeof(kStageStates) / sizeof(kStageStates[0]);

class Sprite final : public RefCounted<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice8* device)
        : m_device(device)
    {
        m_device->AddRef();
    }

    HRESULT GetDevice(IDirect3DDevice8** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        m_device->AddRef();
        *device = m_device;
        return D3D_OK;
    }

    // A second Begin is refused so the saved values stay the caller's; saving again would store
    // the sprite's own values in their place.
    HRESULT Begin() override
    {
        if (m_begun)
            return D3DERR_INVALIDCALL;
        SaveAndSetStates();
        m_begun = true;
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!m_begun)
            return D3DERR_INVALIDCALL;
        RestoreStates();
        m_begun = false;
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture8* texture, const RECT* srcRect, const D3DXVECTOR2* scaling,
                 const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
                 D3DCOLOR color) override
    {
        // Scale, then rotate about the centre (in scaled space), then move.
        const D3DXVECTOR2 s = scaling ? *scaling : D3DXVECTOR2(1.0f, 1.0f);
        const D3DXVECTOR2 c = rotationCenter ? *rotationCenter : D3DXVECTOR2(0.0f, 0.0f);
        const D3DXVECTOR2 t = translation ? *translation : D3DXVECTOR2(0.0f, 0.0f);
        const float cosR = std::cos(rotation);
        const float sinR = std::sin(rotation);
        D3DXMATRIX m;
        m._11 = s.x * cosR;
        m._12 = s.x * sinR;
        m._21 = -s.y * sinR;
        m._22 = s.y * cosR;
        m._33 = 1.0f;
        // Rotating the scaled point p about c and then adding t gives (p - c) rotated + c + t,
        // whose constant part lands in _41 and _42. Example: rotation 0 and t (10, 20) give cos 1
        // and sin 0, so _41 = -c.x + c.x + 10 = 10 and _42 = 20.
        m._41 = -c.x * cosR + c.y * sinR + c.x + t.x;
        m._42 = -c.x * sinR - c.y * cosR + c.y + t.y;
        m._44 = 1.0f;
        return DrawTransform(texture, srcRect, &m, color);
    }

    HRESULT DrawTransform(IDirect3DTexture8* texture, const RECT* srcRect, const D3DXMATRIX* transform,
                          D3DCOLOR color) override
    {
        // A zero-sized top level is refused as well, since its width and height divide the texture
        // coordinates below.
        if (!texture || !transform)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        HRESULT hr = texture->GetLevelDesc(0, &desc);
        if (FAILED(hr) || desc.Width == 0 || desc.Height == 0)
            return D3DERR_INVALIDCALL;
        const RECT whole = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        const RECT& r = srcRect ? *srcRect : whole;
        // Example: a 64x32 texture and source {16, 0, 48, 32} give a 32x32 quad with u from 0.25
        // to 0.75 and v from 0 to 1.
        const float w = static_cast<float>(r.right - r.left);
        const float h = static_cast<float>(r.bottom - r.top);
        const float u0 = static_cast<float>(r.left) / static_cast<float>(desc.Width);
        const float v0 = static_cast<float>(r.top) / static_cast<float>(desc.Height);
        const float u1 = static_cast<float>(r.right) / static_cast<float>(desc.Width);
        const float v1 = static_cast<float>(r.bottom) / static_cast<float>(desc.Height);

        const D3DXMATRIX& m = *transform;
        const auto corner = [&](float x, float y, float u, float v) {
            // Pixel centres lie on whole coordinates: shift by half a pixel so
            // that texel centres land on them.
            return SpriteVertex{x * m._11 + y * m._21 + m._41 - 0.5f, x * m._12 + y * m._22 + m._42 - 0.5f, 0.0f,
                                1.0f, color, u, v};
        };
        // Strip order top-left, top-right, bottom-left, bottom-right forms two triangles covering
        // the quad; culling is off, so their winding after a mirroring transform does not matter.
        const SpriteVertex quad[4] = {
            corner(0, 0, u0, v0),
            corner(w, 0, u1, v0),
            corner(0, h, u0, v1),
            corner(w, h, u1, v1),
        };

        if (!m_begun)
            SaveAndSetStates();
        // A failed SetTexture skips the draw, but the states are still put back below before its
        // result is returned.
        hr = m_device->SetTexture(0, texture);
        if (SUCCEEDED(hr))
            hr = m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
        if (!m_begun)
            RestoreStates();
        return hr;
    }

    // Ending here puts the caller's states and texture back and releases the saved texture
    // reference before the device is reset.
    HRESULT OnLostDevice() override
    {
        if (m_begun)
            End();
        return D3D_OK;
    }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Restores the states of an unfinished Begin, then releases the device reference taken by the
    // constructor.
    ~Sprite() override
    {
        if (m_begun)
            RestoreStates();
        m_device->Release();
    }

    // Sets the sprite's states that differ from the device's, keeping the
    // values they replace; RestoreStates puts back only those.
    void SaveAndSetStates()
    {
        // Example: if ALPHAREF already reads 0 it is left untouched and its flag stays false, so
        // RestoreStates leaves it alone too.
        for (std::size_t i = 0; i < kRenderStateCount; ++i) {
            m_device->GetRenderState(kRenderStates[i].state, &m_savedRender[i]);
            m_changedRender[i] = m_savedRender[i] != kRenderStates[i].value;
            if (m_changedRender[i])
                m_device->SetRenderState(kRenderStates[i].state, kRenderStates[i].value);
        }
        for (std::size_t i = 0; i < kStageStateCount; ++i) {
            const StageStateValue& s = kStageStates[i];
            m_device->GetTextureStageState(s.stage, s.type, &m_savedStage[i]);
            m_changedStage[i] = m_savedStage[i] != s.value;
            if (m_changedStage[i])
                m_device->SetTextureStageState(s.stage, s.type, s.value);
        }
        m_device->GetVertexShader(&m_savedShader);
        if (m_savedShader != kSpriteFvf)
            m_device->SetVertexShader(kSpriteFvf);
        // GetTexture adds a reference to the texture it returns; that reference is held until
        // RestoreStates releases it, so the caller's texture stays alive while the sprite's is
        // bound.
        m_savedTexture = nullptr;
        m_device->GetTexture(0, &m_savedTexture);
    }

    void RestoreStates()
    {
        for (std::size_t i = 0; i < kRenderStateCount; ++i)
            if (m_changedRender[i])
                m_device->SetRenderState(kRenderStates[i].state, m_savedRender[i]);
        for (std::size_t i = 0; i < kStageStateCount; ++i)
            if (m_changedStage[i])
                m_device->SetTextureStageState(kStageStates[i].stage, kStageStates[i].type, m_savedStage[i]);
        if (m_savedShader != kSpriteFvf)
            m_device->SetVertexShader(m_savedShader);
        // The texture now bound is read to skip a redundant SetTexture; the reference GetTexture
        // adds to it is released right after the comparison.
        IDirect3DBaseTexture8* current = nullptr;
        m_device->GetTexture(0, &current);
        if (current != m_savedTexture)
            m_device->SetTexture(0, m_savedTexture);
        if (current)
            current->Release();
        if (m_savedTexture) {
            m_savedTexture->Release();
            m_savedTexture = nullptr;
        }
    }

    IDirect3DDevice8* m_device;
    // True between a successful Begin and its End; while set, DrawTransform skips its own save and
    // restore.
    bool m_begun = false;
    DWORD m_savedRender[kRenderStateCount] = {};
    DWORD m_savedStage[kStageStateCount] = {};
    bool m_changedRender[kRenderStateCount] = {};
    bool m_changedStage[kStageStateCount] = {};
    DWORD m_savedShader = 0;
    IDirect3DBaseTexture8* m_savedTexture = nullptr;
};

} // namespace

// Each call makes a new sprite holding its own device reference; the sprite starts outside Begin.
HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite)
{
    if (!device || !sprite)
        return D3DERR_INVALIDCALL;
    *sprite = new Sprite(device);
    return D3D_OK;
}
