// Speed shoes, shield and vehicles over time, and the player's shots.
#include "PlayerTestSupport.h"

#include "actors/Monster.h"
#include "media/TextureManager.h"
#include "support/RecordingDeviceFixture.h"
#include "support/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using player_test::Cell;
using player_test::kDt;
using player_test::PlayerRig;

namespace {

// Row 1 is a seven-cell corridor, columns 1 to 7. Cell (2, 1) is used as a second spot for items
// and monsters.
const std::vector<std::string> kPowerUpCorridor = {
    "#########",
    "#.......#",
    "#########",
};

// The item appears at the player's own position and is taken by one standing frame. Each call
// therefore advances play by kDt, which callers add to their clock.
void Take(PlayerRig& rig, DWORD type, float value, const D3DXVECTOR3& target = D3DXVECTOR3(0, 0, 0))
{
    CItem* item = rig.level.CreateItem(rig.player.m_position, type);
    item->SetType(type, rig.player.m_position, target, value, 1);
    item->SetBillboard(16.0f, D3DXCOLOR(1, 1, 1, 1), 0);
    rig.Frame(-1.0f);
    ASSERT_TRUE(item->IsTaken());
}

// Frames standing still until `seconds` of play have passed since the start.
void RunUntil(PlayerRig& rig, float& clock, float seconds)
{
    // Only whole frames are stepped, as long as a full kDt still fits before `seconds`. The clock
    // ends at or just below the target, never past it.
    while (clock + kDt <= seconds) {
        rig.Frame(-1.0f);
        clock += kDt;
    }
}

}  // namespace

// A target of (2, 10, 1) gives factor 2 and 10 seconds of protection. Around 7 seconds the speed
// ends and the sparkle warns, and by 10.1 seconds the vehicle ends and both model slots are back.
TEST(PlayerPowerUp, AVehicleIsFastAndSafeThenWarnsThenEnds)
{
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    float clock = 0.0f;
    Take(rig, kItemRocket, 0, D3DXVECTOR3(2.0f, 10.0f, 1.0f));
    clock += kDt;
    EXPECT_EQ(p.m_vehicle, 1);
    EXPECT_EQ(p.m_models[0], rig.models[1].get());

    RunUntil(rig, clock, 6.9f);
    EXPECT_EQ(p.m_moveFactor, 2.0f);
    EXPECT_EQ(p.m_protected, 1);
    EXPECT_TRUE(p.IsEffectRunning(kFlameSlot));     // the exhaust flame
    EXPECT_FALSE(p.IsEffectRunning(kSparkleSlot));

    RunUntil(rig, clock, 7.1f);
    EXPECT_EQ(p.m_moveFactor, 1.0f);
    EXPECT_EQ(p.m_protected, 1);
    EXPECT_TRUE(p.IsEffectRunning(kSparkleSlot));
    EXPECT_FALSE(p.IsEffectRunning(kFlameSlot));

    RunUntil(rig, clock, 10.1f);
    EXPECT_EQ(p.m_vehicle, kVehicleNone);
    EXPECT_EQ(p.m_protected, 0);
    EXPECT_FALSE(p.IsEffectRunning(kSparkleSlot));
    EXPECT_EQ(p.m_models[0], rig.models[0].get());
    EXPECT_EQ(p.m_models[1], rig.models[1].get());
}

TEST(PlayerPowerUp, ASecondVehicleKeepsTheModelButTakesItsSpeedAndTime)
{
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    float clock = 0.0f;
    Take(rig, kItemCart, 0, D3DXVECTOR3(2.0f, 10.0f, 0.0f));
    RunUntil(rig, clock, 5.0f);
    // The player moves to cell (2, 1), so the second vehicle is created at a new point.
    rig.player.SetPosition(128.0f, player_test::kStandY, 64.0f);
    // A second vehicle keeps vehicle 2 and its model, but its factor of 3 and a fresh 10-second
    // protection, less the frame Take ran, replace the old values.
    Take(rig, kItemSkate, 0, D3DXVECTOR3(3.0f, 10.0f, 0.0f));
    EXPECT_EQ(p.m_vehicle, 2);
    EXPECT_EQ(p.m_models[0], rig.models[2].get());
    EXPECT_EQ(p.m_moveFactor, 3.0f);
    EXPECT_NEAR(rig.game.m_timers[kTimerProtection].remaining, 10.0f - kDt, 1e-4f);

    // The model goes back once, to the right slot.
    clock = 0.0f;
    // After the 10 seconds all five model slots hold their own models again, so the swap is undone
    // once, not twice.
    RunUntil(rig, clock, 10.1f);
    EXPECT_EQ(p.m_vehicle, kVehicleNone);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.m_models[i], rig.models[i].get()) << i;
}

