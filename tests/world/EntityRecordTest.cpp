/*
 * These tests cover the typed entity record. WriteTo writes a type code, the shared base data,
 * then that type's own fields. ReadFrom reads the code, builds the matching subclass and fills it;
 * on any refused record it leaves the pointer null and the stream failed. Records sit back to back
 * in one stream, so each read must stop exactly at the end of its record. kTypes holds one
 * constructed example per type, with the state it should be in right after reading.
 */
#include "core/Constants.h"
#include "world/BrushEntity.h"
#include "world/EntityTypes.h"
#include "world/ShooterBrush.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string Record(const CBrushEntity& entity)
{
    std::ostringstream out;
    CBrushEntity::WriteTo(out, entity);
    // Every write is checked with good(), so a record that fails to write fails the test that used
    // it.
    EXPECT_TRUE(out.good());
    return out.str();
}

std::unique_ptr<CBrushEntity> ReadOne(std::istream& in)
{
    // ReadFrom sets the pointer it is given. The unique_ptr then owns the result, which is null on
    // refusal.
    CBrushEntity* entity = nullptr;
    CBrushEntity::ReadFrom(in, entity);
    return std::unique_ptr<CBrushEntity>(entity);
}

struct TypeCase {
    WORD type;
    std::function<CBrushEntity*()> make;
    int stateAfterRead;
};

// stateAfterRead differs by type: some read back in the reset or built state, and others in a
// state of their own.
const TypeCase kTypes[] = {
    {kEntityPlain, [] { return new CBrushEntity; }, kEntityStateReset},
    {kEntityObstacle, [] { return new CObstacleBrush; }, kEntityStateBuilt},
    {kEntityTrapdoor, [] { return new CRotatingBrush(1.5f, 2.0f, 45.0f, D3DXVECTOR3(-1, 0, 1), 89.0f); }, 7},
    {kEntityFallingSlab, [] { return new CFallingBrush(0.8f, "bonus/danger.tga", D3DXVECTOR3(0, 1, 0)); },
     kEntityStateReset},
    {kEntitySlidingBlock, [] { return new CSlidingBrush(D3DXVECTOR3(128, 0, -64), 0.5f, 1.0f, 0.1f, 2); }, 10},
    {kEntitySlideFloor, [] { return new CSlideBrush(270.0f, 1.75f, 0.5f); }, kEntityStateBuilt},
    {kEntityShooter, [] { return new CShooterBrush(D3DXVECTOR3(0, 0, -96), 2.0f, 0.25f, 1.5f); }, 6},
    {kEntityLaser, [] { return new CEmitterBrush(90.0f, 200.0f, 48.0f, 1.0f, 0.5f, 3); }, 6},
    {kEntityTurret, [] { return new CSweepingShooterBrush(270.0f, 180.0f, -45.0f, 0.3f, 2.0f, 1); }, 6},
};

}  // namespace

// Every type writes, reads back into its own class in its starting state,
// and writes the same text again.
TEST(EntityRecordTest, EveryTypeRoundTrips)
{
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CBrushEntity> original(c.make());
        ASSERT_EQ(original->m_type, c.type);
        // Every example gets the same box and counts, so firstBrush 5 and brushCount 1 can be
        // checked for each type.
        original->Init(D3DXVECTOR3(64, -16, 128), D3DXVECTOR3(128, 48, 192), 3, 2, 5, 1);
        const std::string text = Record(*original);

        std::istringstream in(text);
        std::unique_ptr<CBrushEntity> copy = ReadOne(in);
        ASSERT_TRUE(copy);
        EXPECT_FALSE(in.fail());
        // Reaching eof after one record shows the reader also consumed the white space that
        // follows it.
        EXPECT_TRUE(in.eof()) << "white space after the record is skipped";
        EXPECT_EQ(copy->m_type, c.type);
        EXPECT_EQ(copy->m_state, c.stateAfterRead);
        EXPECT_EQ(copy->m_restBox.min, original->m_restBox.min);
        EXPECT_EQ(copy->m_restBox.max, original->m_restBox.max);
        EXPECT_EQ(copy->m_firstBrush, 5);
        EXPECT_EQ(copy->m_brushCount, 1);
        // Writing the copy must give identical text, so nothing is lost or printed differently in
        // the round trip.
        EXPECT_EQ(Record(*copy), text);
    }
}

