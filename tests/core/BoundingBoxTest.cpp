/*
 * Checks CBoundingBox from end to end. It covers building a box from corners or from a centre
 * form, the centre and the two radii derived from that, and moving, scaling, squaring and
 * transforming the box. It also covers the containment and overlap tests with their strict and
 * inclusive edges, the probe points, copying, and the text stream form. Each test builds boxes
 * directly and compares fields. The character fields (probeHeight, gravity, fallOffset, fallTime)
 * are checked to see which operations keep them and which reset them.
 */
#include "core/BoundingBox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/Constants.h"
#include "support/VectorTestSupport.h"

namespace {

// Worked: the corners arrive reversed and are sorted into min (0,0,0) and max (64,10,128), with
// the centre halfway. innerRadius is half the smaller horizontal extent, 64 / 2 = 32. outerRadius
// is sqrt(32² + 64²) = 71.554. Gravity is 800 times the last argument: 0.5 gives 400, and
// elsewhere 2.0 gives 1600 and 3.0 gives 2400.
TEST(BoundingBox, ConstructionSortsCornersAndDerivesRadii)
{
    const CBoundingBox box(D3DXVECTOR3(64, 10, 128), D3DXVECTOR3(0, 0, 0), 0.5f);
    EXPECT_EQ(box.min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.max, D3DXVECTOR3(64, 10, 128));
    EXPECT_EQ(box.centre, D3DXVECTOR3(32, 5, 64));
    EXPECT_EQ(box.innerRadius, 32.0f);
    EXPECT_NEAR(box.outerRadius, 71.55418f, 1e-4f);
    EXPECT_EQ(box.probeHeight, 0.2f);
    EXPECT_EQ(box.gravity, 400.0f);
    EXPECT_EQ(box.fallOffset, 0.0f);
    EXPECT_EQ(box.fallTime, 0.0f);

    const CBoundingBox none;
    EXPECT_EQ(none.min, g_vZero);
    EXPECT_EQ(none.max, g_vZero);
    EXPECT_EQ(none.gravity, 800.0f);

    // Centre form: no sorting of the y bounds.
    const CBoundingBox cyl(D3DXVECTOR3(100, 0, -50), 16, 40, 0, 1.0f);
    EXPECT_EQ(cyl.min, D3DXVECTOR3(84, 40, -66));
    EXPECT_EQ(cyl.max, D3DXVECTOR3(116, 0, -34));
    EXPECT_EQ(cyl.centre, D3DXVECTOR3(100, 20, -50));
    EXPECT_EQ(cyl.innerRadius, 16.0f);
}

// The y extent is 1 in every row and never wins; only the smaller of the x and z extents counts,
// in either order.
TEST(BoundingBox, InnerRadiusTakesTheSmallerHalfExtent)
{
    EXPECT_EQ(CBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(128, 1, 64)).innerRadius, 32.0f);
    EXPECT_EQ(CBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(64, 1, 128)).innerRadius, 32.0f);
    EXPECT_EQ(CBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(64, 1, 64)).innerRadius, 32.0f);
}

TEST(BoundingBox, MakeSquareScaleMove)
{
    CBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(64, 10, 128));
    // The longer horizontal extent shrinks to the shorter one about the centre: z 0..128 becomes
    // 32..96 around 64, while x keeps 0..64.
    box.MakeSquare();
    EXPECT_EQ(box.min, D3DXVECTOR3(0, 0, 32));
    EXPECT_EQ(box.max, D3DXVECTOR3(64, 10, 96));
    EXPECT_EQ(box.centre, D3DXVECTOR3(32, 5, 64));

    box.Translate(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(box.min, D3DXVECTOR3(1, 2, 35));
    EXPECT_EQ(box.centre, D3DXVECTOR3(33, 7, 67));
    // MoveTo keeps the size and re-centres, so min becomes minus the half extents (32, 5, 32)
    // after squaring.
    box.MoveTo(g_vZero);
    EXPECT_EQ(box.centre, g_vZero);
    EXPECT_EQ(box.min, D3DXVECTOR3(-32, -5, -32));
    // The argument is a reference into the box itself, so the new centre must be taken before any
    // field changes; the centre stays at zero.
    box.MoveTo(box.centre);  // own centre as the argument
    EXPECT_EQ(box.centre, g_vZero);

    // Scaling works about the centre: half extents 32 become 64 in x and 16 in z, and innerRadius
    // follows the new smaller half extent, 16.
    box.Scale(D3DXVECTOR3(2, 1, 0.5f));
    EXPECT_EQ(box.min, D3DXVECTOR3(-64, -5, -16));
    EXPECT_EQ(box.max, D3DXVECTOR3(64, 5, 16));
    EXPECT_EQ(box.innerRadius, 16.0f);

    // A negative factor is not re-sorted: nothing is contained on that axis.
    box.Scale(D3DXVECTOR3(-1, 1, 1));
    EXPECT_EQ(box.min.x, 64.0f);
    EXPECT_EQ(box.max.x, -64.0f);
    EXPECT_FALSE(box.ContainsPoint(g_vZero));
    EXPECT_FALSE(box.ContainsPoint(D3DXVECTOR3(64, 0, 0)));
    // Copying sorts again.
    const CBoundingBox copy(box);
    EXPECT_EQ(copy.min.x, -64.0f);
    EXPECT_TRUE(copy.ContainsPoint(g_vZero));
}

