// One subset of a mesh model: the faces of one attribute id with their vertex
// and face ranges, their material, their texture ids (slot t is drawn in
// texture stage t; id 0 = no texture) and their bounds.
//
// The subset owns its texture-id array: Init makes one, Clear and the
// destructor free it. Subsets are not copied.
#pragma once

#include "core/BoundingBox.h"
#include "platform/d3d8/d3d8.h"

#include <istream>
#include <ostream>

// Texture slots a subset may have: the device's texture stages.
constexpr WORD kMaxSubsetTextures = 8;

class CMeshSubset {
public:
    CBoundingBox box;
    DWORD attributeId = 0;
    DWORD vertexStart = 0;
    DWORD vertexCount = 0;
    DWORD faceStart = 0;
    DWORD faceCount = 0;
    D3DMATERIAL8 material{};
    WORD textureCount = 0;
    DWORD* textureIds = nullptr; // textureCount ids

    CMeshSubset() = default;
    ~CMeshSubset();
    CMeshSubset(const CMeshSubset&) = delete;
    CMeshSubset& operator=(const CMeshSubset&) = delete;

    // Ranges and attribute id 0, n zero texture ids, box at the origin; the
    // material is kept. False (and no ids) when the array cannot be had.
    bool Init(WORD n);
    // Frees the ids; ranges, attribute id and texture count 0; box at the
    // origin; the material is kept.
    void Clear();
};

// Text record: attribute id; face start and count; vertex start and count;
// material; texture count and ids; box.
std::ostream& operator<<(std::ostream& os, const CMeshSubset& subset);
// Clears the subset, then reads a record. A texture count above
// kMaxSubsetTextures, or a record that breaks off, fails the stream.
std::istream& operator>>(std::istream& is, CMeshSubset& subset);
