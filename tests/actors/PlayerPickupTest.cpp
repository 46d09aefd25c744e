// The items the player takes, by type code: score, sound, effect; and the
// projectiles that hit it.
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using player_test::Cell;
using player_test::kDt;
using player_test::PlayerRig;

namespace {

// Row 1 is a corridor from column 1 to column 5, and the lone floor cell at column 3, row 2 gives
// the teleporter a destination: Cell(3, 2, 12) is (192, 12, 128).
const std::vector<std::string> kPickupMaze = {
    "#######",
    "#.....#",
    "###.###",
    "#######",
};

// Each item is made through the level at the given point and then retyped with its value and
// target. The billboard is the same in every call, so cases differ only by type, value and target.
CItem* PlaceItem(CLevel& level, DWORD type, const D3DXVECTOR3& at, float value = 0.0f,
                 const D3DXVECTOR3& target = D3DXVECTOR3(0, 0, 0))
{
    CItem* item = level.CreateItem(at, type);
    item->SetType(type, at, target, value, 1);
    item->SetBillboard(16.0f, D3DXCOLOR(1, 1, 1, 1), 0);
    return item;
}

// The one sound slot requested, -1 for none, -2 for several.
int RequestedSound(const CGameState& game)
{
    // The first set slot is kept, and any later set slot turns the result into -2, which then
    // stays. For example, requests in slots 4 and 7 give 4, then -2.
    int slot = -1;
    for (int i = 0; i < kSoundRequestCount; ++i) {
        if (game.m_soundRequests[i])
            slot = slot == -1 ? i : -2;
    }
    return slot;
}

}  // namespace

