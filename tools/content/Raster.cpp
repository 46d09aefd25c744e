/*
 * Rasterises lit, optionally textured and skinned meshes into a supersampled RGBA image with a
 * per-pixel depth buffer, then shrinks the result to the final size. Draw builds view and
 * projection matrices from the View and takes each vertex through its bone matrix (when one
 * applies) and `world` into world and screen space. It then scans each triangle's bounding box
 * with barycentric weights, keeps only the nearest fragment, interpolates normal, position and
 * texture coordinates with perspective correction, and shades with sky-ground ambient, one
 * directional light, a specular highlight and emission. Colour and depth persist across Draw
 * calls, so several meshes drawn in turn share one z-buffer; the tint and the `textures` callback
 * are read at draw time. Resolve downsamples once all drawing is done.
 */
#include "tools/content/Raster.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// Per-vertex data after projection: x and y in supersampled pixels, z is depth after the divide by
// w, and invW (1/w) drives perspective-correct interpolation; normal and position stay in world
// space for lighting.
struct ScreenVertex {
    float x, y, z, invW;
    D3DXVECTOR3 normal; // world space
    D3DXVECTOR3 position;
    float u, v;
};

} // namespace

// Both buffers are sized at the supersampled resolution, so 200x100 with supersample 3 gives
// 600x300 colour pixels and 180000 depth entries. Colour starts fully transparent and depth starts
// at 1e30, so the first fragment with z in range always passes.
Raster::Raster(int width, int height, int supersample)
    : m_width(width * supersample), m_height(height * supersample), m_scale(supersample),
      m_colour(m_width, m_height, {0, 0, 0, 0}), m_depth(static_cast<std::size_t>(m_width) * m_height, 1e30f)
{
}

