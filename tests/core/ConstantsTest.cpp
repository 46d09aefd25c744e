/*
 * Pins the shared constants to exact values: float fields are compared by bit pattern through
 * FloatBits, vectors by equality, and CPathCost addition is checked against its unreachable rule.
 * Two functions defined in another translation unit let the test compare the values seen there
 * with the values seen here, including one copied during that unit's static initialisation.
 */
#include "core/Constants.h"

#include <gtest/gtest.h>

#include <limits>

#include "FloatBits.h"

// Defined in the other test unit; each returns that unit's view of the constant, so a per-unit
// copy that was initialised differently would show up here.
D3DXVECTOR3 OneFromOtherUnit();
D3DXVECTOR3 TwiceOneAtStartupFromOtherUnit();

namespace {

// One constant field and the bit pattern it must have; comparing bits rather than values separates
// -0 from 0 and catches a difference in the last place.
struct BitsCase {
    const char* name;
    float value;
    std::uint32_t bits;
};

TEST(Constants, FloatBitPatterns)
{
    const BitsCase cases[] = {
        {"min extreme x", g_vMinExtreme.x, 0xFDCCA14B},
        {"min extreme y", g_vMinExtreme.y, 0xFDCCA14B},
        {"min extreme z", g_vMinExtreme.z, 0xFDCCA14B},
        {"max extreme x", g_vMaxExtreme.x, 0x7DCCA14B},
        {"max extreme y", g_vMaxExtreme.y, 0x7DCCA14B},
        {"max extreme z", g_vMaxExtreme.z, 0x7DCCA14B},
        {"unreachable distance", g_costUnreachable.distance, 0x7F7FC99E},
        {"pale blue r", g_colPaleBlue.r, 0x3F008081},  // 0.50196081
        {"pale blue g", g_colPaleBlue.g, 0x3F008081},
        {"pale blue b", g_colPaleBlue.b, 0x3F800000},
        {"pale blue a", g_colPaleBlue.a, 0x3F800000},
        {"red r", g_colRed.r, 0x3F800000},
        {"red g", g_colRed.g, 0x00000000},
        {"red b", g_colRed.b, 0x00000000},
        {"red a", g_colRed.a, 0x3F800000},
        {"cos 45", g_fCos45, 0x3F3504F3},  // 0.70710677
        {"pi", kPi, 0x40490FDB},
        {"two pi", kTwoPi, 0x40C90FDB},
        {"half cell", g_fHalfCell, 0x42000000},  // 32
    };
    // Each mismatch is tagged with its case name, so one failing field does not hide the others.
    for (const BitsCase& c : cases)
        EXPECT_EQ(FloatBits(c.value), c.bits) << c.name;
}

// The extremes sit below the largest float, and the unreachable hop count must equal both the
// literal and kUnreachableHops, so a change on either side shows here.
TEST(Constants, ExtremesAreNotTheLargestFloat)
{
    EXPECT_LT(g_vMaxExtreme.x, std::numeric_limits<float>::max());
    EXPECT_LT(g_costUnreachable.distance, std::numeric_limits<float>::max());
    EXPECT_EQ(g_costUnreachable.hops, 268435455);
    EXPECT_EQ(g_costUnreachable.hops, kUnreachableHops);
}

TEST(Constants, Vectors)
{
    EXPECT_EQ(g_vZero, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(g_vZeroW1, D3DXVECTOR4(0, 0, 0, 1));
    EXPECT_EQ(g_vAxisX, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(g_vAxisY, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(g_vAxisZ, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(g_vOne, D3DXVECTOR3(1, 1, 1));
    // The four cell steps go +z, +x, -z, -x, each one cell of 64 units.
    EXPECT_EQ(g_vCellSteps[0], D3DXVECTOR3(0, 0, 64));
    EXPECT_EQ(g_vCellSteps[1], D3DXVECTOR3(64, 0, 0));
    EXPECT_EQ(g_vCellSteps[2], D3DXVECTOR3(0, 0, -64));
    EXPECT_EQ(g_vCellSteps[3], D3DXVECTOR3(-64, 0, 0));
    EXPECT_EQ(g_vCorridorX, D3DXVECTOR3(1280, 256, 32));
    EXPECT_EQ(g_vCorridorZ, D3DXVECTOR3(32, 256, 1280));
}

TEST(Constants, EveryUnitHoldsTheSameComputedValues)
{
    EXPECT_EQ(OneFromOtherUnit(), D3DXVECTOR3(1, 1, 1));
    // Read by a static initialiser of that unit: initialised after the axes.
    EXPECT_EQ(TwiceOneAtStartupFromOtherUnit(), D3DXVECTOR3(2, 2, 2));
}

// Hops and distances add, but when either operand has kUnreachableHops the sum becomes
// kUnreachableHops with distance 3.4e38f; a huge distance alone does not do that, so {1, 3.4e38} +
// {1, 0} gives 2 hops.
TEST(PathCost, AdditionAndUnreachable)
{
    struct Case {
        CPathCost a, b;
        INT hops;
        float distance;
    };
    const Case cases[] = {
        {{2, 128.0f}, {3, 192.0f}, 5, 320.0f},
        {{kUnreachableHops, 5.0f}, {1, 64.0f}, kUnreachableHops, 3.4e38f},
        {{1, 64.0f}, {kUnreachableHops, 0.0f}, kUnreachableHops, 3.4e38f},
        {{kUnreachableHops, 0.0f}, {kUnreachableHops, 0.0f}, kUnreachableHops, 3.4e38f},
        // Only the hop count marks unreachable.
        {{1, 3.4e38f}, {1, 0.0f}, 2, 3.4e38f},
        {{0, 0.0f}, {0, 0.0f}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const CPathCost sum = c.a + c.b;
        EXPECT_EQ(sum.hops, c.hops);
        // Distances compare by bits, so the unreachable result must be exactly 3.4e38f, not merely
        // close to it.
        EXPECT_EQ(FloatBits(sum.distance), FloatBits(c.distance));
    }
    // Assignment must overwrite both fields of an existing value.
    CPathCost copy = {7, 1.5f};
    const CPathCost source = {9, 2.5f};
    copy = source;
    EXPECT_EQ(copy.hops, 9);
    EXPECT_EQ(copy.distance, 2.5f);
}

}  // namespace
