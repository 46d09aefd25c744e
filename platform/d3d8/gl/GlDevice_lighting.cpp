/*
 * Lights draws as D3D8 does, choosing per draw between GL's fixed-function lighting and lighting
 * each vertex here. ApplyLightRanges compares each point or spot light's range with the draw's
 * world-space box, switching off in GL the lights that cannot reach it and asking for lighting
 * here when one reaches only part of it. ApplyLighting then sets GL_LIGHTING, colour sum, the
 * specular mode and GL_COLOR_MATERIAL for the chosen mode, with ApplyMaterial and SetMaterialColor
 * sending only material values GL does not already hold. LightVertices fills per-vertex colour
 * arrays in camera space, which SetVertexArrays then uses as colour and secondary colour arrays.
 */
#include "platform/d3d8/gl/GlDeviceShared.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace gl_device;

// ---------------------------------------------------------------- lighting

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged, so a missing normal stays zero and gives no diffuse or
// specular.
Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// Row vector times matrix: a point (w = 1) or a direction (w = 0).
Vec3 TransformPoint(Vec3 p, const float* m)
{
    // m[12..14] is the translation row of a row-vector matrix, added here and left out by
    // TransformDirection.
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
Vec3 TransformDirection(Vec3 d, const float* m)
{
    return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
            d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

// The matrix that carries normals through the upper 3 x 3 of `m`: the
// transpose of its inverse, as a 4 x 4 row-vector matrix.
void NormalMatrix(const float* m, float* out)
{
    // Only the upper 3 x 3 is used, since normals take no translation; A, B and C are the
    // cofactors of the first row, so det is expanded along it.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A singular matrix gets a zero inverse, which turns every normal to zero instead of dividing
    // by zero.
    det = det != 0.0f ? 1.0f / det : 0.0f;
    // inverse^T, row-major
    // The cofactors over the determinant: the inverse, transposed.
    const float r[9] = {A * det, B * det, C * det, (c * h - b * i) * det, (a * i - c * g) * det,
                        (b * g - a * h) * det, (b * f - c * e) * det, (c * d - a * f) * det, (a * e - b * d) * det};
    // Example: a uniform scale of 2 gives cofactors 4 and det 8, so normals come out halved;
    // D3DRS_NORMALIZENORMALS restores their length.
    std::fill(out, out + 16, 0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row * 4 + col] = r[row * 3 + col];
    out[15] = 1.0f;
}

struct Color4 {
    float r = 0, g = 0, b = 0, a = 0;
};

Color4 FromValue(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }
Color4 FromD3DColor(DWORD c)
{
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f};
}
DWORD ToBgra(float r, float g, float b, float a)
{
    // Each channel is clamped to [0, 1] and rounded: 0.5 gives lround(127.5) = 128. The packing is
    // D3DCOLOR's, read by GL as GL_BGRA.
    const auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Attenuation of a point or spot light at distance d, 0 beyond its range.
float Attenuation(const D3DLIGHT8& l, float d)
{
    // The range is inclusive: a vertex exactly at it is still lit.
    if (d > l.Range)
        return 0.0f;
    // All-zero coefficients would divide by zero and are taken as no attenuation.
    if (l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f)
        return 1.0f;
    // Example: coefficients 1, 0.5, 0 at distance 2 give q = 2 and 0.5. A non-positive q gives 0,
    // which LightVertices treats as out of range.
    const float q = l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d;
    return q > 0.0f ? 1.0f / q : 0.0f;
}

} // namespace

// Point and spot lights end at their range, which GL's lights do not: for
// each such light the draw's vertices (their box in world space) lie all
// inside it (a GL light), all outside (off for this draw) or across its
// edge. Answers true for the last case: the draw is then lit here.
bool GlDevice::ApplyLightRanges(const d3d::DrawCall& draw, UINT first, UINT count)
{
    // The draw's box in world space, from its box in model space.
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    // Only each vertex's first three floats, its position, are read.
    for (UINT i = first; i < first + count; ++i) {
        float p[3];
        std::memcpy(p, draw.vertices + static_cast<std::size_t>(i) * draw.stride, sizeof p);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // Only world matrix 0 is used.
    const float* world = &m_state.world[0].m[0][0];
    Vec3 boxLo{INFINITY, INFINITY, INFINITY};
    Vec3 boxHi{-INFINITY, -INFINITY, -INFINITY};
    // Each corner of the model-space box is carried to world space; their bounds hold every
    // transformed vertex, but under rotation the box can be larger than the vertices.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 w = TransformPoint({(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                                       (corner & 4) ? hi[2] : lo[2]},
                                      world);
        boxLo = {std::min(boxLo.x, w.x), std::min(boxLo.y, w.y), std::min(boxLo.z, w.z)};
        boxHi = {std::max(boxHi.x, w.x), std::max(boxHi.y, w.y), std::max(boxHi.z, w.z)};
    }
    bool across = false;
    for (GlLight& light : m_lights) {
        bool on = true;
        // Directional lights have no range and stay on.
        if (light.light.Type != D3DLIGHT_DIRECTIONAL) {
            const Vec3 p{light.light.Position.x, light.light.Position.y, light.light.Position.z};
            // Clamping the light's position into the box gives the box's nearest point; for each
            // axis the bound farther from the light gives the farthest corner.
            const Vec3 nearest{std::clamp(p.x, boxLo.x, boxHi.x), std::clamp(p.y, boxLo.y, boxHi.y),
                               std::clamp(p.z, boxLo.z, boxHi.z)};
            const Vec3 farthest{std::abs(p.x - boxLo.x) > std::abs(p.x - boxHi.x) ? boxLo.x : boxHi.x,
                                std::abs(p.y - boxLo.y) > std::abs(p.y - boxHi.y) ? boxLo.y : boxHi.y,
                                std::abs(p.z - boxLo.z) > std::abs(p.z - boxHi.z) ? boxLo.z : boxHi.z};
            // Squared distances spare a square root. Example: a light at the origin with range 10
            // and a box of x in [8, 12], y and z in [0, 1]: nearest (8, 0, 0) is 64 <= 100,
            // farthest (12, 1, 1) is 146 > 100, so the draw lies across.
            const float range2 = light.light.Range * light.light.Range;
            const Vec3 toNear = nearest - p;
            const Vec3 toFar = farthest - p;
            // The answers off and inside hold for every vertex; since the box can be larger than
            // the vertices, across can be answered for a draw lying wholly inside.
            if (Dot(toNear, toNear) > range2)
                on = false;
            else if (Dot(toFar, toFar) > range2)
                across = true;
        }
        // The loop goes on past a light found across, so every light's on flag and GL enable match
        // this draw's test.
        if (on != light.on) {
            if (on)
                glEnable(light.id);
            else
                glDisable(light.id);
            light.on = on;
        }
    }
    return across;
}