void Raster::Draw(const Mesh& mesh, const D3DXMATRIX& world, const View& view, const Lighting& lighting,
                  const std::vector<D3DXMATRIX>* bones)
{
    D3DXMATRIX viewMatrix, projection, viewProjection;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&viewMatrix, &view.eye, &view.at, &up);
    const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
    // Both projections share near 1 and far 5000; the orthographic width is orthoHeight times the
    // aspect, so pixels stay square.
    if (view.orthographic)
        D3DXMatrixOrthoLH(&projection, view.orthoHeight * aspect, view.orthoHeight, 1.0f, 5000.0f);
    else
        D3DXMatrixPerspectiveFovLH(&projection, view.fovY, aspect, 1.0f, 5000.0f);
    D3DXMatrixMultiply(&viewProjection, &viewMatrix, &projection);

    std::vector<ScreenVertex> screen(mesh.vertices.size());
    std::vector<bool> usable(mesh.vertices.size(), true);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        D3DXMATRIX m = world;
        // A negative or out-of-range bone index falls back to `world` alone. With D3DX's
        // row-vector order, the product applies the bone matrix first and world second.
        if (bones && v.bone >= 0 && static_cast<std::size_t>(v.bone) < bones->size())
            D3DXMatrixMultiply(&m, &(*bones)[static_cast<std::size_t>(v.bone)], &world);
        D3DXVECTOR3 p, n;
        D3DXVec3TransformCoord(&p, &v.position, &m);
        D3DXVec3TransformNormal(&n, &v.normal, &m);
        // Renormalised because the combined matrix may scale.
        D3DXVec3Normalize(&n, &n);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &p, &viewProjection);
        // A vertex at or behind the eye plane (w at most 1e-3) is marked unusable, and any face
        // that uses it is dropped whole, not clipped.
        if (clip.w <= 1e-3f) {
            usable[i] = false;
            continue;
        }
        ScreenVertex& s = screen[i];
        s.invW = 1.0f / clip.w;
        // Maps normalised x from -1..1 onto 0..width; y is flipped because rows grow downwards.
        // Centre example: clip.x/w = 0 gives width/2.
        s.x = (clip.x * s.invW * 0.5f + 0.5f) * static_cast<float>(m_width);
        s.y = (0.5f - clip.y * s.invW * 0.5f) * static_cast<float>(m_height);
        s.z = clip.z * s.invW;
        s.normal = n;
        s.position = p;
        s.u = v.u;
        s.v = v.v;
    }

    // `direction` is where the light shines, so its negation points towards the light.
    D3DXVECTOR3 toLight = -lighting.direction;
    D3DXVec3Normalize(&toLight, &toLight);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        if (!usable[face[0]] || !usable[face[1]] || !usable[face[2]])
            continue;
        const ScreenVertex& a = screen[face[0]];
        const ScreenVertex& b = screen[face[1]];
        const ScreenVertex& c = screen[face[2]];
        // Twice the signed screen area. Both windings are drawn, because the weights below divide
        // by this signed value; only degenerate faces are skipped.
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-9f)
            continue;
        const MeshMaterial& material = mesh.materials[static_cast<std::size_t>(mesh.faceMaterial[f])];
        // The texture is looked up once per face. No callback, no texture name or a null result
        // all leave the face untextured.
        const Image* texture = (textures && !material.texture.empty()) ? textures(material.texture) : nullptr;
        // The pixel box around the triangle is clamped to the buffer, so off-screen parts cost
        // nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Barycentric weights at the pixel centre; w2 follows because the three sum to 1.
                // At vertex a's position, w0 = 1 and w1 = w2 = 0. Any negative weight means the
                // pixel lies outside.
                float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                    continue;
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                float& depth = m_depth[static_cast<std::size_t>(y) * m_width + x];
                // Strictly nearer fragments win; z below 0 lies in front of the near plane and is
                // rejected.
                if (z >= depth || z < 0.0f)
                    continue;
                // Perspective-correct attributes.
                const float iw = w0 * a.invW + w1 * b.invW + w2 * c.invW;
                // The screen weights are scaled by each vertex's 1/w and renormalised, so
                // attributes interpolate linearly in world space, not on screen.
                const float k0 = w0 * a.invW / iw, k1 = w1 * b.invW / iw, k2 = w2 * c.invW / iw;
                D3DXVECTOR3 n = a.normal * k0 + b.normal * k1 + c.normal * k2;
                D3DXVec3Normalize(&n, &n);
                D3DXVECTOR3 p = a.position * k0 + b.position * k1 + c.position * k2;
                D3DXVECTOR3 toEye = view.eye - p;
                D3DXVec3Normalize(&toEye, &toEye);
                // Faces seen from behind are lit as their front.
                if (D3DXVec3Dot(&n, &toEye) < 0.0f)
                    n = -n;
                Colour base = material.diffuse;
                if (texture) {
                    const float u = k0 * a.u + k1 * b.u + k2 * c.u;
                    const float v = k0 * a.v + k1 * b.v + k2 * c.v;
                    // Texture coordinates are clamped to 0..1 and scaled to texel units; only the
                    // colour channels of the texel multiply the diffuse colour.
                    const Colour t = texture->Sample(Clamp01(u) * static_cast<float>(texture->Width()),
                                                     Clamp01(v) * static_cast<float>(texture->Height()));
                    base.r *= t.r;
                    base.g *= t.g;
                    base.b *= t.b;
                }
                const float diffuse = std::max(0.0f, D3DXVec3Dot(&n, &toLight));
                // 1 for a normal pointing up, 0 pointing down and 0.5 when horizontal; this picks
                // the blend between ground and sky ambient.
                const float sky = 0.5f + 0.5f * n.y;
                D3DXVECTOR3 half = toLight + toEye;
                D3DXVec3Normalize(&half, &half);
                // Blinn-style highlight from the half vector; a material power below 1 is raised
                // to 1.
                const float highlight = std::pow(std::max(0.0f, D3DXVec3Dot(&n, &half)), std::max(material.power, 1.0f));
                Colour out;
                const Colour ambient = Mix(lighting.groundAmbient, lighting.skyAmbient, sky);
                out.r = base.r * (ambient.r + lighting.light.r * diffuse) + material.specular.r * highlight +
                        material.emissive.r;
                out.g = base.g * (ambient.g + lighting.light.g * diffuse) + material.specular.g * highlight +
                        material.emissive.g;
                out.b = base.b * (ambient.b + lighting.light.b * diffuse) + material.specular.b * highlight +
                        material.emissive.b;
                // The tint multiplies the lit colour before clamping. Alpha comes only from the
                // material's diffuse alpha, never from the texture.
                out.r = Clamp01(out.r * m_tint.r);
                out.g = Clamp01(out.g * m_tint.g);
                out.b = Clamp01(out.b * m_tint.b);
                out.a = Clamp01(material.diffuse.a);
                // Depth is written for translucent fragments too, so anything drawn later behind a
                // translucent surface is hidden; draw order matters.
                depth = z;
                if (out.a >= 1.0f)
                    m_colour.At(x, y) = out;
                else
                    m_colour.Blend(x, y, out, 1.0f);
            }
        }
    }
}

Image Raster::Resolve() const
{
    // Each output pixel comes from a block of m_scale by m_scale samples, which smooths the edges.
    return m_colour.Downsampled(m_scale);
}

Image Outlined(const Image& picture, float width, const Colour& colour)
{
    // The outline layer comes from Grown in `colour`; the original is then composited over it at
    // the origin, so only the outline's outer band stays visible.
    Image out = picture.Grown(width, colour);
    out.Composite(picture, 0, 0);
    return out;
}

} // namespace content
