#include "platform/d3d8/gl/GlDeviceShared.h"

#include <cstring>

using namespace gl_device;

// ---------------------------------------------------------------- draws

void GlDevice::SelectUnit(UINT unit)
{
    // Skips glActiveTexture when the cached unit matches; any direct glActiveTexture call
    // elsewhere must keep m_selectedUnit in step, or later selects are skipped wrongly.
    if (m_selectedUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_selectedUnit = unit;
    }
}

void GlDevice::SelectClientUnit(UINT unit)
{
    // The client unit is separate from the active unit: it decides which unit glTexCoordPointer
    // and the texture coordinate array enables address.
    if (m_selectedClientUnit != unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        m_selectedClientUnit = unit;
    }
}

void GlDevice::SelectMatrix(unsigned int mode)
{
    // m_matrixMode is 0 while unknown, which matches no GL matrix mode, so the first call always
    // reaches GL.
    if (m_matrixMode != mode) {
        glMatrixMode(mode);
        m_matrixMode = mode;
    }
}

void GlDevice::LoadMatrix(unsigned int mode, const float* m)
{
    // Only the model-view and projection matrices are cached; for any other mode held is null and
    // the matrix is loaded every time.
    float* held = mode == GL_MODELVIEW ? m_modelView : mode == GL_PROJECTION ? m_projection : nullptr;
    bool* known = mode == GL_MODELVIEW ? &m_modelViewKnown : mode == GL_PROJECTION ? &m_projectionKnown : nullptr;
    // A byte comparison: a matrix equal in value but differing in bytes (0.0 against -0.0) is
    // loaded again, which costs a call but never skips a needed load.
    if (held && *known && std::memcmp(held, m, sizeof(float) * 16) == 0)
        return;
    // glLoadMatrixf replaces whichever matrix the current mode selects, so the mode is set first.
    SelectMatrix(mode);
    glLoadMatrixf(m);
    if (held) {
        std::memcpy(held, m, sizeof(float) * 16);
        *known = true;
    }
}

