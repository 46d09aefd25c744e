// Quake III "IBSP" version 46 map files: the header, the lump directory and
// the record layouts, shared by the map reader (CBspConverter) and the maze
// map builder (tools/mazemap).
//
// - All numbers are little-endian; "int" is a signed 32-bit integer, "float"
//   an IEEE single. The records below are laid out byte for byte as in the
//   file and are copied in place (the build host is little-endian).
// - A lump's record count is its length divided by its record size.
// - Coordinates are the map's own: Z up. The game reads them as (x, z, y).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "map records are copied in place");

constexpr char kBspMagic[4] = {'I', 'B', 'S', 'P'};
constexpr std::int32_t kBspVersion = 46;
constexpr int kBspLumpCount = 17;
constexpr int kBspHeaderSize = 8 + 8 * kBspLumpCount;  // magic, version, directory

enum BspLump : int {
    kLumpEntities = 0,   // the entity text, NUL-terminated
    kLumpShaders = 1,
    kLumpPlanes = 2,
    kLumpNodes = 3,
    kLumpLeaves = 4,
    kLumpLeafFaces = 5,    // surface numbers
    kLumpLeafBrushes = 6,  // brush numbers
    kLumpModels = 7,
    kLumpBrushes = 8,
    kLumpBrushSides = 9,
    kLumpDrawVertices = 10,
    kLumpDrawIndexes = 11,  // vertex offsets from a surface's first vertex
    kLumpFogs = 12,
    kLumpSurfaces = 13,
    kLumpLightmaps = 14,
    kLumpLightGrid = 15,
    kLumpVisibility = 16,  // {int clusters, int bytes per cluster} + bit rows
};

// Surface types.
constexpr std::int32_t kSurfacePolygon = 1;
constexpr std::int32_t kSurfacePatch = 2;
constexpr std::int32_t kSurfaceTriangles = 3;
constexpr std::int32_t kSurfaceFlare = 4;

constexpr int kBspShaderNameSize = 64;
constexpr int kBspLightmapSize = 128;  // texels per side

struct BspLumpEntry {
    std::int32_t offset;  // from the start of the file
    std::int32_t length;  // bytes
};

struct BspShader {
    char name[kBspShaderNameSize];  // NUL-padded; may fill all 64 bytes unterminated
    std::int32_t surfaceFlags;
    std::int32_t contentFlags;
};

struct BspPlane {
    float normal[3];
    float distance;  // p is in front when normal . p - distance > 0
};

struct BspNode {
    std::int32_t plane;
    std::int32_t children[2];  // [0] front, [1] back; >= 0 a node, < 0 leaf -(c + 1)
    std::int32_t mins[3];
    std::int32_t maxs[3];
};

struct BspLeaf {
    std::int32_t cluster;  // -1: opaque
    std::int32_t area;
    std::int32_t mins[3];
    std::int32_t maxs[3];
    std::int32_t firstLeafFace;
    std::int32_t leafFaceCount;
    std::int32_t firstLeafBrush;
    std::int32_t leafBrushCount;
};

struct BspModel {
    float mins[3];
    float maxs[3];
    std::int32_t firstSurface;
    std::int32_t surfaceCount;
    std::int32_t firstBrush;
    std::int32_t brushCount;
};

struct BspBrush {
    std::int32_t firstSide;
    std::int32_t sideCount;
    std::int32_t shader;
};

struct BspBrushSide {
    std::int32_t plane;   // normal points out of the brush
    std::int32_t shader;  // -1: none
};

struct BspDrawVertex {
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
    float normal[3];
    std::uint8_t colour[4];  // R, G, B, A
};

struct BspFog {
    char name[kBspShaderNameSize];
    std::int32_t brush;
    std::int32_t visibleSide;
};

struct BspSurface {
    std::int32_t shader;
    std::int32_t fog;
    std::int32_t type;
    std::int32_t firstVertex;
    std::int32_t vertexCount;
    std::int32_t firstIndex;
    std::int32_t indexCount;
    std::int32_t lightmap;  // < 0: none
    std::int32_t lightmapX;
    std::int32_t lightmapY;
    std::int32_t lightmapWidth;
    std::int32_t lightmapHeight;
    float lightmapOrigin[3];
    float lightmapVecs[3][3];  // s step, t step, surface normal
    std::int32_t patchWidth;
    std::int32_t patchHeight;
};

struct BspLightmap {
    std::uint8_t texels[kBspLightmapSize][kBspLightmapSize][3];  // [row][column] R, G, B
};

struct BspLightGridPoint {
    std::uint8_t ambient[3];
    std::uint8_t directed[3];
    std::uint8_t direction[2];  // angle from +Z, angle from +X about Z; 255 steps a turn
};

static_assert(sizeof(BspLumpEntry) == 8);
static_assert(sizeof(BspShader) == 72);
static_assert(sizeof(BspPlane) == 16);
static_assert(sizeof(BspNode) == 36);
static_assert(sizeof(BspLeaf) == 48);
static_assert(sizeof(BspModel) == 40);
static_assert(sizeof(BspBrush) == 12);
static_assert(sizeof(BspBrushSide) == 8);
static_assert(sizeof(BspDrawVertex) == 44);
static_assert(sizeof(BspFog) == 72);
static_assert(sizeof(BspSurface) == 104);
static_assert(sizeof(BspLightmap) == 49152);
static_assert(sizeof(BspLightGridPoint) == 8);

// Record size of each lump (1 for the text and the visibility bytes).
constexpr int kBspRecordSize[kBspLumpCount] = {
    1, sizeof(BspShader), sizeof(BspPlane), sizeof(BspNode), sizeof(BspLeaf), 4, 4, sizeof(BspModel),
    sizeof(BspBrush), sizeof(BspBrushSide), sizeof(BspDrawVertex), 4, sizeof(BspFog), sizeof(BspSurface),
    sizeof(BspLightmap), sizeof(BspLightGridPoint), 1,
};

// Capacities the reader accepts, per lump (records; bytes for the text).
constexpr int kBspCapacity[kBspLumpCount] = {
    0x80000,   // entity text
    0x400,     // shaders
    0x100000,  // planes
    0x20000,   // nodes
    0x20000,   // leaves
    0x40000,   // leaf faces
    0x40000,   // leaf brushes
    0x400,     // models
    0x10000,   // brushes
    0x100000,  // brush sides
    0x80000,   // draw vertices
    0x100000,  // draw indexes
    0x100,     // fogs
    0x20000,   // surfaces
    0x100,     // lightmaps
    0x100000,  // light grid points
    0x400000,  // visibility bytes
};

// Largest map file read at all.
constexpr std::size_t kBspMaxFileSize = std::size_t{256} << 20;
