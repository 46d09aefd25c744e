// Helpers for the map reader tests: mazes built in memory, the entity text
// split into blocks, the BSP tree walked, bytes of a map patched.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "tools/bspconv/BspConverter.h"
#include "core/MeshRecords.h"
#include "core/TextIO.h"
#include "models/MeshSubset.h"
#include "tools/mazemap/MazeMap.h"

namespace bsptest {

using Bytes = std::vector<std::uint8_t>;
using Block = std::vector<std::pair<std::string, std::string>>;  // key, value in order

// A 7 x 5 maze with a player start, an exit, a trapdoor, a monster start and
// an apple.
inline const char* const kSmallMaze =
    "#######\n"
    "#P...X#\n"
    "#.###.#\n"
    "#T.0.p#\n"
    "#######\n";

inline Bytes MapOf(const std::string& maze)
{
    Bytes bsp;
    std::string error;
    EXPECT_TRUE(MazeTextToMap(maze, bsp, error)) << error;
    return bsp;
}

// The blocks of an entity text, keys in their order.
inline std::vector<Block> EntityBlocks(const std::string& text)
{
    std::vector<Block> blocks;
    std::size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string::npos) {
        const std::size_t end = text.find('}', pos);
        if (end == std::string::npos)
            break;
        Block block;
        std::vector<std::string> tokens;
        std::size_t q = pos;
        while ((q = text.find('"', q)) < end) {
            const std::size_t close = text.find('"', q + 1);
            tokens.push_back(text.substr(q + 1, close - q - 1));
            q = close + 1;
        }
        for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
            block.emplace_back(tokens[i], tokens[i + 1]);
        blocks.push_back(block);
        pos = end + 1;
    }
    return blocks;
}

inline std::string Value(const Block& block, const std::string& key)
{
    for (const auto& [k, v] : block)
        if (k == key)
            return v;
    return "<missing>";
}

// The leaf a map point falls in, walking from node 0 (front when >= 0).
inline int LeafAt(const CBspConverter& map, const float p[3])
{
    int ref = 0;
    for (std::size_t guard = 0; ref >= 0 && guard <= map.Nodes().size(); ++guard) {
        const BspNode& node = map.Nodes()[static_cast<std::size_t>(ref)];
        const BspPlane& plane = map.Planes()[static_cast<std::size_t>(node.plane)];
        const float d = plane.normal[0] * p[0] + plane.normal[1] * p[1] + plane.normal[2] * p[2] - plane.distance;
        ref = node.children[d >= 0 ? 0 : 1];
    }
    return -(ref + 1);
}

// Box of an axial brush from its sides' planes.
struct BrushBox {
    float mins[3] = {1e30f, 1e30f, 1e30f};
    float maxs[3] = {-1e30f, -1e30f, -1e30f};
    bool Contains(const float p[3]) const
    {
        for (int i = 0; i < 3; ++i)
            if (p[i] < mins[i] || p[i] > maxs[i])
                return false;
        return true;
    }
};
inline BrushBox BoxOfBrush(const CBspConverter& map, int brush)
{
    BrushBox box;
    const BspBrush& b = map.Brushes()[static_cast<std::size_t>(brush)];
    for (int s = 0; s < b.sideCount; ++s) {
        const BspPlane& plane = map.Planes()[static_cast<std::size_t>(map.BrushSides()[static_cast<std::size_t>(b.firstSide + s)].plane)];
        for (int axis = 0; axis < 3; ++axis) {
            if (plane.normal[axis] == 1.0f)
                box.maxs[axis] = plane.distance;
            if (plane.normal[axis] == -1.0f)
                box.mins[axis] = -plane.distance;
        }
    }
    return box;
}

// Little-endian int fields of a map file.
inline std::int32_t GetI32(const Bytes& bytes, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
inline void PutI32(Bytes& bytes, std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
inline std::size_t LumpOffset(const Bytes& bytes, int lump) { return static_cast<std::size_t>(GetI32(bytes, 8 + 8 * lump)); }
inline std::int32_t LumpLength(const Bytes& bytes, int lump) { return GetI32(bytes, 12 + 8 * lump); }
// Byte position of a field of record i of a lump.
inline std::size_t FieldAt(const Bytes& bytes, int lump, int record, int fieldOffset)
{
    return LumpOffset(bytes, lump) + static_cast<std::size_t>(record) * kBspRecordSize[lump] + fieldOffset;
}

// Maps on disk are read from TORVIK_MAPS_DIR, which is taken once per process.
inline const std::filesystem::path& MapsFolder()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = std::filesystem::path(TORVIK_TEST_TMP) / "maps";
        std::filesystem::create_directories(d);
        setenv("TORVIK_MAPS_DIR", (d.string() + "/").c_str(), 1);
        return d;
    }();
    return dir;
}

// The map with a new entity lump (the text and its NUL) at its end.
inline Bytes WithEntities(Bytes bytes, const std::string& text)
{
    const auto offset = static_cast<std::int32_t>(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    PutI32(bytes, 8 + 8 * kLumpEntities, offset);
    PutI32(bytes, 12 + 8 * kLumpEntities, static_cast<std::int32_t>(text.size() + 1));
    return bytes;
}

// The mesh section at the start of a level text.
struct LevelMesh {
    DWORD format = 0, vertexCount = 0, faceCount = 0, subsetCount = 0, textureCount = 0;
    D3DXVECTOR3 levelMin, levelMax;
    std::vector<CLevelVertex> vertices;
    std::vector<CTriangle> triangles;
    std::vector<std::unique_ptr<CMeshSubset>> subsets;
};
inline LevelMesh ReadLevelMesh(const std::string& text)
{
    LevelMesh mesh;
    std::istringstream in(text);
    D3DXVECTOR3 position, lo, hi;
    in >> mesh.format >> mesh.vertexCount >> mesh.faceCount >> mesh.subsetCount >> mesh.textureCount >> position >>
        lo >> hi;
    mesh.levelMin = lo;
    mesh.levelMax = hi;
    mesh.vertices.resize(mesh.vertexCount);
    for (CLevelVertex& v : mesh.vertices)
        in >> v;
    mesh.triangles.resize(mesh.faceCount);
    for (CTriangle& t : mesh.triangles)
        in >> t;
    for (DWORD i = 0; i < mesh.subsetCount && in; ++i) {
        mesh.subsets.push_back(std::make_unique<CMeshSubset>());
        in >> *mesh.subsets.back();
    }
    EXPECT_TRUE(in) << "the mesh section does not read";
    return mesh;
}

inline std::size_t FilesIn(const std::filesystem::path& dir)
{
    std::size_t n = 0;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            n += e.is_regular_file() ? 1 : 0;
    return n;
}

} // namespace bsptest
