/*
 * Translates Direct3D 8 texture-stage state into fixed-function OpenGL texture units. ApplyStages
 * drives everything: it counts the leading stages whose colour op is not disabled and consumes the
 * device's dirty bits. For each active unit it binds the texture through UnitTexture, which
 * uploads levels with UploadLevel when the texture's version moved and applies the SamplerFor
 * result through ApplySampler. It then programs GL_COMBINE through ApplyStageCombiner and
 * SetTexEnv, sets the texture-factor colour, and picks the coordinate source and texture matrix.
 * Each Unit caches what it last sent to GL (bound name, sampler, combine slots, factor, matrix),
 * so only differences are issued, and units beyond the active count are disabled.
 */
#include "platform/d3d8/gl/GlDeviceShared.h"

#include "platform/d3d8/common/Texture.h"
#include "platform/d3d8/gl/DxtDecoder.h"

#include <cstring>
#include <vector>

using d3d::DwordToFloat;
using namespace gl_device;

namespace {

// Uploads one level to the texture bound at GL_TEXTURE_2D as mip level `index`. It returns false
// only when the format has no mapping or DXT decoding fails, so the caller can report the format.
bool UploadLevel(const d3d::PixelLevel& level, GLint index)
{
    const GLsizei w = static_cast<GLsizei>(level.width);
    const GLsizei h = static_cast<GLsizei>(level.height);
    // DXT blocks are decoded to 32-bit texels and uploaded as BGRA bytes, whatever the compressed
    // format was.
    if (D3DFormatIsDxt(level.format)) {
        std::vector<DWORD> texels;
        if (!DecodeDxt(level.format, level.bits.data(), level.bits.size(), level.pitch, level.width, level.height,
                       texels))
            return false;
        // The decoded texels are tightly packed, so the row length goes back to 0, meaning "the
        // upload width".
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        return true;
    }
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;
    // BGRA order and the _REV packed types match D3D's ARGB layout. For example, A8R8G8B8 texels
    // lie in memory as B, G, R, A on a little-endian host, and the X formats keep only the colour
    // channels in the internal format.
    switch (level.format) {
    case D3DFMT_A8R8G8B8: break;
    case D3DFMT_X8R8G8B8: internal = GL_RGB8; break;
    // R5G6B5 uses GL_RGB with 5_6_5 because that packed type already puts red in the top bits, as
    // D3D does.
    case D3DFMT_R5G6B5: internal = GL_RGB5; format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case D3DFMT_X1R5G5B5: internal = GL_RGB5; type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_A1R5G5B5: internal = GL_RGB5_A1; type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case D3DFMT_A4R4G4B4: internal = GL_RGBA4; type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_X4R4G4B4: internal = GL_RGB4; type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    case D3DFMT_A8: internal = GL_ALPHA8; format = GL_ALPHA; break;
    case D3DFMT_L8: internal = GL_LUMINANCE8; format = GL_LUMINANCE; break;
    case D3DFMT_A8L8: internal = GL_LUMINANCE8_ALPHA8; format = GL_LUMINANCE_ALPHA; break;
    default: return false;
    }
    // GL's row length counts pixels, while D3D's pitch counts bytes. A 100-wide A8R8G8B8 level
    // with a 512-byte pitch gives 512 / 4 = 128, so the padding at each row's end is skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.pitch / D3DFormatBytesPerPixel(level.format)));
    glTexImage2D(GL_TEXTURE_2D, index, internal, w, h, 0, format, type, level.bits.data());
    // Reset so that later uploads, such as the DXT path, are not read with this level's stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

} // namespace

// ---------------------------------------------------------------- texture stages

unsigned int GlDevice::GlTextureName(IDirect3DBaseTexture8* texture) const
{
    // Gives 0 when AsTexture yields null or when the texture has no GL backend yet, that is, when
    // it was never bound to a unit.
    const d3d::Texture* t = d3d::AsTexture(texture);
    const auto* gl = t ? static_cast<const GlTexture*>(t->backend.get()) : nullptr;
    return gl ? gl->name : 0;
}

// Builds the GL sampler state that stage `stage` asks for on `texture`. The mip filter is ignored
// for single-level textures. Min filter and mip filter combine as follows: MINFILTER LINEAR with
// MIPFILTER POINT on a 5-level texture gives GL_LINEAR_MIPMAP_NEAREST, and with MIPFILTER LINEAR
// it gives GL_LINEAR_MIPMAP_LINEAR.
GlSampler GlDevice::SamplerFor(UINT stage, const d3d::Texture& texture)
{
    const DWORD* ts = m_state.stageStates[stage];
    const DWORD levels = static_cast<DWORD>(texture.Levels().size());
    const DWORD mip = levels > 1 ? ts[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
    const bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GlSampler s;
    s.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        s.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= D3DTEXF_LINEAR)
        s.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    s.magFilter = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    if (ts[D3DTSS_MINFILTER] > D3DTEXF_LINEAR || ts[D3DTSS_MAGFILTER] > D3DTEXF_LINEAR)
        ReportUnsupported("anisotropic or cubic filter (linear used)", std::max(ts[D3DTSS_MINFILTER], ts[D3DTSS_MAGFILTER]));
    // D3DTADDRESS_WRAP and any unknown mode fall to GL_REPEAT.
    const auto wrap = [&](DWORD mode) -> GLint {
        switch (mode) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            ReportUnsupported("D3DTADDRESS_MIRRORONCE (mirror used)", mode);
            return GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
        }
    };
    s.wrapS = wrap(ts[D3DTSS_ADDRESSU]);
    s.wrapT = wrap(ts[D3DTSS_ADDRESSV]);
    // The border is recorded only when a border mode is in use, so a border colour change that
    // nothing samples leaves the sampler equal and causes no GL call or twin.
    if (s.wrapS == GL_CLAMP_TO_BORDER || s.wrapT == GL_CLAMP_TO_BORDER)
        s.border = ts[D3DTSS_BORDERCOLOR];
    // D3D's MAXMIPLEVEL names the most detailed level to use, which is GL's base level, clamped to
    // the last level. MAXMIPLEVEL 7 on a 3-level texture gives 2.
    s.baseLevel = static_cast<GLint>(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], levels - 1));
    // The DWORD stage value holds the float's bit pattern.
    s.lodBias = DwordToFloat(ts[D3DTSS_MIPMAPLODBIAS]);
    return s;
}

