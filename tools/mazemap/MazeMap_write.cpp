// Surfaces from the quads, and the file: header, directory, lumps.
#include <cstring>
#include <type_traits>

#include "tools/mazemap/MazeMapBuilder.h"

namespace mazemap {

namespace {

// Texture axes of a face: s along the first, t down the second.
void TextureAxes(Vec3 normal, Vec3& s, Vec3& t)
{
    // Picks fixed world axes by the largest part of the normal. Faces mostly along z project onto
    // x and y, faces mostly along x project onto y and z, and all others (facing y) project onto x
    // and z. For example, normal (0, 0, 1) gives s = (1, 0, 0) and t = (0, 1, 0). Because the axes
    // are tied to the world and not to the quad, textures line up across neighbouring quads of the
    // same orientation.
    if (std::fabs(normal.z) > 0.5f) {
        s = {1, 0, 0};
        t = {0, 1, 0};
    } else if (std::fabs(normal.x) > 0.5f) {
        s = {0, 1, 0};
        t = {0, 0, 1};
    } else {
        s = {1, 0, 0};
        t = {0, 0, 1};
    }
}

// Copies a Vec3 into the three-float array fields of the file records.
void PutVec(float out[3], Vec3 v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

// Write emits exactly four vertices per quad, so the limit is tested against 4 × quad count; for
// example, 1000 quads need 4000. On failure the message carries both numbers; on success error is
// left untouched.
bool MazeMapBuilder::CheckVertexCount(std::string& error) const
{
    if (m_quads.size() * 4 > static_cast<std::size_t>(kMazeMaxVertices)) {
        error = "the maze needs " + std::to_string(m_quads.size() * 4) + " vertices, the game's level holds " +
                std::to_string(kMazeMaxVertices);
        return false;
    }
    return true;
}

// Fills bsp with the whole file: a zeroed header, a directory of (offset, length) entries, then
// each lump's bytes starting on a 4-byte boundary. Vertices, indexes and surfaces are built here
// from m_quads; every other lump is taken as it stands from the builder's members.
void MazeMapBuilder::Write(std::vector<std::uint8_t>& bsp) const
{
    // Vertices, mesh indices and surfaces (lightmap blocks are packed by now).
    std::vector<BspDrawVertex> vertices;
    std::vector<std::int32_t> indexes;
    std::vector<BspSurface> surfaces;
    for (const Quad& quad : m_quads) {
        // Zero-initialised so unset fields read 0; fog -1 goes with the empty fog lump written
        // below.
        BspSurface surface{};
        surface.shader = quad.shader;
        surface.fog = -1;
        surface.type = kSurfacePolygon;
        // firstVertex and firstIndex point at where this quad's data starts in the arrays being
        // built, while the index values pushed below stay 0..3, relative to firstVertex.
        surface.firstVertex = static_cast<std::int32_t>(vertices.size());
        surface.vertexCount = 4;
        surface.firstIndex = static_cast<std::int32_t>(indexes.size());
        surface.indexCount = 6;
        surface.lightmap = quad.lightmap;
        surface.lightmapX = quad.lmX;
        surface.lightmapY = quad.lmY;
        surface.lightmapWidth = quad.lmW;
        surface.lightmapHeight = quad.lmH;
        // The lightmap frame starts at the quad corner; the first two vectors are one luxel
        // (kLuxel units) along u and v, and the third is the face normal.
        PutVec(surface.lightmapOrigin, quad.corner);
        PutVec(surface.lightmapVecs[0], Normalized(quad.u) * kLuxel);
        PutVec(surface.lightmapVecs[1], Normalized(quad.v) * kLuxel);
        PutVec(surface.lightmapVecs[2], quad.normal);
        surfaces.push_back(surface);

        Vec3 s, t;
        TextureAxes(quad.normal, s, t);
        // Corners are walked (0,0), (1,0), (1,1), (0,1), so consecutive vertices go round the
        // quad's edge and indices 0..3 match them.
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};  // along u, along v
        for (const auto& k : corners) {
            const Vec3 p = quad.corner + quad.u * k[0] + quad.v * k[1];
            BspDrawVertex vertex{};
            PutVec(vertex.position, p);
            PutVec(vertex.normal, quad.normal);
            // Position projected on the axis and divided by tile, so one texture repeat spans tile
            // units; for example, Dot(p, s) = 128 with tile 64 gives 2.
            vertex.texCoord[0] = Dot(p, s) / quad.tile;
            vertex.texCoord[1] = -Dot(p, t) / quad.tile;
            // The quad's block starts at (lmX, lmY) in a page kBspLightmapSize wide. The 0.5
            // centres the sample on the first luxel, and the far corner adds the edge length in
            // luxels. Faces without a lightmap keep coordinates 0.
            if (quad.lightmap >= 0) {
                vertex.lightmapCoord[0] =
                    (static_cast<float>(quad.lmX) + 0.5f + k[0] * Length(quad.u) / kLuxel) / kBspLightmapSize;
                vertex.lightmapCoord[1] =
                    (static_cast<float>(quad.lmY) + 0.5f + k[1] * Length(quad.v) / kLuxel) / kBspLightmapSize;
            }
            // Nudged inside so the vertex does not sample a neighbouring wall.
            // A face without a lightmap (the ground, outside the maze) takes
            // the full light of the open, as from straight above.
            const Vec3 inside = p + (quad.u * (0.5f - k[0]) + quad.v * (0.5f - k[1])) * (1.0f / 64.0f);
            // The inside point moves each corner 1/128 of u and v toward the centre; corner (0,0),
            // for example, gets +u/128 + v/128.
            const float exposure = quad.lightmap >= 0 ? LightAt(inside, quad.normal) : OpenLight();
            // Exposure 0..255 is rescaled to 0..kMazeVertexFull and rounded by +0.5 before
            // truncation, so exposure 255 gives kMazeVertexFull; the same grey goes into all three
            // channels, with alpha opaque.
            const auto level = static_cast<std::uint8_t>(exposure * kMazeVertexFull / 255.0f + 0.5f);
            vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = level;
            vertex.colour[3] = 255;
            vertices.push_back(vertex);
        }
        // cross(u, v) faces away from the front: (0, 1, 2) is clockwise seen from it.
        for (const int i : {0, 1, 2, 0, 2, 3})
            indexes.push_back(i);
    }

    // One cluster that sees itself.
    const std::int32_t visibility[2] = {1, 8};
    // Two int32 fields (one cluster, 8 bytes per row) followed by that one 8-byte row; setting its
    // first byte to 1 marks cluster 0 as visible from itself.
    std::vector<std::uint8_t> visData(sizeof(visibility) + 8, 0);
    std::memcpy(visData.data(), visibility, sizeof(visibility));
    visData[sizeof(visibility)] = 1;

    // The terminating '\0' is pushed, so the lump length counts it.
    std::vector<char> entityText(m_entities.begin(), m_entities.end());
    entityText.push_back('\0');

    struct Piece {
        const void* data;
        std::size_t size;
    };
    // A byte view of any contiguous container: element count × element size. decay_t strips the
    // const reference so value_type can be named.
    const auto piece = [](const auto& v) {
        return Piece{v.data(), v.size() * sizeof(typename std::decay_t<decltype(v)>::value_type)};
    };
    // An empty vector gives a zero-length lump; its data() is not relied on, because the copy
    // below is skipped when size is 0.
    const std::vector<BspFog> fogs;
    // Directory entry i describes lumps[i], so this order is the lump order of the file format and
    // must not change.
    const Piece lumps[kBspLumpCount] = {
        piece(entityText), piece(m_shaders),    piece(m_planes),      piece(m_nodes),     piece(m_leaves),
        piece(m_leafFaces), piece(m_leafBrushes), piece(m_models),    piece(m_brushes),   piece(m_brushSides),
        piece(vertices),    piece(indexes),       piece(fogs),        piece(surfaces),    piece(m_lightmaps),
        piece(m_lightGrid), piece(visData),
    };

    // Magic at byte 0, version at byte 4, then 8-byte directory entries from byte 8 onward.
    bsp.assign(kBspHeaderSize, 0);
    std::memcpy(bsp.data(), kBspMagic, 4);
    std::memcpy(bsp.data() + 4, &kBspVersion, 4);
    for (int i = 0; i < kBspLumpCount; ++i) {
        // Pads with zeros before each lump; for example, a file that is 150 bytes long gets two
        // zeros, and the next lump starts at 152.
        while (bsp.size() % 4 != 0)
            bsp.push_back(0);
        // Written after padding so the offset is where the bytes really begin; the length is the
        // unpadded size.
        const BspLumpEntry entry{static_cast<std::int32_t>(bsp.size()), static_cast<std::int32_t>(lumps[i].size)};
        std::memcpy(bsp.data() + 8 + 8 * i, &entry, sizeof(entry));
        const auto* bytes = static_cast<const std::uint8_t*>(lumps[i].data);
        if (lumps[i].size > 0)
            bsp.insert(bsp.end(), bytes, bytes + lumps[i].size);
    }
}

} // namespace mazemap
