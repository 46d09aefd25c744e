/*
 * Manages the lifetime of a subset's texture-id array and reads and writes subsets as text. Init
 * and Clear reset the ranges, the attribute id and the box while keeping the material, and differ
 * only in whether a fresh array is made. The reader clears the subset, then buffers every field in
 * locals and commits them only after the whole record up to the box has been read, so a truncated
 * record leaves a cleared subset.
 */
#include "models/MeshSubset.h"

#include "core/Constants.h"
#include "core/TextIO.h"

#include <new>

CMeshSubset::~CMeshSubset() { delete[] textureIds; }

bool CMeshSubset::Init(WORD n)
{
    attributeId = 0;
    vertexStart = 0;
    vertexCount = 0;
    faceStart = 0;
    faceCount = 0;
    delete[] textureIds;
    // The trailing () value-initializes the array, so every slot starts at 0. A count of 0
    // allocates nothing.
    textureIds = n ? new (std::nothrow) DWORD[n]() : nullptr;
    textureCount = textureIds ? n : 0;
    box.Set(g_vZero, g_vZero);
    // Returns false only when n is above 0 and the allocation failed.
    return textureIds || n == 0;
}

void CMeshSubset::Clear()
{
    delete[] textureIds;
    textureIds = nullptr;
    box.Set(g_vZero, g_vZero);
    attributeId = 0;
    vertexStart = 0;
    vertexCount = 0;
    faceStart = 0;
    faceCount = 0;
    textureCount = 0;
}

std::ostream& operator<<(std::ostream& os, const CMeshSubset& subset)
{
    os << subset.attributeId << std::endl;
    os << subset.faceStart << ' ' << subset.faceCount << std::endl;
    os << subset.vertexStart << ' ' << subset.vertexCount << std::endl;
    os << subset.material << std::endl;
    // The ids and the box share the line after the material, separated by spaces.
    os << subset.textureCount << ' ';
    for (WORD t = 0; t < subset.textureCount; ++t)
        os << subset.textureIds[t] << ' ';
    os << subset.box << std::endl;
    return os;
}

std::istream& operator>>(std::istream& is, CMeshSubset& subset)
{
    subset.Clear();
    DWORD attributeId = 0, faceStart = 0, faceCount = 0, vertexStart = 0, vertexCount = 0, textureCount = 0;
    // The material is read over a copy of the current one, because Clear keeps the material.
    D3DMATERIAL8 material = subset.material;
    if (!ReadDword(is, attributeId) || !ReadDword(is, faceStart) || !ReadDword(is, faceCount) ||
        !ReadDword(is, vertexStart) || !ReadDword(is, vertexCount) || !(is >> material) ||
        !ReadDword(is, textureCount))
        return is;
    // This check must come before the loop, because ids has only kMaxSubsetTextures slots. It also
    // keeps the WORD cast below lossless.
    if (textureCount > kMaxSubsetTextures) {
        is.setstate(std::ios::failbit);
        return is;
    }
    DWORD ids[kMaxSubsetTextures] = {};
    for (DWORD t = 0; t < textureCount; ++t) {
        if (!ReadDword(is, ids[t]))
            return is;
    }
    if (!subset.Init(static_cast<WORD>(textureCount))) {
        is.setstate(std::ios::failbit);
        return is;
    }
    for (DWORD t = 0; t < textureCount; ++t)
        subset.textureIds[t] = ids[t];
    // These fields are assigned after Init because Init zeroes them.
    subset.attributeId = attributeId;
    subset.faceStart = faceStart;
    subset.faceCount = faceCount;
    subset.vertexStart = vertexStart;
    subset.vertexCount = vertexCount;
    subset.material = material;
    is >> subset.box;
    return is;
}