// Sets on the texture bound to the selected unit what differs from `current`.
void GlDevice::ApplySampler(const GlSampler& want, GlSampler& current)
{
    // Equal samplers need no GL call at all; otherwise each field is compared alone so only the
    // differing parameters are sent.
    if (current == want)
        return;
    if (current.minFilter != want.minFilter)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want.minFilter);
    if (current.magFilter != want.magFilter)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, want.magFilter);
    if (current.wrapS != want.wrapS)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, want.wrapS);
    if (current.wrapT != want.wrapT)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, want.wrapT);
    if (current.border != want.border) {
        float c[4];
        ColorToFloats(want.border, c);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
    }
    if (current.baseLevel != want.baseLevel)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, want.baseLevel);
    if (current.lodBias != want.lodBias)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, want.lodBias);
    // From here `current` describes what the GL object holds, so the next call diffs against it.
    current = want;
}

// Binds `texture` to the selected unit `u` with the unit's sampler state,
// uploading it first when it changed. A texture an earlier unit samples
// differently is bound through a twin of its own.
unsigned int GlDevice::UnitTexture(UINT u, d3d::Texture& texture)
{
    // The GL backend is created lazily, on the first bind of this texture to any unit.
    auto* gl = static_cast<GlTexture*>(texture.backend.get());
    if (!gl) {
        texture.backend = std::make_unique<GlTexture>(this);
        gl = static_cast<GlTexture*>(texture.backend.get());
    }
    Unit& unit = m_units[u];
    GlTexture* use = gl;
    // GL keeps filter and wrap state in the texture object. If an earlier unit already samples
    // this texture with other settings, this unit uses its own twin object so that applying its
    // sampler does not change the earlier unit's. The twin is kept per unit index and reused on
    // later calls.
    for (UINT v = 0; v < u; ++v) {
        if (m_units[v].texture == &texture && !(m_units[v].sampler == unit.sampler)) {
            if (!gl->twins[u])
                gl->twins[u] = std::make_unique<GlTexture>(this);
            use = gl->twins[u].get();
            break;
        }
    }
    // Main object and twins each hold their own version, so a twin uploads its own copy when the
    // contents changed.
    if (use->version != texture.Version()) {
        // Bound before uploading because UploadLevel and the MAX_LEVEL call act on the bound
        // texture.
        glBindTexture(GL_TEXTURE_2D, use->name);
        unit.boundName = use->name;
        const auto& levels = texture.Levels();
        bool ok = true;
        // Stops at the first level that fails; the texture is then reported once by its format.
        for (std::size_t i = 0; i < levels.size() && ok; ++i)
            ok = UploadLevel(levels[i], static_cast<GLint>(i));
        if (!ok)
            ReportUnsupported("texture format", texture.Format());
        // MAX_LEVEL is set to the last supplied level so GL does not expect further mip levels.
        // For example, 4 levels give 3.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        use->version = texture.Version();
    }
    // Skips the bind when the upload above, or an earlier call, left this name bound on the unit.
    if (unit.boundName != use->name) {
        glBindTexture(GL_TEXTURE_2D, use->name);
        unit.boundName = use->name;
    }
    unit.bound = use;
    // Applies the unit's sampler to the object actually bound, diffed against that object's own
    // record.
    ApplySampler(unit.sampler, use->sampler);
    return use->name;
}