// The vertices an indexed draw reads, when the draw's range may be wider.
void GlDevice::ExactRange(const d3d::DrawCall& draw, UINT* first, UINT* count) const
{
    if (!draw.indices) {
        *first = draw.firstVertex;
        *count = draw.vertexCount;
        return;
    }
    // With rangeExact set, minIndex and vertexCount are taken as the range without scanning the
    // indices.
    if (draw.rangeExact) {
        *first = draw.minIndex;
        *count = draw.vertexCount;
        return;
    }
    // Otherwise every index is scanned for its lowest and highest: indices {7, 3, 5} give first 3,
    // count 5, the gaps included. With no indices count is 0 and first stays 0xFFFFFFFF, so loops
    // over the range run no times.
    UINT lo = 0xFFFFFFFFu;
    UINT hi = 0;
    for (UINT i = 0; i < draw.indexCount; ++i) {
        UINT index;
        // An indexSize of 4 reads 32-bit indices; any other value is read as 16-bit.
        if (draw.indexSize == 4) {
            std::uint32_t v;
            std::memcpy(&v, static_cast<const BYTE*>(draw.indices) + static_cast<std::size_t>(i) * 4, 4);
            index = v;
        } else {
            WORD v;
            std::memcpy(&v, static_cast<const BYTE*>(draw.indices) + static_cast<std::size_t>(i) * 2, 2);
            index = v;
        }
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    *first = lo;
    *count = draw.indexCount ? hi - lo + 1 : 0;
}

// Points the vertex arrays at the draw's vertices: a GL buffer or memory,
// converted positions for pre-transformed vertices with rhw other than 1,
// colours lit here for `lit` draws. [first, first + count) are the vertices
// the draw reads (needed for those two).
void GlDevice::SetVertexArrays(const d3d::DrawCall& draw, UINT first, UINT count, bool lit)
{
    const DWORD fvf = draw.fvf;
    const FvfLayout layout = LayoutOf(fvf);
    // With a GL buffer the pointer arguments are byte offsets into it (base is vertexOffset);
    // without one base is the vertices' address in memory.
    const GLuint buffer = draw.vertexBuffer.resource ? BufferName(draw.vertexBuffer) : 0;
    const std::uintptr_t base = buffer ? draw.vertexOffset : reinterpret_cast<std::uintptr_t>(draw.vertices);
    const GLsizei stride = static_cast<GLsizei>(draw.stride);

    const void* positions = nullptr;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
        // The rhw test and the conversion read draw.vertices in memory even when the arrays come
        // from a GL buffer.
        const UINT last = first + count;
        bool unitW = true;
        // When every rhw in the range is 1 the positions go to GL as their first three floats and
        // GL's w of 1 leaves them as they are; a single other value converts the whole draw.
        for (UINT i = first; i < last && unitW; ++i) {
            float rhw;
            std::memcpy(&rhw, draw.vertices + static_cast<std::size_t>(i) * draw.stride + 12, sizeof rhw);
            unitW = rhw == 1.0f;
        }
        if (!unitW) {
            // (x, y, z) / rhw with w = 1 / rhw keeps texturing perspective-correct.
            // Only [first, last) is read: no need to clear the rest each draw.
            m_rhwScratch.resize(static_cast<std::size_t>(last) * 4);
            for (UINT i = first; i < last; ++i) {
                float v[4];
                std::memcpy(v, draw.vertices + static_cast<std::size_t>(i) * draw.stride, sizeof v);
                // Example: (100, 50, 0.5) with rhw 0.5 gives w = 2 and (200, 100, 1, 2), which GL
                // divides back to (100, 50, 0.5). An rhw of 0 is taken as w = 1.
                const float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
                // The scratch is indexed by vertex index, not by place in the range, so the draw's
                // indices and firstVertex address the right entries through a stride-0 pointer.
                float* out = &m_rhwScratch[static_cast<std::size_t>(i) * 4];
                out[0] = v[0] * w;
                out[1] = v[1] * w;
                out[2] = v[2] * w;
                out[3] = w;
            }
            positions = m_rhwScratch.data();
        }
    }
    // LightVertices leaves m_litSpeculars empty when specular is off, which tells this function
    // there is no lit specular.
    const bool specular = lit && !m_litSpeculars.empty();
    // The key holds every input that decides the pointers. Contents refilled behind an unchanged
    // pointer need no new call, since GL reads client arrays at draw time.
    const Arrays key{buffer,
                     base,
                     draw.stride,
                     fvf,
                     positions,
                     lit ? m_litColors.data() : nullptr,
                     specular ? m_litSpeculars.data() : nullptr,
                     m_texCoordGeneration,
                     m_activeUnits};
    if (m_arraysValid && key == m_arrays)
        return;
    m_arrays = key;
    m_arraysValid = true;
    // at() turns an offset within a vertex into the pointer argument, an offset into the buffer or
    // an address in memory, according to base.
    const auto at = [&](UINT offset) { return reinterpret_cast<const void*>(base + offset); };
    const auto setArray = [](GLenum array, bool want, bool& on) {
        if (want != on) {
            if (want)
                glEnableClientState(array);
            else
                glDisableClientState(array);
            on = want;
        }
    };

    // Each gl*Pointer call records the GL_ARRAY_BUFFER bound at that moment, so arrays in memory
    // bind 0 first and the draw's buffer is bound again before arrays taken from it.
    if (positions) {
        BindArrayBuffer(0);
        glVertexPointer(4, GL_FLOAT, 0, positions);
    } else {
        BindArrayBuffer(buffer);
        glVertexPointer(3, GL_FLOAT, stride, at(0));
    }
    BindArrayBuffer(buffer);
    setArray(GL_NORMAL_ARRAY, (fvf & D3DFVF_NORMAL) != 0, m_normalArray);
    if (m_normalArray)
        glNormalPointer(GL_FLOAT, stride, at(layout.normal));
    else
        glNormal3f(0.0f, 0.0f, 0.0f); // lit without normals: emissive and ambient only
    // A lit draw always takes its colours from m_litColors, even when its FVF has no diffuse
    // colour.
    setArray(GL_COLOR_ARRAY, lit || (fvf & D3DFVF_DIFFUSE), m_colorArray);
    if (lit) {
        BindArrayBuffer(0);
        // D3DCOLOR's 0xAARRGGBB lies in memory as bytes B, G, R, A, hence GL_BGRA; stride 0 means
        // one packed DWORD per vertex index.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, m_litColors.data());
        BindArrayBuffer(buffer);
    } else if (m_colorArray) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.diffuse));
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f); // D3D's colour of a vertex without one
    }
    setArray(GL_SECONDARY_COLOR_ARRAY, specular || (fvf & D3DFVF_SPECULAR), m_secondaryArray);
    if (specular) {
        BindArrayBuffer(0);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, m_litSpeculars.data());
        BindArrayBuffer(buffer);
    } else if (m_secondaryArray) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.specular));
    } else {
        // Black, so that colour sum, when on, adds nothing for vertices without a specular colour.
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    for (UINT u = 0; u < m_activeUnits; ++u) {
        const TexCoordSource& source = m_units[u].source;
        // Only pass-through sources with coordinates in the vertex get a pointer here; set picks
        // which of the vertex's coordinate sets, by its offset in the layout.
        if (source.mode == D3DTSS_TCI_PASSTHRU && source.size > 0) {
            SelectClientUnit(u);
            glTexCoordPointer(static_cast<GLint>(source.size), GL_FLOAT, stride, at(layout.tex[source.set]));
        }
    }
}