TEST(EntityRecordTest, ReadSetsTheTypesData)
{
    // Four records are joined into one stream and read in order, so each read must end exactly
    // where the next record starts.
    std::istringstream in(Record(CRotatingBrush(1.5f, 2.0f, 45.0f, D3DXVECTOR3(-1, 0, 1), 89.0f)) +
                          Record(CEmitterBrush(90.0f, 200.0f, 48.0f, 1.0f, 0.5f, 3)) +
                          Record(CSweepingShooterBrush(90.0f, 180.0f, 0.0f, 0.3f, 2.0f, 4)) +
                          Record(CSlidingBrush(D3DXVECTOR3(128, 0, 0), 0.5f, 1.0f, 0.25f, 1)));
    auto trapdoor = ReadOne(in);
    auto laser = ReadOne(in);
    auto turret = ReadOne(in);
    auto block = ReadOne(in);
    ASSERT_TRUE(trapdoor && laser && turret && block);

    const auto& door = static_cast<const CRotatingBrush&>(*trapdoor);
    // The hinge given as (-1,0,1) reads back as g_vAxisY. The wait timer holds 2.0, the second
    // constructor value.
    EXPECT_EQ(door.m_axis, g_vAxisY);
    EXPECT_FLOAT_EQ(door.m_speed, 45.0f);
    EXPECT_FLOAT_EQ(door.m_waitTimer.remaining, 2.0f);

    const auto& beams = static_cast<const CEmitterBrush&>(*laser);
    EXPECT_FLOAT_EQ(beams.m_heading, 90.0f);
    EXPECT_FLOAT_EQ(beams.m_length, 200.0f);
    // The beam count of 3 becomes three child effects.
    EXPECT_EQ(beams.m_children.size(), 3u);

    const auto& sweeper = static_cast<const CSweepingShooterBrush&>(*turret);
    EXPECT_FLOAT_EQ(sweeper.m_turnRate, 1.0f) << "a zero turn rate becomes 1";
    EXPECT_EQ(sweeper.m_quarterTurns, 2);
    EXPECT_EQ(sweeper.m_shotsLeft, 4);
    EXPECT_FLOAT_EQ(sweeper.m_shotSpeed, 128.0f);
    EXPECT_NEAR(sweeper.m_direction.x, 1.0f, 1e-6f);

    EXPECT_EQ(block->GetSlidingKind(), 1);
    // The velocity is the move (128,0,0) divided by the move time 0.5, giving (256,0,0). The wait
    // timer holds 1.0, the third constructor value.
    EXPECT_EQ(static_cast<const CSlidingBrush&>(*block).m_velocity, D3DXVECTOR3(256, 0, 0));
    EXPECT_FLOAT_EQ(block->m_waitTimer.remaining, 1.0f);
}

// An obstacle carries no type data: the next record follows its base data.
TEST(EntityRecordTest, RecordsFollowEachOtherDirectly)
{
    // The first record is code 1, box (0,0,0)-(64,64,64) and counts 0 0 0 0, with no type data.
    // The next is code 7 with box (0,0,0)-(1,1,1), counts 1 2 3 4, then its own 90 1.5 2.
    std::istringstream in("1 0 0 0\n64 64 64\n0 0 0 0 7 0 0 0\n1 1 1\n1 2 3 4 90 1.5 2\n");
    auto obstacle = ReadOne(in);
    auto slide = ReadOne(in);
    ASSERT_TRUE(obstacle && slide);
    EXPECT_EQ(obstacle->m_type, kEntityObstacle);
    EXPECT_EQ(slide->m_brushCount, 4);
    EXPECT_FLOAT_EQ(static_cast<const CSlideBrush&>(*slide).m_speedFactor, 1.5f);
    EXPECT_TRUE(slide->BlocksPathLinks());
}

