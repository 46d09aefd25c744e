// A leaf of the level's BSP tree: its box (the base), the level-mesh subsets
// drawn for it and the level brushes tested in it. The leaf owns its two
// index lists; it can be neither copied nor moved (levels hold leaves in an
// array they allocate once).
//
// The leaf does not check its indices against the level's tables: the level
// does that (CLevel::CheckBspIndices) before it uses them.
//
// Text form: cluster, line end; the box record and one more line end; face
// count, line end, each face index followed by a blank, line end; the same
// for the brushes. Read empties the leaf first; a count below 1 reads an
// empty list. A count above kMaxLeafListCount, or a list that breaks off,
// fails the stream and leaves that list empty; lists grow only as their
// indices are read, so a large count allocates nothing by itself.
#pragma once

#include <istream>
#include <ostream>

#include "core/BoundingBox.h"

// Most face or brush indices one leaf may list.
constexpr INT kMaxLeafListCount = 0x100000;

class CBspLeaf : public CBoundingBox {
public:
    INT cluster;       // carried from the source map, read by nothing else
    INT faceCount;
    INT brushCount;
    INT* faces;        // level-mesh subsets drawn for this leaf; null when empty
    INT* brushes;      // level brushes tested in this leaf; null when empty

    // Cluster 0, both corners at the origin, no lists.
    CBspLeaf();
    // The lists are copied when their counts are at least 1.
    CBspLeaf(INT cluster, float x1, float y1, float z1, float x2, float y2, float z2, const INT* faces,
             INT faceCount, const INT* brushes, INT brushCount);
    ~CBspLeaf() override;
    CBspLeaf(const CBspLeaf&) = delete;
    CBspLeaf& operator=(const CBspLeaf&) = delete;

    // Frees both lists; cluster and counts become 0.
    void Empty();

    static std::ostream& Write(std::ostream& os, const CBspLeaf& leaf);
    static std::istream& Read(std::istream& is, CBspLeaf& leaf);
};