TEST(BoundingBox, TransformOnlyMovesTheBox)
{
    CBoundingBox box(D3DXVECTOR3(90, 0, -10), D3DXVECTOR3(110, 4, 10));
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, kPi / 2);  // +X turns to -Z
    // Only the centre goes through the matrix: (100, 2, 0) turned about Y lands at (0, 2, -100).
    // The extents 20 x 4 x 20 stay axis-aligned around it.
    box.Transform(rotation);
    ExpectNear(box.centre, D3DXVECTOR3(0, 2, -100), 1e-4f);
    ExpectNear(box.min, D3DXVECTOR3(-10, 0, -110), 1e-4f);
    ExpectNear(box.max, D3DXVECTOR3(10, 4, -90), 1e-4f);
    EXPECT_EQ(box.innerRadius, 10.0f);  // radii unchanged
}

TEST(BoundingBox, CopiesKeepTheCharacterState)
{
    CBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 20, 30), 2.0f);
    box.probeHeight = 0.35f;
    box.fallOffset = -12.5f;
    box.fallTime = 0.75f;
    // Three default boxes plus repeated push_back and insert at the front force reallocation.
    // Every element goes through the copy or move paths, and then plain assignment is checked too.
    std::vector<CBoundingBox> boxes(3);
    for (int round = 0; round < 4; ++round) {
        boxes.push_back(box);
        boxes.insert(boxes.begin(), boxes.back());  // forces copies and moves of the elements
    }
    CBoundingBox assigned;
    assigned = boxes.front();
    for (const CBoundingBox* b : {&boxes.front(), &boxes.back(), &assigned}) {
        EXPECT_EQ(b->min, box.min);
        EXPECT_EQ(b->max, box.max);
        EXPECT_EQ(b->centre, box.centre);
        EXPECT_EQ(b->probeHeight, 0.35f);
        EXPECT_EQ(b->gravity, 1600.0f);
        EXPECT_EQ(b->fallOffset, -12.5f);
        EXPECT_EQ(b->fallTime, 0.75f);
    }
}

TEST(BoundingBox, ContainmentBoundaries)
{
    // A default box is a single point at the origin with both radii 0. The point test includes its
    // bounds, so the origin is inside it.
    const CBoundingBox point;
    EXPECT_TRUE(point.ContainsPoint(g_vZero));
    EXPECT_FALSE(point.ContainsInner(g_vZero, 0.0f));  // 0 < 0 fails
    EXPECT_FALSE(point.Contains(g_vZero, 0.0f));
    EXPECT_TRUE(point.IsWithin(g_vZero, 0.0f));       // <= on both radii

    const CBoundingBox box(D3DXVECTOR3(-10, 0, -10), D3DXVECTOR3(10, 20, 10));
    struct Case {
        D3DXVECTOR3 p;
        float r;
        bool point, inner, outer, within;
    };
    // The box has inner radius 10 and outer radius sqrt(10² + 10²) = 14.14. The rows show
    // ContainsInner needing horizontal distance < innerRadius + r (10 < 10 + 0 fails, 10 < 19.99
    // passes) and ContainsOuter needing distance < outerRadius + r. They show IsWithin needing
    // distance <= r. None of the tests grow the y range by r: 0.001 above or below fails even with
    // r 100.
    const Case cases[] = {
        {{10, 20, 10}, 0, true, false, false, false},     // corner: on the box, outside both cylinders
        {{10, 0, 0}, 0, true, false, true, false},        // on a face: inner is strict
        {{10, 0, 0}, 10, true, true, true, true},         // IsWithin is not strict
        {{10, 0, 0}, 9.99f, true, true, true, false},     // IsWithin also needs r
        {{14, 10, 0}, 0, false, false, true, false},      // inside the outer circle (radius 14.14)
        {{0, 20.001f, 0}, 100, false, false, false, false},  // above
        {{0, -0.001f, 0}, 100, false, false, false, false},  // below
        {{3, 0, 4}, 5, true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.ContainsPoint(c.p), c.point) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(box.ContainsInner(c.p, c.r), c.inner) << c.p.x << "," << c.p.y << "," << c.p.z;
        // Contains and ContainsInner give the same answer in every row.
        EXPECT_EQ(box.Contains(c.p, c.r), c.inner);
        EXPECT_EQ(box.ContainsOuter(c.p, c.r), c.outer) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(box.IsWithin(c.p, c.r), c.within) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
}

TEST(BoundingBox, OverlapsAndCylinders)
{
    const CBoundingBox a(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10));
    const CBoundingBox face(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(20, 10, 10));
    const CBoundingBox apart(D3DXVECTOR3(10.01f, 0, 0), D3DXVECTOR3(20, 10, 10));
    // Box overlap includes touching faces: sharing x = 10 counts, a gap of 0.01 does not. The
    // corner-pair form behaves the same in y: touching at 10 counts, 10.5 does not.
    EXPECT_TRUE(a.Overlaps(face));
    EXPECT_TRUE(face.Overlaps(a));
    EXPECT_FALSE(a.Overlaps(apart));
    EXPECT_TRUE(a.Overlaps(D3DXVECTOR3(5, 10, 5), D3DXVECTOR3(6, 30, 6)));
    EXPECT_FALSE(a.Overlaps(D3DXVECTOR3(5, 10.5f, 5), D3DXVECTOR3(6, 30, 6)));

    // Inner radii 5 + 5: centres 10 apart do not overlap (strict), 9.9 apart do.
    EXPECT_FALSE(a.CylindersOverlap(face, 1.0f));
    // near's centre (14.9, 15, 5) lies 9.9 away horizontally, and its y range 10..20 only touches
    // a's top. With k = 1 that overlaps; k = 0.5 shrinks the reach below 9.9.
    const CBoundingBox near(D3DXVECTOR3(9.9f, 10, 0), D3DXVECTOR3(19.9f, 20, 10));
    EXPECT_TRUE(a.CylindersOverlap(near, 1.0f));
    EXPECT_FALSE(a.CylindersOverlap(near, 0.5f));
    EXPECT_FALSE(a.CylindersOverlap(a, 0.0f));  // k = 0 never overlaps
    const CBoundingBox above(D3DXVECTOR3(0, 10.5f, 0), D3DXVECTOR3(10, 20, 10));
    EXPECT_FALSE(a.CylindersOverlap(above, 1.0f));
}

