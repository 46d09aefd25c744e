/*
 * Copies, frees, writes and reads a BSP leaf's face and brush index lists. The constructor and
 * ReadList both build their arrays through CopyList, which gives null for an empty list, and a
 * count is set only next to a list that exists. Read empties the leaf before reading, so a failed
 * read leaves nothing of the old lists.
 */
#include "world/BspLeaf.h"

#include <algorithm>
#include <vector>

#include "core/TextIO.h"

namespace {
INT* CopyList(const INT* from, INT count)
{
    // Null for no elements or no source, so callers test the pointer before setting the count.
    if (count < 1 || from == nullptr)
        return nullptr;
    INT* list = new INT[count];
    std::copy(from, from + count, list);
    return list;
}

void WriteList(std::ostream& os, const INT* list, INT count)
{
    os << count << std::endl;
    for (INT i = 0; i < count; ++i)
        os << list[i] << ' ';
    os << std::endl;
}

// Reads a count and that many indices into a new array; false (list empty,
// stream failed) when the count is too large or the list breaks off.
bool ReadList(std::istream& is, INT*& list, INT& count)
{
    INT n = 0;
    if (!ReadValue(is, n))
        return false;
    if (n < 1)
        return true;
    if (n > kMaxLeafListCount) {
        is.setstate(std::ios::failbit);
        return false;
    }
    std::vector<INT> values;
    values.reserve(std::min<INT>(n, 1024));
    for (INT i = 0; i < n; ++i) {
        INT value = 0;
        if (!ReadValue(is, value))
            return false;
        values.push_back(value);
    }
    list = CopyList(values.data(), n);
    count = n;
    return true;
}
}  // namespace

CBspLeaf::CBspLeaf() : cluster(0), faceCount(0), brushCount(0), faces(nullptr), brushes(nullptr) {}

CBspLeaf::CBspLeaf(INT cluster_, float x1, float y1, float z1, float x2, float y2, float z2, const INT* faces_,
                   INT faceCount_, const INT* brushes_, INT brushCount_)
    : cluster(cluster_), faceCount(0), brushCount(0), faces(CopyList(faces_, faceCount_)),
      brushes(CopyList(brushes_, brushCount_))
{
    Set(D3DXVECTOR3(x1, y1, z1), D3DXVECTOR3(x2, y2, z2));
    if (faces)
        faceCount = faceCount_;
    if (brushes)
        brushCount = brushCount_;
}

CBspLeaf::~CBspLeaf() { Empty(); }

void CBspLeaf::Empty()
{
    delete[] faces;
    faces = nullptr;
    delete[] brushes;
    brushes = nullptr;
    cluster = 0;
    faceCount = 0;
    brushCount = 0;
}

std::ostream& CBspLeaf::Write(std::ostream& os, const CBspLeaf& leaf)
{
    os << leaf.cluster << std::endl;
    // The cast writes only the box part of the leaf.
    os << static_cast<const CBoundingBox&>(leaf) << std::endl;
    WriteList(os, leaf.faces, leaf.faceCount);
    WriteList(os, leaf.brushes, leaf.brushCount);
    return os;
}

std::istream& CBspLeaf::Read(std::istream& is, CBspLeaf& leaf)
{
    leaf.Empty();
    if (!ReadValue(is, leaf.cluster) || !(is >> static_cast<CBoundingBox&>(leaf)))
        return is;
    // The brush list is read only when the face list came through.
    if (ReadList(is, leaf.faces, leaf.faceCount))
        ReadList(is, leaf.brushes, leaf.brushCount);
    return is;
}