TEST(PlayerPowerUp, ShieldAndShoesEndOnTheirOwnTimers)
{
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    float clock = 0.0f;
    // Reset counts are read before each pickup, so the checks after it show exactly one restart
    // per effect.
    const int ringResets = rig.effects[kShieldSlot]->resets;
    Take(rig, kItemShield, 4.0f);
    clock += kDt;
    EXPECT_EQ(rig.effects[kShieldSlot]->resets, ringResets + 1);  // each restart draws: once only
    RunUntil(rig, clock, 2.0f);
    rig.player.SetPosition(128.0f, player_test::kStandY, 64.0f);
    const int flameResets = rig.effects[kFlameSlot]->resets;
    Take(rig, kItemSpeed, 2.0f);
    clock += kDt;
    EXPECT_EQ(rig.effects[kFlameSlot]->resets, flameResets + 1);
    EXPECT_EQ(p.m_protected, 1);
    EXPECT_EQ(p.m_moveFactor, 2.0f);

    // The 4-second shield ends near 4 seconds while the shoes continue. The shoes, taken at about
    // 2 seconds, last 15 seconds, so they end before 17.1.
    RunUntil(rig, clock, 4.1f);
    EXPECT_EQ(p.m_protected, 0);
    EXPECT_FALSE(p.IsEffectRunning(kShieldSlot));
    EXPECT_EQ(p.m_moveFactor, 2.0f);
    EXPECT_TRUE(p.IsEffectRunning(kFlameSlot));

    RunUntil(rig, clock, 17.1f);
    EXPECT_EQ(p.m_moveFactor, 1.0f);
    EXPECT_FALSE(p.IsEffectRunning(kFlameSlot));
}

TEST(PlayerPowerUp, ShoesOfFactorOneOnlyShowTheFlame)
{
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    Take(rig, kItemSpeed, 1.0f);
    EXPECT_EQ(p.m_moveFactor, 1.0f);
    // A factor of 1 leaves the feet texture alone, though the flame still runs for the full 15
    // seconds.
    EXPECT_EQ(p.m_feetAlias, 0u);
    float clock = kDt;
    RunUntil(rig, clock, 14.9f);
    EXPECT_TRUE(p.IsEffectRunning(kFlameSlot));
    RunUntil(rig, clock, 15.1f);
    EXPECT_FALSE(p.IsEffectRunning(kFlameSlot));
}

TEST(PlayerPowerUp, FiringSpendsAShotOnlyWhenOneIsLeft)
{
    // The rig starts with one shot. The second Fire finds none left and adds no projectile.
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f, 5, 1);
    CPlayer& p = rig.player;
    p.SetShotTemplate(0, nullptr, 8.0f);
    p.Fire(&kDt);
    EXPECT_EQ(p.m_shotCount, 0);
    EXPECT_EQ(p.m_shots.size(), 1u);
    EXPECT_EQ(p.m_state, kPlayerIdle);
    p.Fire(&kDt);
    EXPECT_EQ(p.m_shots.size(), 1u);
    EXPECT_EQ(p.m_shotCount, 0);
}