void GlDevice::SetLightingMode(Lighting mode)
{
    // m_lighting starts Unknown, which equals no requested mode, so the first call always reaches
    // GL.
    if (mode == m_lighting)
        return;
    // GL_LIGHTING is on only for Fixed: lighting done here delivers finished colours that GL must
    // not light again.
    if (mode == Lighting::Fixed)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    m_lighting = mode;
}

namespace {

// GL_COLOR_MATERIAL modes by the material colours they track, in the order
// of GlDevice::m_glMaterial: diffuse, ambient, emission, specular.
bool Tracks(unsigned int mode, int part)
{
    // Mode 0, used while GL_COLOR_MATERIAL is off, tracks nothing.
    switch (mode) {
    case GL_AMBIENT_AND_DIFFUSE: return part == 0 || part == 1;
    case GL_DIFFUSE: return part == 0;
    case GL_AMBIENT: return part == 1;
    case GL_EMISSION: return part == 2;
    case GL_SPECULAR: return part == 3;
    default: return false;
    }
}

constexpr GLenum kMaterialParts[4] = {GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR};

} // namespace

void GlDevice::ApplyLighting(DWORD fvf, bool software)
{
    const DWORD* rs = m_state.renderStates;
    // Pre-transformed vertices are never lit.
    const bool lighting = rs[D3DRS_LIGHTING] != 0 && (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
    const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    const bool specularOn = rs[D3DRS_SPECULARENABLE] != 0;
    // Software and Off both leave GL's lighting off; they differ in colour sum and in the colour
    // arrays SetVertexArrays picks.
    const Lighting mode = !lighting ? Lighting::Off : software ? Lighting::Software : Lighting::Fixed;
    // The material matters only under Fixed, so a dirty material stays marked through other draws
    // until a Fixed draw runs ApplyMaterial, the only place that clears the mark.
    if (!m_lightingDirty && fvf == m_lastFvf && mode == m_lighting && !(mode == Lighting::Fixed && m_dirty.material))
        return;
    m_lightingDirty = false;
    SetLightingMode(mode);
    const auto colorSum = [this](bool on) {
        if (m_colorSum != static_cast<int>(on)) {
            if (on)
                glEnable(GL_COLOR_SUM);
            else
                glDisable(GL_COLOR_SUM);
            m_colorSum = on;
        }
    };
    if (mode != Lighting::Fixed) {
        // Unlit, or lit here: the specular colour (the vertex's or the one lit
        // here) is added after the stages. GL_COLOR_MATERIAL may stay on: the
        // material is not read while GL's lighting is off.
        colorSum(specularOn && (hasSpecular || mode == Lighting::Software));
        return;
    }
    // Under GL lighting the specular is kept apart by GL_SEPARATE_SPECULAR_COLOR instead, which
    // adds it after texturing, so colour sum stays off.
    colorSum(false);
    const int colorControl = specularOn ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR;
    if (m_colorControl != colorControl) {
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, colorControl);
        m_colorControl = colorControl;
    }

    // Material parts taken from the vertex colour.
    bool diffuse = false, ambient = false, specular = false, emissive = false;
    // Without D3DRS_COLORVERTEX every part comes from the material.
    if (rs[D3DRS_COLORVERTEX]) {
        const auto fromVertex = [&](DWORD source) {
            if (source == D3DMCS_COLOR1)
                return hasDiffuse;
            // GL_COLOR_MATERIAL can follow only the current colour, the vertex's diffuse, so
            // COLOR2 is reported and the material value is used; LightVertices does read it.
            if (source == D3DMCS_COLOR2 && hasSpecular)
                ReportUnsupported("material colour from the vertex specular colour (D3DMCS_COLOR2)", source);
            return false;
        };
        diffuse = fromVertex(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        ambient = fromVertex(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        specular = fromVertex(rs[D3DRS_SPECULARMATERIALSOURCE]);
        emissive = fromVertex(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    }
    // GL_COLOR_MATERIAL follows one mode, chosen in this order of priority; 0 means none.
    GLenum colorMode = 0;
    if (diffuse && ambient)
        colorMode = GL_AMBIENT_AND_DIFFUSE;
    else if (diffuse)
        colorMode = GL_DIFFUSE;
    else if (ambient)
        colorMode = GL_AMBIENT;
    else if (emissive)
        colorMode = GL_EMISSION;
    else if (specular)
        colorMode = GL_SPECULAR;
    // Example: diffuse and emissive both from COLOR1 pick GL_DIFFUSE and report, and the emissive
    // then comes from the material.
    if ((diffuse || ambient) + emissive + specular > 1)
        ReportUnsupported("vertex colour as more than one material colour", rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    if (m_colorMaterial != colorMode && m_colorMaterial != 0) {
        // Off before the material is set: while on it follows the current
        // colour, which a colour array leaves undefined.
        glDisable(GL_COLOR_MATERIAL);
        m_colorMaterial = 0;
    }
    // ApplyMaterial skips the parts the current GL_COLOR_MATERIAL mode tracks, so after a switch
    // to off it sends all of them.
    ApplyMaterial();
    if (m_colorMaterial != colorMode) {
        glColorMaterial(GL_FRONT_AND_BACK, colorMode);
        glEnable(GL_COLOR_MATERIAL);
        m_colorMaterial = colorMode;
        // Once enabled, GL overwrites the parts the mode tracks with the current colour, so they
        // stop being known.
        for (int part = 0; part < 4; ++part)
            m_glMaterialKnown[part] = m_glMaterialKnown[part] && !Tracks(colorMode, part);
    }
}

// Sets material colour `part` unless GL holds it already or the vertex
// colours stand in for it.
void GlDevice::SetMaterialColor(int part, const float* c)
{
    // A tracked part is overwritten from the vertex colour, so a value set here would be lost.
    if (Tracks(m_colorMaterial, part))
        return;
    // Compared byte for byte with what was last sent; m_glMaterialKnown rules out parts never sent
    // or since overwritten through colour material.
    if (m_glMaterialKnown[part] && std::memcmp(m_glMaterial[part], c, sizeof(float) * 4) == 0)
        return;
    glMaterialfv(GL_FRONT_AND_BACK, kMaterialParts[part], c);
    std::memcpy(m_glMaterial[part], c, sizeof(float) * 4);
    m_glMaterialKnown[part] = true;
}

void GlDevice::ApplyMaterial()
{
    const D3DMATERIAL8& m = m_state.material;
    float c[4];
    ValueToFloats(m.Diffuse, c);
    SetMaterialColor(0, c);
    ValueToFloats(m.Ambient, c);
    SetMaterialColor(1, c);
    ValueToFloats(m.Emissive, c);
    SetMaterialColor(2, c);
    // With specular off the material's specular goes to GL as zero, so GL adds no highlight.
    if (m_state.renderStates[D3DRS_SPECULARENABLE]) {
        ValueToFloats(m.Specular, c);
    } else {
        c[0] = c[1] = c[2] = c[3] = 0.0f;
    }
    SetMaterialColor(3, c);
    // Power is clamped to GL's [0, 128], so 200 is sent as 128, while LightVertices uses Power
    // unclamped. The starting -1 is never a clamped value, which forces the first send.
    const float shininess = std::clamp(m.Power, 0.0f, 128.0f);
    if (m_glShininess != shininess) {
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
        m_glShininess = shininess;
    }
    // Clearing the mark here lets ApplyLighting skip Fixed draws whose material is unchanged.
    m_dirty.material = false;
}

// D3D's vertex lighting for vertices [first, first + count) into colour
// arrays: emissive + ambient x (ambient light + each light's ambient) +
// diffuse x each light's diffuse by N.L, and the specular colour apart;
// attenuation, range and spot cone per light. Done in camera space.
void GlDevice::LightVertices(const d3d::DrawCall& draw, UINT first, UINT count)
{
    const DWORD* rs = m_state.renderStates;
    const DWORD fvf = draw.fvf;
    const FvfLayout layout = LayoutOf(fvf);
    const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    const bool specularOn = rs[D3DRS_SPECULARENABLE] != 0;
    const bool normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    const bool localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    const D3DMATERIAL8& material = m_state.material;

    // With row vectors the world matrix applies first and then the view, carrying positions
    // straight to camera space.
    float worldView[16];
    MultiplyRows(&m_state.world[0].m[0][0], &m_state.view.m[0][0], worldView);
    float normals[16];
    // Normals take the inverse transpose of world x view so that non-uniform scales keep them
    // perpendicular to surfaces.
    NormalMatrix(worldView, normals);
    // Lights are held in world space, so the view alone carries them to camera space.
    const float* view = &m_state.view.m[0][0];
    struct Light {
        const D3DLIGHT8* light;
        Vec3 position;  // camera space
        Vec3 direction; // camera space, normalised: where the light shines
        float cosTheta, cosPhi;
    };
    std::vector<Light> lights;
    for (const GlLight& l : m_lights) {
        const D3DLIGHT8& d = l.light;
        // Theta and Phi are full cone angles; the cosines of their halves are compared with the
        // cosine of a vertex's angle from the spot's axis.
        lights.push_back({&d, TransformPoint({d.Position.x, d.Position.y, d.Position.z}, view),
                          Normalized(TransformDirection({d.Direction.x, d.Direction.y, d.Direction.z}, view)),
                          std::cos(d.Theta * 0.5f), std::cos(d.Phi * 0.5f)});
    }
    const Color4 globalAmbient = FromD3DColor(rs[D3DRS_AMBIENT]);
    // A source naming a colour the vertex lacks falls back to the material's own.
    const auto source = [&](DWORD state, const D3DCOLORVALUE& own, const BYTE* vertex) {
        if (rs[D3DRS_COLORVERTEX]) {
            DWORD c = 0;
            if (state == D3DMCS_COLOR1 && hasDiffuse) {
                std::memcpy(&c, vertex + layout.diffuse, 4);
                return FromD3DColor(c);
            }
            if (state == D3DMCS_COLOR2 && hasSpecular) {
                std::memcpy(&c, vertex + layout.specular, 4);
                return FromD3DColor(c);
            }
        }
        return FromValue(own);
    };

    // Sized to first + count and indexed by vertex index, matching the stride-0 pointers
    // SetVertexArrays sets from the start; entries below first are left as they are.
    m_litColors.resize(static_cast<std::size_t>(first) + count);
    // Left empty when specular is off, which tells SetVertexArrays to use no lit specular array.
    m_litSpeculars.resize(specularOn ? static_cast<std::size_t>(first) + count : 0);
    for (UINT i = first; i < first + count; ++i) {
        const BYTE* vertex = draw.vertices + static_cast<std::size_t>(i) * draw.stride;
        Vec3 p;
        std::memcpy(&p, vertex, sizeof p);
        p = TransformPoint(p, worldView);
        // Without a normal n stays zero, so N.L is 0 and the vertex gets emissive and ambient
        // only.
        Vec3 n{0.0f, 0.0f, 0.0f};
        if (hasNormal) {
            std::memcpy(&n, vertex + layout.normal, sizeof n);
            n = TransformDirection(n, normals);
            if (normalize)
                n = Normalized(n);
        }
        const Color4 diffuseM = source(rs[D3DRS_DIFFUSEMATERIALSOURCE], material.Diffuse, vertex);
        const Color4 ambientM = source(rs[D3DRS_AMBIENTMATERIALSOURCE], material.Ambient, vertex);
        const Color4 specularM = source(rs[D3DRS_SPECULARMATERIALSOURCE], material.Specular, vertex);
        const Color4 emissiveM = source(rs[D3DRS_EMISSIVEMATERIALSOURCE], material.Emissive, vertex);
        Color4 ambient = globalAmbient;
        Color4 diffuse;
        Color4 specular;
        // Camera space has the viewer at the origin looking along +z: a local viewer uses the
        // direction to the origin, any other the fixed (0, 0, -1).
        const Vec3 toViewer = localViewer ? Normalized(Vec3{-p.x, -p.y, -p.z}) : Vec3{0.0f, 0.0f, -1.0f};
        for (const Light& l : lights) {
            const D3DLIGHT8& d = *l.light;
            Vec3 toLight;
            float factor = 1.0f;
            if (d.Type == D3DLIGHT_DIRECTIONAL) {
                // The direction is reversed to point at the light; directional lights have no
                // attenuation or range.
                toLight = {-l.direction.x, -l.direction.y, -l.direction.z};
            } else {
                const Vec3 v = l.position - p;
                const float distance = std::sqrt(Dot(v, v));
                factor = Attenuation(d, distance);
                // A light out of range, or with a non-positive attenuation, drops out entirely,
                // its ambient included.
                if (factor == 0.0f)
                    continue;
                // A vertex at the light's position keeps the zero vector and gets no diffuse.
                toLight = distance > 0.0f ? Vec3{v.x / distance, v.y / distance, v.z / distance} : v;
                if (d.Type == D3DLIGHT_SPOT) {
                    // rho is the cosine between the spot's axis and the direction from light to
                    // vertex; at or below cos(Phi / 2) the vertex lies outside the outer cone.
                    const float rho = -Dot(toLight, l.direction);
                    if (rho <= l.cosPhi)
                        continue;
                    if (rho <= l.cosTheta) {
                        // Between the cones t runs from 0 at the outer edge to 1 at the inner:
                        // cones of 0.5 and 1.0 rad give cosines 0.969 and 0.878, so rho 0.92 gives
                        // t near 0.46, then raised to Falloff. The 1e-6 floor covers equal cones.
                        const float t = (rho - l.cosPhi) / std::max(l.cosTheta - l.cosPhi, 1e-6f);
                        factor *= d.Falloff == 1.0f ? t : std::pow(t, d.Falloff);
                    }
                }
            }
            // A light's ambient also counts for vertices facing away, since it is added before the
            // N.L test.
            ambient.r += d.Ambient.r * factor;
            ambient.g += d.Ambient.g * factor;
            ambient.b += d.Ambient.b * factor;
            const float nl = Dot(n, toLight);
            if (nl <= 0.0f)
                continue;
            diffuse.r += d.Diffuse.r * nl * factor;
            diffuse.g += d.Diffuse.g * nl * factor;
            diffuse.b += d.Diffuse.b * nl * factor;
            if (specularOn) {
                // A Blinn-Phong highlight from the half vector of the viewer and light directions,
                // raised to the material's Power.
                const float nh = Dot(n, Normalized(toViewer + toLight));
                if (nh > 0.0f) {
                    const float s = std::pow(nh, material.Power) * factor;
                    specular.r += d.Specular.r * s;
                    specular.g += d.Specular.g * s;
                    specular.b += d.Specular.b * s;
                }
            }
        }
        // ToBgra clamps the sums; alpha is the diffuse source's, the vertex's own when the diffuse
        // comes from it.
        m_litColors[i] = ToBgra(emissiveM.r + ambientM.r * ambient.r + diffuseM.r * diffuse.r,
                                emissiveM.g + ambientM.g * ambient.g + diffuseM.g * diffuse.g,
                                emissiveM.b + ambientM.b * ambient.b + diffuseM.b * diffuse.b, diffuseM.a);
        // The lit specular goes to the secondary colour array with alpha 0.
        if (specularOn)
            m_litSpeculars[i] = ToBgra(specularM.r * specular.r, specularM.g * specular.g, specularM.b * specular.b, 0);
    }
}
