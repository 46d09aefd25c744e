/*
 * These tests cover the BSP node and leaf records: their constructors, how a point on a node's
 * plane is treated next to a brush face on the same plane, the negative encoding of leaf
 * references, and text round trips. Write and Read are static and paired. Read must consume
 * exactly what Write produced and must fail the stream on a record that breaks off. For leaves,
 * each list pointer must be null exactly when its count is 0. Leaf lists are copied into the leaf
 * instead of pointing at the caller's arrays.
 */
#include "core/Brush.h"
#include "world/BspLeaf.h"
#include "world/BspNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(BspNode, DefaultAndBuilt)
{
    const CBspNode none;
    // A default node has plane (0,0,0,1), an empty box at the origin, and both children 0.
    EXPECT_EQ(D3DXVECTOR4(none.a, none.b, none.c, none.d), D3DXVECTOR4(0, 0, 0, 1));
    EXPECT_EQ(none.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(none.max, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(none.first, 0);
    EXPECT_EQ(none.second, 0);

    // Corners are sorted like any box.
    const CBspNode node(1, 0, 0, 64, 128, 0, 0, 0, 64, 64, 3, -2);
    EXPECT_EQ(node.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(node.max, D3DXVECTOR3(128, 64, 64));
    EXPECT_EQ(node.centre, D3DXVECTOR3(64, 32, 32));
    EXPECT_EQ(node.first, 3);
    EXPECT_EQ(node.second, -2);
}

TEST(BspNode, PointOnThePlaneIsInFrontWhileABrushHoldsIt)
{
    // With plane (0,0,1,64), a point with z exactly 64 counts as in front, and only points below
    // it go to the back.
    const CBspNode node(0, 0, 1, 64, 0, 0, 0, 1, 1, 1, 0, 0);
    EXPECT_TRUE(node.IsFront(5, 5, 64));
    EXPECT_TRUE(node.IsFront(5, 5, 64.001f));
    EXPECT_FALSE(node.IsFront(5, 5, 63.999f));

    // The same plane as a brush face: on the plane is inside, just beyond it outside.
    CBrush brush;
    brush.Init(1);
    // The same plane as a brush face treats z = 64 as inside, so a point on the plane is both in
    // front of the node and inside the brush.
    brush.SetPlane(0, D3DXVECTOR4(0, 0, 1, 64), 1);
    EXPECT_TRUE(brush.Contains(D3DXVECTOR3(5, 5, 64), 0.0f));
    EXPECT_FALSE(brush.Contains(D3DXVECTOR3(5, 5, 64.001f), 0.0f));
}

TEST(BspNode, ChildReferences)
{
    // Values from 0 up are node indices. A leaf n is stored as -(n+1), so -1 is leaf 0 and -5 is
    // leaf 4. INT32_MIN must decode to INT32_MAX, that is -(INT32_MIN + 1), without negating
    // INT32_MIN itself.
    EXPECT_FALSE(IsLeafReference(0));
    EXPECT_TRUE(IsLeafReference(-1));
    EXPECT_EQ(LeafOfReference(-1), 0);
    EXPECT_EQ(LeafOfReference(-5), 4);
    EXPECT_EQ(LeafReference(4), -5);
    EXPECT_EQ(LeafOfReference(INT32_MIN), INT32_MAX);  // no overflow on the extreme
}

TEST(BspNode, TextRoundTrip)
{
    // Values like -1e-7, 1e6 and a long decimal need full float precision, so the text must carry
    // enough digits for the exact equality checks below.
    const CBspNode node(0.1f, -0.7071067811865476f, 0.3333333333f, -1234.5678f, -1e-7f, 2, 3, 1e6f, 5, 6, 0, -5);
    std::ostringstream out;
    CBspNode::Write(out, node);
    const std::string text = out.str();
    // plane, blank line, box, blank line, children
    EXPECT_NE(text.find("\n\n"), std::string::npos);
    // The two children come last, on their own line.
    EXPECT_EQ(text.substr(text.size() - 5), "0 -5\n");

    CBspNode back;
    std::istringstream in(text);
    ASSERT_TRUE(CBspNode::Read(in, back));
    EXPECT_EQ(D3DXVECTOR4(back.a, back.b, back.c, back.d), D3DXVECTOR4(node.a, node.b, node.c, node.d));
    EXPECT_EQ(back.min, node.min);
    EXPECT_EQ(back.max, node.max);
    EXPECT_EQ(back.centre, node.centre);
    EXPECT_EQ(back.first, 0);
    EXPECT_EQ(back.second, -5);

    // A record that breaks off fails the stream.
    std::istringstream cut(text.substr(0, text.size() - 4));
    EXPECT_FALSE(CBspNode::Read(cut, back));
}

TEST(BspLeaf, ListsAreCopiedWhenPresent)
{
    const INT faces[] = {4, 9};
    const INT brushes[] = {7};
    // The arguments are cluster, two box corners, the face list and count, then the brush list and
    // count.
    const CBspLeaf leaf(3, 0, 0, 0, 64, 64, 64, faces, 2, brushes, 1);
    EXPECT_EQ(leaf.cluster, 3);
    ASSERT_EQ(leaf.faceCount, 2);
    // A different pointer shows the faces were copied, not borrowed from the caller's array.
    EXPECT_NE(leaf.faces, faces);
    EXPECT_EQ(leaf.faces[1], 9);
    ASSERT_EQ(leaf.brushCount, 1);
    EXPECT_EQ(leaf.brushes[0], 7);

    // A face count of 0 and a brush count of -1 both give a null list and a count of 0, even
    // though arrays are passed.
    const CBspLeaf empty(0, 0, 0, 0, 1, 1, 1, faces, 0, brushes, -1);
    EXPECT_EQ(empty.faces, nullptr);
    EXPECT_EQ(empty.faceCount, 0);
    EXPECT_EQ(empty.brushes, nullptr);
    EXPECT_EQ(empty.brushCount, 0);
}

TEST(BspLeaf, TextRoundTripAndCounts)
{
    const INT faces[] = {0, 12, 65535};
    const INT brushes[] = {3, 1};
    const CBspLeaf leaf(-7, -64, -0.1f, 3, 64, 128.25f, 1e-3f, faces, 3, brushes, 2);
    std::ostringstream out;
    CBspLeaf::Write(out, leaf);
    EXPECT_TRUE(out.str().starts_with("-7\n"));
    // After the box comes a blank line, then the face count, the faces each followed by a space,
    // then the brush count and the brushes the same way.
    EXPECT_TRUE(out.str().ends_with("\n\n3\n0 12 65535 \n2\n3 1 \n"));

    // back starts with one face and one brush, so Read must replace the old lists rather than add
    // to them.
    CBspLeaf back(1, 0, 0, 0, 1, 1, 1, faces, 1, brushes, 1);
    std::istringstream in(out.str());
    ASSERT_TRUE(CBspLeaf::Read(in, back));
    EXPECT_EQ(back.cluster, -7);
    EXPECT_EQ(back.min, leaf.min);
    EXPECT_EQ(back.max, leaf.max);
    ASSERT_EQ(back.faceCount, 3);
    EXPECT_EQ(back.faces[2], 65535);
    ASSERT_EQ(back.brushCount, 2);
    EXPECT_EQ(back.brushes[0], 3);
    EXPECT_EQ(back.brushes[1], 1);

    // Counts below 1 read empty lists; the record still reads through.
    std::istringstream none("2\n0 0 0 1 1 1\n\n0\n\n-1\n\n");
    ASSERT_TRUE(CBspLeaf::Read(none, back));
    EXPECT_EQ(back.cluster, 2);
    EXPECT_EQ(back.faces, nullptr);
    EXPECT_EQ(back.faceCount, 0);
    EXPECT_EQ(back.brushes, nullptr);
    EXPECT_EQ(back.brushCount, 0);
}

TEST(BspLeaf, BadListsFailCleanly)
{
    const struct {
        const char* text;
        const char* what;
    } cases[] = {
        {"0 0 0 0 1 1 1 3 1 2", "face list breaks off"},
        {"0 0 0 0 1 1 1 0 2 5", "brush list breaks off"},
        {"0 0 0 0 1 1 1 2000000000 1 2 3", "count far beyond the data"},
        {"0 0 0 0 1 1 1 1 1 5000000000 2", "brush count beyond 32 bits"},
        {"0 0 0 0 1 1", "box breaks off"},
    };
    for (const auto& c : cases) {
        CBspLeaf leaf;
        std::istringstream in(c.text);
        EXPECT_FALSE(CBspLeaf::Read(in, leaf)) << c.what;
        // Whatever was read, each list agrees with its count.
        EXPECT_EQ(leaf.faces == nullptr, leaf.faceCount == 0) << c.what;
        EXPECT_EQ(leaf.brushes == nullptr, leaf.brushCount == 0) << c.what;
    }
}
