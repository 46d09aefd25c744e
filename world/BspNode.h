// One split of the level's BSP tree. The node's box (the base) bounds
// everything below it; the plane (a, b, c, d) puts a point on the front side
// when a*x + b*y + c*z - d >= 0, so a point on the plane is in front (brushes
// count a point on their planes as inside: the two rules differ on purpose).
//
// A child reference r >= 0 names node r; r < 0 names leaf -(r + 1), so -1 is
// leaf 0. Levels from the converter put the front side in the first child.
// The node itself does not know the table sizes: the level checks every
// reference (CLevel::CheckBspIndices) before it walks the tree.
//
// Text form: the plane (four floats, its own line end) and one more line end;
// the box record and one more line end; first child, a blank, second child, a
// line end. Read fails the stream on a record that breaks off.
#pragma once

#include <istream>
#include <ostream>

#include "core/BoundingBox.h"

class CBspNode : public CBoundingBox {
public:
    float a, b, c, d;  // split plane
    INT first;         // child reference: the front side in converted levels
    INT second;        // child reference: the back side

    // Plane (0, 0, 0, 1), both corners at the origin, both children 0.
    CBspNode();
    CBspNode(float a, float b, float c, float d, float x1, float y1, float z1, float x2, float y2, float z2,
             INT first, INT second);

    // a*x + b*y + c*z - d >= 0.
    bool IsFront(float x, float y, float z) const;

    static std::ostream& Write(std::ostream& os, const CBspNode& node);
    static std::istream& Read(std::istream& is, CBspNode& node);
};

// Child references.
inline bool IsLeafReference(INT ref) { return ref < 0; }
inline INT LeafOfReference(INT ref) { return -(ref + 1); }
inline INT LeafReference(INT leaf) { return -(leaf + 1); }