namespace {

// Whether a stage operation reads the stage's texture.
bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2)
{
    // Only the select bits are compared, so modifiers such as complement or alpha-replicate still
    // count as reading the texture.
    const auto texture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return texture(arg1);
    case D3DTOP_SELECTARG2: return texture(arg2);
    // Blending by texture alpha reads the texture even when neither argument names it.
    case D3DTOP_BLENDTEXTUREALPHA: return true;
    // Any other operation reads the texture if either of its two arguments selects it.
    default: return texture(arg1) || texture(arg2);
    }
}

} // namespace

// One GL_COMBINE parameter of the selected unit `unit`, unless GL holds it.
// Slots: 0, 1 combine RGB and alpha; 2-4, 5-7 sources; 8-10, 11-13 operands;
// 14, 15 scales (1, 2 or 4).
void GlDevice::SetTexEnv(UINT unit, int slot, unsigned int name, int value)
{
    // `held` is the last value sent for this slot of this unit; a repeat of it costs no GL call.
    int& held = m_units[unit].texEnv[slot];
    if (held == value)
        return;
    // Slots 14 and 15 hold the scales, which are sent as floats.
    if (slot >= 14)
        glTexEnvf(GL_TEXTURE_ENV, name, static_cast<float>(value));
    else
        glTexEnvi(GL_TEXTURE_ENV, name, value);
    held = value;
}