TEST(PlayerPowerUp, AShotPassesDeadMonstersAndFreezesTheFirstLiveOne)
{
    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f, 5, 1);
    CPlayer& p = rig.player;
    p.SetShotTemplate(0, nullptr, 8.0f);
    auto model = character_test::MakeModel(8);
    CSkinnedXModel* set[] = {model.get()};
    std::vector<std::unique_ptr<CMonster>> monsters;
    std::list<CCharacter*> actors;
    // All four monsters stand on cell (2, 1). The shot is expected to pass the killed and waiting
    // ones, freeze the first chaser and leave the second chasing.
    const WORD states[] = {kMonsterKilled, kMonsterWaiting, kMonsterChase, kMonsterChase};
    for (const WORD state : states) {
        monsters.push_back(std::make_unique<CMonster>(0, &rig.level, 1, Cell(2, 1), 0.0f, 100.0f));
        monsters.back()->SetModels(set);
        monsters.back()->m_state = state;
        actors.push_back(monsters.back().get());
    }
    p.Fire(&kDt);
    ASSERT_EQ(p.m_shots.size(), 1u);
    // The loop stops at 20 frames, or as soon as the shot is taken.
    for (int i = 0; i < 20 && !p.m_shots.front()->IsTaken(); ++i) {
        p.Update(kDt);
        p.UpdateShots(&actors);
    }
    EXPECT_TRUE(p.m_shots.front()->IsTaken());
    EXPECT_EQ(monsters[0]->m_state, kMonsterKilled);
    EXPECT_EQ(monsters[1]->m_state, kMonsterWaiting);
    EXPECT_EQ(monsters[2]->m_state, kMonsterFrozen);
    EXPECT_EQ(monsters[3]->m_state, kMonsterChase);
}

// The feet of the player's model show the shoes picture while the shoes last.
class PlayerShoesTest : public RecordingDeviceFixture {
protected:
    // The same small picture is written as the feet texture and the shoes texture. The working
    // directory is then moved into the scratch directory, so the relative names resolve. TearDown
    // undoes these steps in reverse order.
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        m_dir = texture_test::ScratchDir("player_shoes");
        const std::vector<BYTE> picture = texture_test::MakeTga(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}, true);
        texture_test::WriteFileBytes(m_dir / "persos/pied2.dds", picture);
        texture_test::WriteFileBytes(m_dir / "bonus/shoes.dds", picture);
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        g_pTextureManager = &m_manager;
    }
    void TearDown() override
    {
        g_pTextureManager = nullptr;
        m_manager.Clear();
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
        RecordingDeviceFixture::TearDown();
    }

    CTextureManager m_manager{16};
    std::filesystem::path m_dir;
    std::filesystem::path m_oldDir;
};

TEST_F(PlayerShoesTest, TheFeetShowTheShoesUntilTheyEnd)
{
    // The feet handle is expected to point at the shoes picture while the shoes last, and to get
    // its own texture back when they end or when Reset starts a level.
    const UINT feet = m_manager.AddTexture(kFeetTexture, nullptr);
    const UINT shoes = m_manager.AddTexture("bonus/shoes.dds", nullptr);  // as the set-up loads it
    ASSERT_NE(feet, 0u);
    ASSERT_NE(shoes, 0u);
    IDirect3DTexture8* own = m_manager.GetTexture(feet);

    PlayerRig rig(kPowerUpCorridor, 1, 1, 90.0f);
    CPlayer& p = rig.player;
    Take(rig, kItemSpeed, 1.5f);
    EXPECT_EQ(p.m_feetAlias, feet);
    EXPECT_EQ(m_manager.GetTexture(feet), m_manager.GetTexture(shoes));

    float clock = kDt;
    RunUntil(rig, clock, 15.1f);
    EXPECT_EQ(p.m_feetAlias, 0u);
    EXPECT_EQ(m_manager.GetTexture(feet), own);

    // A level start clears them as well.
    rig.player.SetPosition(128.0f, player_test::kStandY, 64.0f);
    Take(rig, kItemSpeed, 1.5f);
    ASSERT_EQ(p.m_feetAlias, feet);
    p.Reset(&rig.level, 5, 0);
    EXPECT_EQ(p.m_feetAlias, 0u);
    EXPECT_EQ(m_manager.GetTexture(feet), own);
}
