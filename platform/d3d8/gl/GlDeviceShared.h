// What the files of the OpenGL device share: colour and matrix helpers, FVF
// offsets, and the GL objects behind textures and buffers.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/common/Resource.h"
#include "platform/d3d8/gl/GlDevice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace gl_device {

inline void ColorToFloats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

inline void ValueToFloats(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

inline void MultiplyRows(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                             a[i * 4 + 3] * b[3 * 4 + j];
}

inline constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Offsets of an FVF vertex's parts.
struct FvfLayout {
    UINT normal = 0;
    UINT diffuse = 0;
    UINT specular = 0;
    UINT tex[8] = {};
    UINT texSize[8] = {};
    UINT texCount = 0;
};

inline FvfLayout LayoutOf(DWORD fvf)
{
    FvfLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    default: offset = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1); break;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = offset;
        offset += 4;
    }
    l.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < l.texCount; ++i) {
        l.tex[i] = offset;
        l.texSize[i] = D3DFvfTexCoordSize(fvf, i);
        offset += 4 * l.texSize[i];
    }
    return l;
}

// A GL texture for a D3D texture, with the sampler state last set on it;
// twins are further copies for units whose sampler state differs from an
// earlier unit's on the same texture.
struct GlTexture final : d3d::BackendData {
    explicit GlTexture(GlDevice* owner)
        : device(owner)
    {
        glGenTextures(1, &name);
    }
    ~GlTexture() override
    {
        device->MakeCurrent();
        device->ForgetTexture(name);
        glDeleteTextures(1, &name);
    }
    GlDevice* device;
    GLuint name = 0;
    std::uint64_t version = 0;
    GlSampler sampler;
    std::unique_ptr<GlTexture> twins[D3DTSS_STAGE_COUNT];
};

// A GL buffer object for a vertex or index buffer outside system memory.
struct GlBuffer final : d3d::BackendData {
    explicit GlBuffer(GlDevice* owner)
        : device(owner)
    {
        glGenBuffers(1, &name);
    }
    ~GlBuffer() override
    {
        device->MakeCurrent();
        device->ForgetBuffer(name);
        glDeleteBuffers(1, &name);
    }
    GlDevice* device;
    GLuint name = 0;
};

inline GLenum BufferUsage(DWORD usage) { return (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

// Fractions of a pixel that move every primitive up, so that edges lying
// exactly on pixel centres fall as D3D's top-left rule has them (GL's
// window y runs the other way).
inline constexpr float kRowNudge = 1.0f / 64.0f;

} // namespace gl_device