// Programs GL_COMBINE for one unit from a colour-op and alpha-op triple: first the RGB side (slots
// 0, 2-4, 8-10, 14), then the alpha side (slots 1, 5-7, 11-13, 15).
void GlDevice::ApplyStageCombiner(UINT unit, const Combiner& c)
{
    const auto source = [&](DWORD arg, bool alpha, GLenum* src, GLenum* operand) {
        // D3D arguments the switch does not name fall back to the primary colour after being
        // reported.
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: *src = GL_PRIMARY_COLOR; break;
        case D3DTA_CURRENT: *src = GL_PREVIOUS; break;
        case D3DTA_TEXTURE: *src = GL_TEXTURE; break;
        case D3DTA_TFACTOR: *src = GL_CONSTANT; break;
        default:
            ReportUnsupported("texture-stage argument (diffuse used)", arg);
            *src = GL_PRIMARY_COLOR;
            break;
        }
        const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
        // Alpha-side arguments and alpha-replicated ones read the source's alpha. The complement
        // flag selects GL's ONE_MINUS variants, giving 1 - x.
        if (alpha || (arg & D3DTA_ALPHAREPLICATE))
            *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        else
            *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    const auto setup = [&](DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
        const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        const GLenum srcNames[3] = {static_cast<GLenum>(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                                    static_cast<GLenum>(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                                    static_cast<GLenum>(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
        const GLenum opNames[3] = {static_cast<GLenum>(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                   static_cast<GLenum>(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                   static_cast<GLenum>(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
        GLenum mode = GL_MODULATE;
        float scale = 1.0f;
        // The third argument defaults to the current colour and is used only by the blend ops,
        // which set it below.
        DWORD args[3] = {arg1, arg2, D3DTA_CURRENT};
        int count = 2;
        bool blendAlpha = false;
        switch (op) {
        case D3DTOP_DISABLE: // alpha only: the current alpha passes through
            mode = GL_REPLACE;
            args[0] = D3DTA_CURRENT;
            count = 1;
            break;
        // SELECTARG1 passes argument 1 through unchanged with GL_REPLACE.
        case D3DTOP_SELECTARG1: mode = GL_REPLACE; count = 1; break;
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            args[0] = arg2;
            count = 1;
            break;
        case D3DTOP_MODULATE: break;
        case D3DTOP_MODULATE2X: scale = 2.0f; break;
        case D3DTOP_MODULATE4X: scale = 4.0f; break;
        case D3DTOP_ADD: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case D3DTOP_ADDSIGNED2X:
            mode = GL_ADD_SIGNED;
            scale = 2.0f;
            break;
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        // GL_INTERPOLATE computes arg0 * arg2 + arg1 * (1 - arg2), which matches D3D's arg1 *
        // alpha + arg2 * (1 - alpha) when arg2 is the chosen source's alpha.
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA:
            mode = GL_INTERPOLATE;
            count = 3;
            blendAlpha = true;
            args[2] = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                      : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                      : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                       : D3DTA_CURRENT;
            break;
        // Unknown ops keep GL_MODULATE of arg1 and arg2 at scale 1.
        default: ReportUnsupported(alpha ? "D3DTSS_ALPHAOP (modulate used)" : "D3DTSS_COLOROP (modulate used)", op);
        }
        const int side = alpha ? 1 : 0;
        SetTexEnv(unit, side, combine, static_cast<GLint>(mode));
        for (int i = 0; i < count; ++i) {
            GLenum src = 0;
            GLenum operand = 0;
            // On the RGB side the interpolation weight (i == 2) is still read as alpha.
            source(args[i], alpha || (blendAlpha && i == 2), &src, &operand);
            // The slot follows the layout above. For example, the alpha side (side 1) with i = 2
            // uses source slot 2 + 3 + 2 = 7 and operand slot 8 + 3 + 2 = 13.
            SetTexEnv(unit, 2 + side * 3 + i, srcNames[i], static_cast<GLint>(src));
            SetTexEnv(unit, 8 + side * 3 + i, opNames[i], static_cast<GLint>(operand));
        }
        // The scale is always 1, 2 or 4, so storing it as an int in the cache loses nothing.
        SetTexEnv(unit, 14 + side, scaleName, static_cast<int>(scale));
    };
    setup(c.colorOp, c.color1, c.color2, false);
    setup(c.alphaOp, c.alpha1, c.alpha2, true);
}


// Sets where a unit's coordinates come from: a vertex array set when the mode is PASSTHRU,
// otherwise texgen. Every real change increments m_texCoordGeneration.
void GlDevice::SetUnitTexCoords(UINT unit, const TexCoordSource& source)
{
    Unit& u = m_units[unit];
    if (u.source == source)
        return;
    // A previous mode of PASSTHRU or 0xFFFFFFFF counts as not generated, so texgen is only
    // switched off after a generating mode.
    const bool wasGenerated = u.source.mode != D3DTSS_TCI_PASSTHRU && u.source.mode != 0xFFFFFFFFu;
    u.source = source;
    ++m_texCoordGeneration;
    SelectClientUnit(unit);
    // The array is enabled only when the vertex supplies the set, meaning a nonzero size.
    if (source.mode == D3DTSS_TCI_PASSTHRU && source.size > 0)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (source.mode == D3DTSS_TCI_PASSTHRU) {
        if (wasGenerated) {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        }
        // With no set to read, the unit gets the constant coordinate (0, 0, 0, 1) rather than a
        // leftover current coordinate.
        if (source.size == 0)
            glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // With texgen on, q is not generated and comes from the current coordinate, set here to 1.
    glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
    // GL_NORMAL_MAP serves CAMERASPACENORMAL and, after a report, any unknown mode.
    GLint mode = GL_NORMAL_MAP;
    if (source.mode == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
        mode = GL_REFLECTION_MAP;
    } else if (source.mode == D3DTSS_TCI_CAMERASPACEPOSITION) {
        mode = GL_EYE_LINEAR;
        // Eye planes are taken through the modelview in force: identity.
        SelectMatrix(GL_MODELVIEW);
        // GL transforms eye planes by the inverse modelview at the time of glTexGen. The identity
        // keeps them as the eye-space axes, so s, t and r become the eye-space position, and the
        // pop restores the caller's modelview.
        glPushMatrix();
        glLoadIdentity();
        const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
        glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
        glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
        glPopMatrix();
    } else if (source.mode != D3DTSS_TCI_CAMERASPACENORMAL) {
        ReportUnsupported("D3DTSS_TEXCOORDINDEX generation mode", source.mode);
    }
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
}

void GlDevice::ApplyStages(DWORD fvf)
{
    UINT active = 0;
    // The active stages are the leading run whose COLOROP is not disabled, capped at the GL unit
    // count.
    while (active < m_unitCount && m_state.stageStates[active][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ++active;
    // Reported only when the stage just past the last GL unit is still enabled.
    if (active < D3DTSS_STAGE_COUNT && active == m_unitCount &&
        m_state.stageStates[active][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ReportUnsupported("texture stages beyond the GL texture units; stage", active);

    // The dirty masks hold one bit per stage; they are taken and cleared together so changes made
    // later wait for the next call.
    const DWORD changedStages = m_dirty.stageStates;
    const DWORD changedTextures = m_dirty.textures;
    const DWORD changedMatrices = m_dirty.textureTransforms;
    m_dirty.stageStates = m_dirty.textures = m_dirty.textureTransforms = 0;
    const bool fvfChanged = fvf != m_lastFvf;
    const bool tfactorChanged = m_tfactorDirty;
    m_tfactorDirty = false;
    for (UINT u = 0; u < D3DTSS_STAGE_COUNT; ++u) {
        const DWORD bit = 1u << u;
        // The texture pointer is refreshed only for stages whose texture was set since the last
        // call.
        if (changedTextures & bit) {
            IDirect3DBaseTexture8* t = m_state.textures[u];
            m_units[u].texture = d3d::AsTexture(t);
        }
        // The sampler is only marked stale here; it is rebuilt lazily when the unit rebinds.
        if ((changedTextures | changedStages) & bit)
            m_units[u].samplerValid = false;
    }

    // Units bind again when a texture or stage changed: an earlier unit's
    // change can move a later one to or from a twin. A bound texture whose
    // contents changed is uploaded again.
    const DWORD activeBits = (1u << active) - 1;
    // `activeBits` has one bit per active unit; active 3 gives 0b111. Any change to an active
    // unit, or to the active count, rebinds every active unit.
    bool rebind = active != m_activeUnits || ((changedTextures | changedStages) & activeBits) != 0;
    // Without such a change, a rebind is still needed when a unit's texture has no GL object or
    // its contents moved past the uploaded version.
    for (UINT u = 0; u < active && !rebind; ++u) {
        const Unit& unit = m_units[u];
        rebind = unit.texture && (!unit.bound || static_cast<const GlTexture*>(unit.bound)->version !=
                                                     unit.texture->Version());
    }

    const FvfLayout layout = LayoutOf(fvf);
    // The loop runs to the larger count so that units active on the last call but not now get
    // disabled.
    for (UINT u = 0; u < std::max(active, m_activeUnits); ++u) {
        Unit& unit = m_units[u];
        const DWORD bit = 1u << u;
        if (u >= active) {
            if (unit.enabled) {
                SelectUnit(u);
                glDisable(GL_TEXTURE_2D);
                unit.enabled = false;
                // Its coordinate array would keep a pointer no draw renews.
                SetUnitTexCoords(u, TexCoordSource{D3DTSS_TCI_PASSTHRU, 0, 0});
                // Forces the matrix and coordinate setup to run again when the unit is enabled
                // later.
                unit.matrixValid = false;
            }
            continue;
        }
        const bool stageChanged = (changedStages & bit) != 0;
        const bool textureChanged = (changedTextures & bit) != 0;
        // The matrix and coordinate setup depend on TEXCOORDINDEX and the transform flags (stage
        // states) and on the set sizes (FVF).
        const bool matrixChanged = (changedMatrices & bit) != 0 || stageChanged || fvfChanged || !unit.matrixValid;
        const bool combinerChanged = stageChanged || textureChanged || !unit.combinerValid;
        const bool tfactorStale = tfactorChanged || !unit.tfactorValid;
        if (!rebind && unit.enabled && !matrixChanged && !combinerChanged && !tfactorStale)
            continue;
        SelectUnit(u);
        if (!unit.enabled) {
            glEnable(GL_TEXTURE_2D);
            unit.enabled = true;
        }
        if (rebind) {
            if (unit.texture) {
                if (!unit.samplerValid) {
                    unit.sampler = SamplerFor(u, *unit.texture);
                    unit.samplerValid = true;
                }
                UnitTexture(u, *unit.texture);
            } else {
                // A stage without a texture samples m_white; unit.bound is cleared so later
                // version checks skip it.
                if (unit.boundName != m_white) {
                    glBindTexture(GL_TEXTURE_2D, m_white);
                    unit.boundName = m_white;
                }
                unit.bound = nullptr;
            }
        }
        const DWORD* ts = m_state.stageStates[u];
        if (combinerChanged) {
            // Results always go to the current colour; another target is reported and not
            // honoured.
            if (ts[D3DTSS_RESULTARG] != D3DTA_CURRENT)
                ReportUnsupported("D3DTSS_RESULTARG other than D3DTA_CURRENT", ts[D3DTSS_RESULTARG]);
            Combiner c{ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                       ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
            if (!unit.texture) {
                // Without a texture the stage hands on the current colour
                // (the diffuse colour at stage 0) where it would read one.
                if (ReadsTexture(c.colorOp, c.color1, c.color2)) {
                    c.colorOp = D3DTOP_SELECTARG1;
                    c.color1 = D3DTA_CURRENT;
                }
                if (ReadsTexture(c.alphaOp, c.alpha1, c.alpha2)) {
                    c.alphaOp = D3DTOP_SELECTARG1;
                    c.alpha1 = D3DTA_CURRENT;
                }
            }
            // The combiner is compared after the no-texture rewrite, so only an effective change
            // reaches ApplyStageCombiner.
            if (!unit.combinerValid || !(unit.combiner == c)) {
                ApplyStageCombiner(u, c);
                unit.combiner = c;
                unit.combinerValid = true;
            }
        }
        const DWORD tfactor = m_state.renderStates[D3DRS_TEXTUREFACTOR];
        // GL_TEXTURE_ENV_COLOR belongs to each unit and is the GL_CONSTANT source that TFACTOR
        // maps to, so every active unit carries its own copy.
        if (tfactorStale && (!unit.tfactorValid || unit.tfactor != tfactor)) {
            float color[4];
            ColorToFloats(tfactor, color);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            unit.tfactor = tfactor;
            unit.tfactorValid = true;
        }
        if (!matrixChanged)
            continue;

        // Coordinates: a set of the vertex or a generated vector.
        const DWORD tci = ts[D3DTSS_TEXCOORDINDEX];
        // TEXCOORDINDEX packs the mode in the high word and the set in the low word.
        // CAMERASPACENORMAL | 1 gives that mode with set 1.
        TexCoordSource source{tci & 0xFFFF0000u, tci & 0xFFFFu, 0};
        // Generated vectors have three components; an array set has its FVF size, or 0 when the
        // vertex lacks it.
        UINT inputSize = 3;
        if (source.mode == D3DTSS_TCI_PASSTHRU) {
            if (source.set < layout.texCount) {
                source.size = layout.texSize[source.set];
                inputSize = source.size;
            } else if (unit.texture) {
                // A missing set is only reported when a texture would sample it; with size 0 the
                // unit gets constant coordinates.
                ReportUnsupported("D3DTSS_TEXCOORDINDEX naming a set the vertex lacks", source.set);
            }
        }
        SetUnitTexCoords(u, source);

        // Texture transform with D3D's padding of the input: (u, v) is
        // (u, v, 1, 0), GL's is (u, v, 0, 1).
        float m[16];
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low byte is the number of output coordinates; D3DTTFF_DISABLE means no transform.
        const DWORD count = flags & 0xFF;
        if (count == D3DTTFF_DISABLE) {
            std::memcpy(m, kIdentity, sizeof m);
        } else {
            // D3D's row-major matrix for row vectors has the same 16 floats as GL's column-major
            // matrix for column vectors, so D3D row i acts as GL column i, the one multiplied by
            // input component i.
            const float* d = &m_state.texture[u].m[0][0];
            std::memcpy(m, d, sizeof m);
            // A 2-component (u, v) is (u, v, 1, 0) to D3D, so its translation sits in row 2. GL
            // feeds (u, v, 0, 1), so that row moves to column 3, and the unused r column takes row
            // 3.
            if (inputSize == 2) {
                std::memcpy(m + 8, d + 12, 4 * sizeof(float));
                std::memcpy(m + 12, d + 8, 4 * sizeof(float));
            } else if (inputSize == 1) {
                // A 1-component u is (u, 1, 0, 0) to D3D and (u, 0, 0, 1) to GL, so row 1 becomes
                // the column that multiplies q.
                std::memcpy(m + 12, d + 4, 4 * sizeof(float));
            }
            // Elements 3, 7, 11 and 15 form GL's q output. Projected, q copies output `count` so
            // GL divides by it; 3 projected coordinates copy output r. Otherwise q is 1.
            const bool projected = (flags & D3DTTFF_PROJECTED) != 0;
            const DWORD q = std::clamp<DWORD>(count, 1, 4) - 1;
            for (int row = 0; row < 4; ++row)
                m[row * 4 + 3] = projected ? m[row * 4 + q] : (row == 3 ? 1.0f : 0.0f);
        }
        // The texture matrix is loaded only when it differs from the one this unit last received.
        if (!unit.matrixValid || std::memcmp(unit.matrix, m, sizeof m) != 0) {
            SelectMatrix(GL_TEXTURE);
            glLoadMatrixf(m);
            std::memcpy(unit.matrix, m, sizeof m);
            unit.matrixValid = true;
        }
    }
    m_activeUnits = active;
}