TEST(BoundingBox, ProbePoints)
{
    // The box is 50 high with default probeHeight 0.2, so both probes sit at the x/z centre 10
    // units inside the ends. The upper one is at 60 - 10 = 50 and the lower at 10 + 10 = 20. At
    // 0.5 both meet in the middle, 35.
    CBoundingBox box(D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(20, 60, 40));
    EXPECT_EQ(box.GetUpperProbePoint(), D3DXVECTOR3(10, 50, 20));
    EXPECT_EQ(box.GetLowerProbePoint(), D3DXVECTOR3(10, 20, 20));
    box.probeHeight = 0.5f;
    EXPECT_EQ(box.GetUpperProbePoint(), D3DXVECTOR3(10, 35, 20));
    EXPECT_EQ(box.GetLowerProbePoint(), D3DXVECTOR3(10, 35, 20));
}

TEST(BoundingBox, TextForm)
{
    const CBoundingBox written(D3DXVECTOR3(-1, 0.5f, 0.1f), D3DXVECTOR3(64, 2, 3));
    std::stringstream ss;
    ss << written << D3DXVECTOR3(7, 8, 9);
    // Each corner is written on its own line. 0.1f is written with enough digits to read back as
    // the same float, while 0.5 and 64 stay short.
    EXPECT_EQ(ss.str(), "-1 0.5 0.10000000149011611938\n 64 2 3\n\n7 8 9\n");

    CBoundingBox read(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 3.0f);
    read.probeHeight = 0.35f;
    read.fallOffset = 5;
    read.fallTime = 6;
    D3DXVECTOR3 next;
    // Reading six numbers replaces the corners and rederives centre and radii. It resets
    // probeHeight to 0.2 and the fall fields to 0, and leaves gravity alone.
    ss >> read >> next;
    ASSERT_FALSE(ss.fail());
    EXPECT_EQ(read.min, written.min);
    EXPECT_EQ(read.max, written.max);
    EXPECT_EQ(read.centre, written.centre);
    EXPECT_EQ(read.innerRadius, written.innerRadius);
    EXPECT_EQ(read.probeHeight, 0.2f);
    EXPECT_EQ(read.fallOffset, 0.0f);
    EXPECT_EQ(read.fallTime, 0.0f);
    EXPECT_EQ(read.gravity, 2400.0f);  // kept
    EXPECT_EQ(next, D3DXVECTOR3(7, 8, 9));

    // Corners are taken as read, not sorted.
    std::istringstream reversed("5 5 5 0 0 0");
    reversed >> read;
    EXPECT_EQ(read.min, D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(read.max, D3DXVECTOR3(0, 0, 0));

    // A record that breaks off leaves the box as it was.
    std::istringstream broken("1 2 3 4 5");
    CBoundingBox untouched(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    untouched.fallTime = 9;
    // Only five numbers: the stream fails and every field, including fallTime, keeps its old
    // value.
    broken >> untouched;
    EXPECT_TRUE(broken.fail());
    EXPECT_EQ(untouched.max, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(untouched.fallTime, 9.0f);
}

}  // namespace