// Each case builds a fresh rig, so no pickup sees the effects of another. The rig starts with 5
// lives and 2 shots, so the extra life expects 6, a star 3, and stars of value 3.7 expect 5, which
// is 3 more shots.
TEST(PlayerPickup, EachTypeActsByItsCode)
{
    // `score` is the gain over the starting 50, `sound` is what RequestedSound should return,
    // `before` changes the rig before the item is placed, and `check` holds the expectations
    // specific to the case.
    struct Case {
        const char* what;
        DWORD type;
        float value;
        D3DXVECTOR3 target;
        std::function<void(PlayerRig&)> before;
        int score;
        int sound;
        bool taken;
        std::function<void(const PlayerRig&)> check;
    };
    const auto none = [](PlayerRig&) {};
    // Riding sets a vehicle, a factor of 2 and running speed and protection timers. The riding
    // cases then expect these to survive the pickup untouched, with no sound requested.
    const auto riding = [](PlayerRig& r) {
        r.player.m_vehicle = 3;
        r.player.m_moveFactor = 2.0f;
        r.game.SetTimer(5.0f, kTimerSpeed);
        r.game.SetTimer(8.0f, kTimerProtection);
    };
    const D3DXVECTOR3 o(0, 0, 0);
    const Case cases[] = {
        {"pellet", kItemPellet, 0, o, none, 1, kSoundPellet, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.level.m_pelletsLeft, 2); }},
        {"bomb 0", kItemBomb, 0, o, none, 2, kSoundBomb, true,
         [](const PlayerRig& r) {
             // The bomb value adds to an 8-second power-mode timer: 0 gives 8, 1 gives 9, and 2
             // gives 10, and value 2 also swaps the bomb sound for the firework.
             EXPECT_EQ(r.game.m_powerMode, kPowerBomb);
             EXPECT_EQ(r.game.m_timers[kTimerPowerMode].remaining, 8.0f);
         }},
        {"bomb 1", kItemBomb, 1, o, none, 2, kSoundBomb, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.game.m_timers[kTimerPowerMode].remaining, 9.0f); }},
        {"bomb 2", kItemBomb, 2, o, none, 2, kSoundFirework, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.game.m_timers[kTimerPowerMode].remaining, 10.0f); }},
        {"bomb after a bomb", kItemBomb, 0, o,
         [](PlayerRig& r) {
             // With a bomb mode already running and 4 seconds left, the new bomb is expected to
             // set the mode back to kPowerBomb but keep the 4 seconds and play the boing sound.
             r.game.SetPowerMode(kPowerBomb2);
             r.game.m_timers[kTimerPowerMode].remaining = 4.0f;
         },
         2, kSoundBoing, true,
         [](const PlayerRig& r) {
             EXPECT_EQ(r.game.m_powerMode, kPowerBomb);
             EXPECT_EQ(r.game.m_timers[kTimerPowerMode].remaining, 4.0f);
         }},
        {"freeze", kItemFreeze, 0, o, none, 1, kSoundBoing, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.game.m_powerMode, kPowerFreeze); }},
        {"freeze after a bomb", kItemFreeze, 0, o, [](PlayerRig& r) { r.game.SetPowerMode(kPowerBomb0); }, 1,
         kSoundBoing, true, [](const PlayerRig& r) { EXPECT_EQ(r.game.m_powerMode, kPowerBomb); }},
        {"dentures", kItemDentures, 0, o, none, 1, kSoundCrunch, true,
         [](const PlayerRig& r) {
             EXPECT_EQ(r.game.m_powerMode, kPowerFlee);
             EXPECT_EQ(r.game.m_timers[kTimerPowerMode].remaining, 10.0f);
         }},
        {"speed shoes", kItemSpeed, 1.5f, o, none, 1, kSoundSpeed, true,
         [](const PlayerRig& r) {
             // The shoes' factor comes from the item value, the speed timer gets 15 seconds, and
             // the flame effect starts.
             EXPECT_EQ(r.player.m_moveFactor, 1.5f);
             EXPECT_EQ(r.game.m_timers[kTimerSpeed].remaining, 15.0f);
             EXPECT_TRUE(r.player.IsEffectRunning(kFlameSlot));
         }},
        {"speed shoes while riding", kItemSpeed, 1.5f, o, riding, 1, -1, true,
         [](const PlayerRig& r) {
             EXPECT_EQ(r.player.m_moveFactor, 2.0f);
             EXPECT_EQ(r.game.m_timers[kTimerSpeed].remaining, 5.0f);
         }},
        {"teleporter", kItemTeleporter, 0, Cell(3, 2, 12), none, 0, kSoundTeleport, false,
         [](const PlayerRig& r) {
             // The teleporter is not taken. Instead the player's sequence heads for the item's
             // target, whose x and z become the target cell: 64 * 3 = 192 and 64 * 2 = 128.
             EXPECT_EQ(r.game.m_playerSequence, kSequenceTeleport);
             EXPECT_EQ(r.game.m_sequencePoint, Cell(3, 2, 12));
             EXPECT_EQ(r.player.m_targetCellX, 192.0f);
             EXPECT_EQ(r.player.m_targetCellZ, 128.0f);
             EXPECT_EQ(r.player.m_showInfo, 1);
         }},
        {"teleporter while teleporting", kItemTeleporter, 0, Cell(3, 2, 12),
         [](PlayerRig& r) { r.game.m_playerSequence = kSequenceTeleport; }, 0, -1, false,
         [](const PlayerRig& r) { EXPECT_EQ(r.player.m_showInfo, 0); }},
        {"exit", kItemExit, 0, o, [](PlayerRig& r) { r.level.m_pelletsLeft = 0; }, 0, kSoundTeleport, false,
         [](const PlayerRig& r) {
             // With no pellets left, the exit ends the level and starts the leave sequence. The
             // next case shows that 3 pellets left block it with no sound.
             EXPECT_EQ(r.game.m_state, kStateLevelDone);
             EXPECT_EQ(r.game.m_playerSequence, kSequenceLeave);
             EXPECT_EQ(r.player.m_showInfo, 1);
         }},
        {"exit with pellets left", kItemExit, 0, o, none, 0, -1, false,
         [](const PlayerRig& r) { EXPECT_EQ(r.game.m_state, kStatePlaying); }},
        {"exit outside play", kItemExit, 0, o,
         [](PlayerRig& r) {
             // Outside kStatePlaying the exit does nothing, even with no pellets left.
             r.level.m_pelletsLeft = 0;
             r.game.m_state = kStateLifeLost;
         },
         0, -1, false, [](const PlayerRig& r) { EXPECT_EQ(r.game.m_playerSequence, kSequenceNone); }},
        {"extra life", kItemLife, 0, o, none, 0, kSoundLife, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.player.m_lives, 6); }},
        {"star", kItemStar, 0, o, none, 0, kSoundStars, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.player.m_shotCount, 3); }},
        {"stars", kItemStars, 3.7f, o, none, 0, kSoundStars, true,
         [](const PlayerRig& r) { EXPECT_EQ(r.player.m_shotCount, 5); }},
        {"shield", kItemShield, 6, o, none, 2, kSoundSpeed, true,
         [](const PlayerRig& r) {
             EXPECT_EQ(r.player.m_protected, 1);
             EXPECT_EQ(r.game.m_timers[kTimerProtection].remaining, 6.0f);
             EXPECT_TRUE(r.player.IsEffectRunning(kShieldSlot));
         }},
        {"shield while riding", kItemShield, 6, o, riding, 2, -1, true,
         [](const PlayerRig& r) {
             EXPECT_EQ(r.game.m_timers[kTimerProtection].remaining, 8.0f);
             EXPECT_FALSE(r.player.IsEffectRunning(kShieldSlot));
         }},
        {"cart", kItemCart, 0, D3DXVECTOR3(2.5f, 10, 1), none, 10, kSoundSpeed, true,
         [](const PlayerRig& r) {
             // The cart's target gives a factor of 2.5 from x and 10 seconds of protection from y,
             // and z = 1 turns the vehicle flame on. Model slots 0 and 2 are expected to swap, so
             // the cart model is shown in slot 0.
             EXPECT_EQ(r.player.m_vehicle, 2);
             EXPECT_EQ(r.player.m_moveFactor, 2.5f);
             EXPECT_EQ(r.player.m_vehicleFlame, 1);
             EXPECT_EQ(r.player.m_protected, 1);
             EXPECT_EQ(r.game.m_timers[kTimerSpeed].remaining, 7.0f);
             EXPECT_EQ(r.game.m_timers[kTimerProtection].remaining, 10.0f);
             EXPECT_EQ(r.player.m_models[0], r.models[2].get());
             EXPECT_EQ(r.player.m_models[2], r.models[0].get());
         }},
        {"ufo without flame", kItemUfo, 0, D3DXVECTOR3(1.5f, 8, 0.5f), none, 10, kSoundSpeed, true,
         [](const PlayerRig& r) {
             // With z = 0.5, where the cart used 1, the flame flag stays 0.
             EXPECT_EQ(r.player.m_vehicle, 4);
             EXPECT_EQ(r.player.m_vehicleFlame, 0);
         }},
        {"apple", kItemApple, 100, o, none, 0, kSoundPoints, true,
         [](const PlayerRig& r) {
             // Apple points go to the score still to count, not to m_score, and pellets stay at 3.
             // In the bonus-level points case that follows, the pickup also lowers pellets from 3
             // to 2.
             EXPECT_EQ(r.game.m_scoreToCount, 100.0f);
             EXPECT_EQ(r.player.m_lastBonusPoints, 100);
             EXPECT_EQ(r.level.m_pelletsLeft, 3);
         }},
        {"points on a bonus level", kItemPoints, 300, o, [](PlayerRig& r) { r.game.m_bonusLevel = 1; }, 0,
         kSoundPoints, true, [](const PlayerRig& r) { EXPECT_EQ(r.level.m_pelletsLeft, 2); }},
        {"key", kItemKey, 0, o, none, 0, -1, true, [](const PlayerRig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRig rig(kPickupMaze, 1, 1, 90.0f, 5, 2);
        // 3 pellets let the pellet cases show a drop, and make the exit cases zero the count in
        // `before` to open the exit.
        rig.level.m_pelletsLeft = 3;
        rig.player.m_score = 50;
        c.before(rig);
        // The item is placed on the start cell, where the player already stands, so one
        // HandlePickups call is enough to touch it.
        CItem* item = PlaceItem(rig.level, c.type, Cell(1, 1), c.value, c.target);
        rig.player.HandlePickups(kDt, &rig.game);
        EXPECT_EQ(rig.player.m_score - 50, c.score) << c.what;
        EXPECT_EQ(RequestedSound(rig.game), c.sound) << c.what;
        EXPECT_EQ(item->IsTaken(), c.taken) << c.what;
        c.check(rig);
    }
}

