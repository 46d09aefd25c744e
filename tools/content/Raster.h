// A small software renderer for the pictures that show models (tutorial
// pages, previews): z-buffered triangles, one directional light, a sky-ground
// ambient, supersampled edges, transparent background.
#pragma once

#include "tools/content/Image.h"
#include "tools/content/Mesh.h"

#include <functional>
#include <string>
#include <vector>

namespace content {

struct View {
    D3DXVECTOR3 eye{0, 40, -120};
    D3DXVECTOR3 at{0, 0, 0};
    float fovY = 0.6f;
    bool orthographic = false;
    float orthoHeight = 100.0f; // world units the height of the picture spans
};

struct Lighting {
    D3DXVECTOR3 direction{-0.35f, -0.75f, -0.55f}; // towards which the light shines (from above, behind the eye)
    Colour light{1.0f, 0.97f, 0.9f, 1.0f};
    Colour skyAmbient{0.45f, 0.5f, 0.58f, 1.0f};
    Colour groundAmbient{0.3f, 0.26f, 0.2f, 1.0f};
};

class Raster {
public:
    Raster(int width, int height, int supersample = 3);

    // The mesh with each vertex through bones[vertex.bone] (when given) then
    // `world`. Textures of materials are looked up through `textures`.
    void Draw(const Mesh& mesh, const D3DXMATRIX& world, const View& view, const Lighting& lighting,
              const std::vector<D3DXMATRIX>* bones = nullptr);
    // Tint multiplied into everything drawn after it (frozen look and so on).
    void SetTint(const Colour& tint) { m_tint = tint; }
    std::function<const Image*(const std::string&)> textures;

    // The picture at its final size, background transparent.
    Image Resolve() const;

private:
    int m_width, m_height, m_scale;
    Image m_colour;
    std::vector<float> m_depth;
    Colour m_tint{1, 1, 1, 1};
};

// The sticker look of the pictures: a dark outline around the drawn shapes.
Image Outlined(const Image& picture, float width, const Colour& colour);

} // namespace content