void GlDevice::BackendDraw(const d3d::DrawCall& draw)
{
    // Every GL call below acts on the current context, so this device's context is made current
    // before anything else.
    MakeCurrent();
    const DWORD fvf = draw.fvf;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // The blend-weight positions are still laid out by LayoutOf but their weights go unused; the
    // draw goes on after the report.
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW &&
        m_state.renderStates[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE)
        ReportUnsupported("vertex blending (D3DRS_VERTEXBLEND)", m_state.renderStates[D3DRS_VERTEXBLEND]);

    if (m_dirty.renderStateCount || m_alphaDirty || m_blendDirty || m_stencilDirty || m_fogDirty)
        ApplyRenderStates();
    if (m_dirty.viewport)
        ApplyViewport();
    if (m_dirty.lights || m_dirty.view || m_dirty.clipPlanes)
        ApplyLightsAndPlanes();
    const bool rhw = position == D3DFVF_XYZRHW;
    ApplyTransforms(rhw);
    // Pre-transformed vertices are never lit.
    const bool lit = m_state.renderStates[D3DRS_LIGHTING] != 0 && !rhw;
    UINT first = 0;
    UINT count = 0;
    // The exact range is needed only for the rhw conversion and for the light box and lighting
    // done here; other draws leave first and count at 0, which SetVertexArrays then has no use
    // for.
    if (rhw || (lit && m_rangedLights))
        ExactRange(draw, &first, &count);
    // ApplyLightRanges runs before ApplyLighting because its answer picks the lighting mode; it
    // also switches lights that cannot reach the draw off in GL.
    const bool software = lit && m_rangedLights && ApplyLightRanges(draw, first, count);
    ApplyLighting(fvf, software);
    if (software)
        LightVertices(draw, first, count);
    // SetVertexArrays reads m_activeUnits and each unit's texture coordinate source, so the stages
    // are applied first.
    ApplyStages(fvf);
    SetVertexArrays(draw, first, count, software);
    // Recorded after ApplyLighting, which compares against the previous draw's FVF.
    m_lastFvf = fvf;

    // D3DPT_TRIANGLELIST and any type not listed below become GL_TRIANGLES.
    GLenum mode = GL_TRIANGLES;
    switch (draw.type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; break;
    case D3DPT_LINELIST: mode = GL_LINES; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
    default: break;
    }
    if (draw.indices) {
        const GLuint buffer = draw.indexBuffer.resource ? BufferName(draw.indexBuffer) : 0;
        // Binding 0 when the indices are in memory makes the last argument a client pointer
        // instead of an offset into an element buffer left bound.
        BindElementBuffer(buffer);
        const void* indices =
            buffer ? reinterpret_cast<const void*>(static_cast<std::uintptr_t>(draw.indexOffset)) : draw.indices;
        // Start and end give GL the vertices read: minIndex 10 with vertexCount 4 gives [10, 13].
        glDrawRangeElements(mode, draw.minIndex, draw.minIndex + draw.vertexCount - 1,
                            static_cast<GLsizei>(draw.indexCount),
                            draw.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, static_cast<GLint>(draw.firstVertex), static_cast<GLsizei>(draw.vertexCount));
    }
}