// Both items share the player's cell. The first call takes only the star, and the second takes the
// life, so lives go from 5 to 6.
TEST(PlayerPickup, OnlyTheFirstTouchedItemIsTakenEachFrame)
{
    PlayerRig rig(kPickupMaze, 1, 1, 90.0f);
    CItem* first = PlaceItem(rig.level, kItemStar, Cell(1, 1));
    CItem* second = PlaceItem(rig.level, kItemLife, Cell(1, 1));
    rig.player.HandlePickups(kDt, &rig.game);
    EXPECT_TRUE(first->IsTaken());
    EXPECT_FALSE(second->IsTaken());
    EXPECT_EQ(rig.player.m_lastItemType, kItemStar);
    rig.player.HandlePickups(kDt, &rig.game);
    EXPECT_TRUE(second->IsTaken());
    EXPECT_EQ(rig.player.m_lives, 6);
}

// On the first level the pellet sets the info display, the last item type and an info index one
// below the sprite index. After 3 levels all three stay at their "none" values.
TEST(PlayerPickup, PelletsAreNamedOnTheFirstLevelOnly)
{
    for (const int played : {0, 3}) {
        PlayerRig rig(kPickupMaze, 1, 1, 90.0f);
        rig.game.m_levelsPlayed = played;
        CItem* pellet = PlaceItem(rig.level, kItemPellet, Cell(1, 1));
        rig.player.HandlePickups(kDt, &rig.game);
        EXPECT_EQ(rig.player.m_showInfo, played == 0 ? 1 : 0);
        EXPECT_EQ(rig.player.m_lastItemType, played == 0 ? kItemPellet : DWORD(-1));
        EXPECT_EQ(rig.player.m_infoIndex, played == 0 ? pellet->GetSpriteIndex() - 1 : -1);
    }
}

