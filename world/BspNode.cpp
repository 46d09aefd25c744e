/*
 * Builds BSP split nodes and reads or writes their text records; IsFront is the one geometric
 * test.
 */
#include "world/BspNode.h"

#include "core/Constants.h"
#include "core/TextIO.h"

CBspNode::CBspNode()
    : a(g_vZeroW1.x), b(g_vZeroW1.y), c(g_vZeroW1.z), d(g_vZeroW1.w), first(0), second(0)
{
}

CBspNode::CBspNode(float a_, float b_, float c_, float d_, float x1, float y1, float z1, float x2, float y2,
                   float z2, INT first_, INT second_)
    : a(a_), b(b_), c(c_), d(d_), first(first_), second(second_)
{
    Set(D3DXVECTOR3(x1, y1, z1), D3DXVECTOR3(x2, y2, z2));
}

// With plane (0, 1, 0, 5), y = 5 gives 0 and is in front; y = 4 gives −1 and is behind.
bool CBspNode::IsFront(float x, float y, float z) const { return a * x + b * y + c * z - d >= 0.0f; }

std::ostream& CBspNode::Write(std::ostream& os, const CBspNode& node)
{
    os << D3DXVECTOR4(node.a, node.b, node.c, node.d) << std::endl;
    os << static_cast<const CBoundingBox&>(node) << std::endl;
    return os << node.first << ' ' << node.second << std::endl;
}

std::istream& CBspNode::Read(std::istream& is, CBspNode& node)
{
    D3DXVECTOR4 plane;
    if (!(is >> plane))
        return is;
    // The plane is stored only after all four floats read; a box that then fails leaves the new
    // plane in place.
    node.a = plane.x;
    node.b = plane.y;
    node.c = plane.z;
    node.d = plane.w;
    if (!(is >> static_cast<CBoundingBox&>(node)))
        return is;
    ReadValue(is, node.first);
    ReadValue(is, node.second);
    return is;
}
