// The player's grid walking and jumps on small mazes, at 64 frames a second.
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

using player_test::Cell;
using player_test::kDt;
using player_test::kStandY;
using player_test::PlayerRig;

namespace {

const std::vector<std::string> kLongCorridor = {
    "###########",
    "#.........#",
    "###########",
};

// A corridor with a branch towards +z at column 3.
const std::vector<std::string> kJunction = {
    "#######",
    "#.....#",
    "###.###",
    "###.###",
    "#######",
};

}  // namespace

TEST(PlayerMove, ResetFacesTheStartAndSnapsOntoItsWaypoint)
{
    PlayerRig rig(kLongCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    p.m_caught = 1;
    p.m_moveFactor = 2.0f;
    p.Reset(&rig.level, 3, 7);
    p.SnapToWaypoint(Cell(1, 1));
    EXPECT_EQ(p.m_lives, 3);
    EXPECT_EQ(p.m_shotCount, 7);
    EXPECT_EQ(p.m_caught, 0);
    EXPECT_EQ(p.m_moveFactor, 1.0f);
    EXPECT_EQ(p.m_moveDir, 1);  // the start's heading
    EXPECT_EQ(p.m_targetCellX, 64.0f);
    EXPECT_EQ(p.m_targetCellZ, 64.0f);
    EXPECT_EQ(p.m_open[1], 1);
    EXPECT_EQ(p.m_open[0] + p.m_open[2] + p.m_open[3], 0);
    EXPECT_FLOAT_EQ(p.m_targetYaw, kPi / 2.0f);
    EXPECT_EQ(p.m_chasePoint.x, 64.0f);
    EXPECT_EQ(p.m_chasePoint.z, 64.0f);

    // Off the waypoints: no target cell, every way closed.
    p.SnapToWaypoint(D3DXVECTOR3(80.0f, kStandY, 64.0f));
    EXPECT_FALSE(p.HasTargetCell());
    EXPECT_EQ(p.m_open[1], 0);
}

TEST(PlayerMove, HoldingADirectionWalksCellByCellStoppingExactlyOnEach)
{
    PlayerRig rig(kLongCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    std::vector<int> arrivals;
    for (int frame = 1; frame <= 3 * 32; ++frame) {
        rig.Frame(90.0f);
        ASSERT_LE(p.m_position.x, 64.0f * 4) << frame;
        if (p.m_moveDir == -1)
            arrivals.push_back(frame);
        EXPECT_EQ(p.m_position.z, 64.0f) << frame;
    }
    // 2 units a frame: 31 frames of walking, the 32nd lands on the cell.
    EXPECT_EQ(arrivals, (std::vector<int>{32, 64, 96}));
    EXPECT_EQ(p.m_position.x, 256.0f);
    EXPECT_EQ(p.m_state, kPlayerWalking);

    // Let go: the move started goes on to the next cell, then the player stands.
    rig.Frame(90.0f);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(p.m_position.x, 320.0f);
    rig.Frame(-1.0f);
    EXPECT_EQ(p.m_position.x, 320.0f);
    EXPECT_EQ(p.m_state, kPlayerIdle);
}

TEST(PlayerMove, ANewDirectionWhileStandingTurnsFirst)
{
    PlayerRig rig(kLongCorridor, 1, 1, 0.0f);  // facing the wall
    CPlayer& p = rig.player;
    // Frame 1 turns and starts the 0.075 s pause; the move starts in the frame the pause is over.
    int firstMove = 0;
    for (int frame = 1; frame <= 10 && !firstMove; ++frame) {
        rig.Frame(90.0f);
        if (p.m_position.x != 64.0f)
            firstMove = frame;
    }
    EXPECT_EQ(firstMove, 6);
    EXPECT_EQ(p.m_heading, 90.0f);

    // A direction that is closed turns the player and moves nothing.
    PlayerRig wall(kLongCorridor, 1, 1, 90.0f);
    wall.Frames(20, 180.0f);
    EXPECT_EQ(wall.player.m_position.x, 64.0f);
    EXPECT_EQ(wall.player.m_position.z, 64.0f);
    EXPECT_FLOAT_EQ(wall.player.m_targetYaw, kPi);
}

TEST(PlayerMove, OppositeDirectionReversesAtOnce)
{
    PlayerRig rig(kLongCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    rig.Frames(10, 90.0f);
    ASSERT_EQ(p.m_position.x, 84.0f);
    ASSERT_EQ(p.m_targetCellX, 128.0f);

    rig.Frame(270.0f);
    EXPECT_EQ(p.m_position.x, 82.0f);
    EXPECT_EQ(p.m_targetCellX, 64.0f);
    EXPECT_EQ(p.m_moveDir, 3);
    EXPECT_EQ(p.m_heading, 270.0f);
    rig.Frames(8, 270.0f);
    EXPECT_EQ(p.m_position.x, 66.0f);
    rig.Frame(270.0f);
    EXPECT_EQ(p.m_position.x, 64.0f);
    EXPECT_EQ(p.m_moveDir, -1);
}

TEST(PlayerMove, PerpendicularDirectionWaitsForTheCellThenTurnsWithoutPause)
{
    PlayerRig rig(kJunction, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    rig.Frames(32 + 10, 90.0f);  // on the way from column 2 to the junction
    ASSERT_EQ(p.m_position.x, 148.0f);

    // +z is asked for: the player goes on along x until the junction.
    for (int i = 0; i < 21; ++i) {
        rig.Frame(0.0f);
        EXPECT_EQ(p.m_position.z, 64.0f);
    }
    rig.Frame(0.0f);
    EXPECT_EQ(p.m_position.x, 192.0f);
    EXPECT_EQ(p.m_moveDir, -1);
    // The next frame already moves along +z.
    rig.Frame(0.0f);
    EXPECT_EQ(p.m_position.x, 192.0f);
    EXPECT_EQ(p.m_position.z, 66.0f);
    EXPECT_EQ(p.m_moveDir, 0);
}

TEST(PlayerMove, LongStepsStillEndExactlyOnTheCell)
{
    struct Case {
        float factor;
        float dt;
    };
    for (const Case c : {Case{3.0f, kDt}, Case{1.0f, 0.3f}, Case{1.0f, 0.5f}}) {
        PlayerRig rig(kLongCorridor, 1, 1, 90.0f);
        CPlayer& p = rig.player;
        p.m_moveFactor = c.factor;
        for (int i = 0; i < 100 && p.m_position.x < 128.0f; ++i) {
            rig.Frame(90.0f, c.dt);
            ASSERT_LE(p.m_position.x, 128.0f) << c.factor << ' ' << c.dt;
        }
        EXPECT_EQ(p.m_position.x, 128.0f) << c.factor << ' ' << c.dt;
        EXPECT_EQ(p.m_position.z, 64.0f);
    }
}

TEST(PlayerMove, ASlideFloorChangesTheWalkingSpeed)
{
    PlayerRig rig({"#########", "#..ssss.#", "#########"}, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    std::vector<float> steps;
    float last = p.m_position.x;
    for (int i = 0; i < 120 && p.m_position.x < 384.0f; ++i) {
        rig.Frame(90.0f);
        if (p.m_moveDir != -1)
            steps.push_back(p.m_position.x - last);
        last = p.m_position.x;
    }
    // 2 units a frame on the floor, 4 once standing on the slide.
    ASSERT_GT(steps.size(), 50u);
    EXPECT_EQ(steps.front(), 2.0f);
    EXPECT_EQ(steps[40], 2.0f);   // still on the plain floor of column 2
    EXPECT_EQ(steps[70], 4.0f);   // on the slide
    EXPECT_EQ(p.m_position.x, 384.0f);
}

TEST(PlayerMove, ABlockingEntityInTheNextCellStopsTheMove)
{
    PlayerRig rig({"#######", "#..o..#", "#######"}, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    rig.Frames(80, 90.0f);
    EXPECT_EQ(p.m_position.x, 128.0f);
    EXPECT_EQ(p.m_position.z, 64.0f);
    EXPECT_EQ(p.m_open[1], 1);  // the way stays open for a jump
}

TEST(PlayerMove, JumpsLandOnTheFarthestFreeCell)
{
    struct Case {
        const char* what;
        std::string row;
        int walkFrames;     // frames walked along +x before the jump
        float startYaw;
        float landX;
        float gravity;      // of the jump
        float landY;
        WORD state;         // animation state once in the air
    };
    const Case cases[] = {
        {"free corridor, mid-move", "#.........#", 10, 90, 256, 1, kStandY, kPlayerJumping},
        // A jump onto the target cell itself is a short hop that keeps walking.
        {"wall 64 beyond the target", "#..#......#", 10, 90, 128, 3, kStandY, kPlayerWalking},
        {"wall 128 beyond the target", "#...#.....#", 10, 90, 192, 2, kStandY, kPlayerJumping},
        {"standing, free", "#.........#", 0, 90, 192, 1, kStandY, kPlayerJumping},
        {"standing facing a wall", "#.........#", 0, 270, 64, 1, kStandY, kPlayerJumping},
        {"over a blocking entity", "#..o......#", 10, 90, 256, 1, kStandY, kPlayerJumping},
        {"over a hole", "#.. ......#", 10, 90, 256, 1, kStandY, kPlayerJumping},
        {"onto a lower floor", "#...______#", 10, 90, 256, 1, player_test::kLowFloor + kStandY, kPlayerJumping},
    };
    for (const Case& c : cases) {
        PlayerRig rig({"###########", c.row, "###########"}, 1, 1, c.startYaw);
        CPlayer& p = rig.player;
        rig.Frames(c.walkFrames, 90.0f);
        ASSERT_TRUE(p.StartJump()) << c.what;
        EXPECT_EQ(p.m_jumpGravity, c.gravity) << c.what;
        EXPECT_EQ(p.m_jumpOverEntity, c.row.find('o') != std::string::npos ? 1 : 0) << c.what;
        EXPECT_EQ(p.m_state, c.state) << c.what;
        EXPECT_FALSE(p.IsStanding());
        ASSERT_TRUE(rig.Settle()) << c.what;
        rig.Frames(60, -1.0f);
        EXPECT_EQ(p.m_position.x, c.landX) << c.what;
        EXPECT_EQ(p.m_position.z, 64.0f) << c.what;
        EXPECT_NEAR(p.m_position.y, c.landY, 0.5f) << c.what;
        EXPECT_EQ(p.m_targetCellX, c.landX) << c.what;
        EXPECT_EQ(p.m_caught, 0) << c.what;
    }
}

TEST(PlayerMove, NoJumpWhileRidingAppearingOrInTheAir)
{
    PlayerRig riding(kLongCorridor, 1, 1, 90.0f);
    riding.player.m_vehicle = 2;
    EXPECT_FALSE(riding.player.StartJump());
    EXPECT_TRUE(riding.player.IsStanding());

    PlayerRig appearing(kLongCorridor, 1, 1, 90.0f);
    appearing.player.StartAppearEffect();
    EXPECT_FALSE(appearing.player.StartJump());

    PlayerRig twice(kLongCorridor, 1, 1, 90.0f);
    ASSERT_TRUE(twice.player.StartJump());
    twice.Frame(-1.0f);
    EXPECT_FALSE(twice.player.StartJump());
}

TEST(PlayerMove, AJumpWithoutATargetCellStaysWhereItIs)
{
    // A start off the waypoints: the snap finds nothing.
    PlayerRig rig(kLongCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    p.SetPosition(100.0f, kStandY, 64.0f);
    p.SnapToWaypoint(p.m_position);
    ASSERT_FALSE(p.HasTargetCell());
    ASSERT_TRUE(p.StartJump());
    for (int i = 0; i < 200 && !p.IsStanding(); ++i) {
        p.Update(kDt);
        p.UpdateAirborne(kDt, &rig.game);
    }
    EXPECT_TRUE(p.IsStanding());
    EXPECT_EQ(p.m_position.x, 100.0f);
    EXPECT_EQ(p.m_position.z, 64.0f);
}

TEST(PlayerMove, LandingOnDangerCostsALifeUnlessLeavingTheLevel)
{
    for (const int sequence : {kSequenceNone, kSequenceLeave}) {
        PlayerRig rig({"###########", "#...~~~~~.#", "###########"}, 1, 1, 90.0f);
        CPlayer& p = rig.player;
        rig.game.m_playerSequence = sequence;
        rig.Frames(10, 90.0f);
        ASSERT_TRUE(p.StartJump());
        for (int i = 0; i < 200 && !p.IsStanding(); ++i)
            rig.Frame(-1.0f);
        const bool leaving = sequence == kSequenceLeave;
        EXPECT_EQ(p.m_caught, leaving ? 0 : 1) << sequence;
        EXPECT_EQ(p.m_lives, leaving ? 5 : 4) << sequence;
    }
}