// The exit must not be taken while the player is in the air, nor on the frame it lands, but only
// on the next standing frame. That frame also raises the played-level count from 0 to 1.
TEST(PlayerPickup, TheExitWaitsForAStandingPlayer)
{
    PlayerRig rig(kPickupMaze, 1, 1, 270.0f);  // facing the wall: the jump goes straight up
    rig.level.m_pelletsLeft = 0;
    CItem* exit = PlaceItem(rig.level, kItemExit, Cell(1, 1));
    ASSERT_TRUE(rig.player.StartJump());
    rig.Frame(-1.0f);
    EXPECT_EQ(rig.game.m_state, kStatePlaying);
    EXPECT_FALSE(exit->IsTaken());
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.game.m_state, kStatePlaying);  // the landing frame took nothing
    rig.Frame(-1.0f);
    EXPECT_EQ(rig.game.m_state, kStateLevelDone);
    EXPECT_EQ(rig.game.m_levelsPlayed, 1);
}

// `caught` and `sequence` are preset on the player and game. A life is lost only in the plain hit
// case. While leaving, or with 0 lives, the shot is still taken but lives and the caught flag stay
// as they were.
TEST(PlayerPickup, ProjectilesTakeALife)
{
    struct Case {
        const char* what;
        BYTE caught;
        int sequence;
        BYTE lives;
        BYTE livesAfter;
        bool taken;
    };
    const Case cases[] = {
        {"hit", 0, kSequenceNone, 3, 2, true},
        {"already caught", 1, kSequenceNone, 3, 3, false},
        {"leaving the level", 0, kSequenceLeave, 3, 3, true},
        {"no lives left", 0, kSequenceNone, 0, 0, true},
    };
    for (const Case& c : cases) {
        PlayerRig rig(kPickupMaze, 1, 1, 90.0f, c.lives);
        rig.player.m_caught = c.caught;
        rig.game.m_playerSequence = c.sequence;
        // The shot is built directly and pushed onto the level's projectile list, not made through
        // CreateItem as pickups are.
        CItem* shot = new CItem(kItemShot, 1);
        shot->MoveTo(Cell(1, 1));
        shot->SetBillboard(16.0f, D3DXCOLOR(1, 1, 1, 1), 0);
        rig.level.m_projectiles.push_back(shot);
        rig.player.HandlePickups(kDt, &rig.game);
        EXPECT_EQ(rig.player.m_lives, c.livesAfter) << c.what;
        EXPECT_EQ(shot->IsTaken(), c.taken) << c.what;
        // The caught flag is expected to be 1 either because it was preset or because a life was
        // just lost.
        EXPECT_EQ(rig.player.m_caught, (c.caught || c.livesAfter < c.lives) ? 1 : 0) << c.what;
    }
}