TEST(EntityRecordTest, RefusesWhatItCannotUse)
{
    // base holds the box minimum that follows the code, the maximum, and the four counts ending in
    // brush count 1. Each case puts a code in front and adds type data after it.
    const std::string base = " 0 0 0\n64 64 64\n0 0 0 1 ";
    // This name is one character longer than kMaxWarningNameLength.
    const std::string longName(kMaxWarningNameLength + 1, 'a');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"code 5 is no type", "5" + base},
        {"code 6 is no type", "6" + base},
        {"code 11", "11" + base},
        {"code beyond 16 bits", "65536" + base},
        {"negative code", "-1" + base},
        {"no code", "x" + base},
        {"negative brush count", "1 0 0 0\n64 64 64\n0 0 0 -1 "},
        {"hinge selector 2", "2" + base + "1 1 90 2 0 0\n89 "},
        {"no zero selector", "2" + base + "1 1 90 1 -1 1\n89 "},
        {"name of 256 characters", "3" + base + "1 0 0 0\n" + longName + " "},
        {"slab without a name", "3" + base + "1 0 0 0\n"},
        {"name with a NUL", "3" + base + "1 0 0 0\nab" + std::string(1, '\0') + "c "},
        {"33 beams", "9" + base + "64 0 0\n0 1 1 33 "},
        {"negative beam count", "9" + base + "64 0 0\n0 1 1 -1 "},
        {"negative burst count", "8" + base + "0 0 64\n-1 0.1 1\n"},
        {"burst count not an int", "8" + base + "0 0 64\n99999999999 0.1 1\n"},
        {"float overflow", "7" + base + "1e999 1 1 "},
        {"turret range beyond 1e7", "10" + base + "0 0 64\n1 0.1 1\n0 1e20 90 "},
        {"velocity whose length overflows", "8" + base + "3e38 3e38 0\n1 0.1 1\n"},
        {"record breaks off", "4" + base + "1 0 0\n1 1"},
    };
    // entity starts out pointing at a stack object, so the test can tell that ReadFrom set it to
    // null rather than leaving it alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        CBrushEntity before;
        CBrushEntity* entity = &before;
        CBrushEntity::ReadFrom(in, entity);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(entity, nullptr);
    }
}

TEST(EntityRecordTest, WarningNames)
{
    // The longest name reads; an empty one is written as a word of its own.
    const std::string longest(kMaxWarningNameLength, 'w');
    // The unnamed slab's record is followed by an obstacle, so reading that obstacle correctly
    // shows the empty-name word was consumed and no more.
    std::istringstream in(Record(CFallingBrush(1.0f, longest.c_str(), g_vZero)) +
                          Record(CFallingBrush(1.0f, nullptr, g_vZero)) + Record(CObstacleBrush()));
    auto named = ReadOne(in);
    auto unnamed = ReadOne(in);
    auto next = ReadOne(in);
    ASSERT_TRUE(named && unnamed && next);
    EXPECT_EQ(static_cast<const CFallingBrush&>(*named).m_warningName, longest);
    EXPECT_EQ(static_cast<const CFallingBrush&>(*unnamed).m_warningName, "");
    EXPECT_EQ(static_cast<const CFallingBrush&>(*unnamed).m_warningTextureId, 0u);
    EXPECT_EQ(next->m_type, kEntityObstacle);

    // A name with a blank would split into two words: it is not written.
    std::ostringstream out;
    // A name containing a blank is refused while writing, and the stream is left failed.
    CBrushEntity::WriteTo(out, CFallingBrush(1.0f, "two words", g_vZero));
    EXPECT_TRUE(out.fail());
}
