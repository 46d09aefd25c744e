#include "core/Constants.h"
#include "core/VectorMath.h"
#include "models/ParticleSystem.h"
#include "support/LevelFixture.h"
#include "world/EntityTypes.h"
#include "world/Item.h"
#include "world/Level.h"
#include "world/ShooterBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

using level_fixture::Box;
using level_fixture::BrushBox;
using level_fixture::BuildLevel;
using level_fixture::EntityDesc;

namespace {

const BrushBox kShooterBox = Box(D3DXVECTOR3(-8, 24, -8), D3DXVECTOR3(8, 40, 8));

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// After each pause a burst of burst count + 1 shots, one per shot interval
// and at most one per frame; each shot starts 28 units ahead and flies at
// the shot speed.
TEST(ShooterBrushTest, BurstTiming)
{
    const struct {
        float burstCount, interval, pause;
        std::vector<int> shotFrames;  // updates of 0.25 s (from 1) that fire
    } cases[] = {
        {2.0f, 0.5f, 1.0f, {4, 6, 8, 12, 14, 16}},
        {0.0f, 0.5f, 0.5f, {2, 5, 8, 11, 14}},  // single shots; the pause starts the frame after
        {3.0f, 0.1f, 1.0f, {4, 5, 6, 7, 11, 12, 13, 14}},  // interval below a frame: one per frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.burstCount);
        CLevel level;
        auto* shooter = new CShooterBrush(D3DXVECTOR3(0, 0, -100), c.burstCount, c.interval, c.pause);
        BuildLevel(level, {}, {EntityDesc{shooter, {kShooterBox}}});
        EXPECT_EQ(shooter->m_state, kStateShut);

        std::vector<int> frames;
        for (int frame = 1; frame <= 16; ++frame) {
            const size_t before = level.m_projectiles.size();
            level.UpdateEntities(0.25f);
            EXPECT_EQ(shooter->GetWaitingShot(), nullptr) << "the level takes every shot";
            if (level.m_projectiles.size() == before)
                continue;
            frames.push_back(frame);
            ASSERT_EQ(level.m_projectiles.size(), before + 1);
            const CItem* shot = level.m_projectiles.back();
            EXPECT_EQ(shot->GetType(), kItemShot);
            EXPECT_EQ(shot->GetVelocity(), D3DXVECTOR3(0, 0, -100));
            // Spawned 28 ahead, then moved through its first frame.
            EXPECT_NEAR(shot->GetPosition().z, -28.0f - 25.0f, 1e-3f);
            EXPECT_EQ(shot->GetBillboard().centre, shot->GetPosition());
        }
        EXPECT_EQ(frames, c.shotFrames);
    }
}

// Shots stop at plain walls and at brushes holding the shot bit, fly through
// see-through surfaces and through brushes meant for other contents, and
// go once their impact has played.
TEST(ShooterBrushTest, ProjectileHits)
{
    const D3DXVECTOR3 lo(200, 0, 0);
    const D3DXVECTOR3 hi(264, 64, 64);
    const struct {
        const char* what;
        std::vector<BrushBox> walls;
        float stopX;  // 0: flies on
    } cases[] = {
        {"material", {Box(lo, hi, 1, 1)}, 200.0f},
        {"collision", {Box(lo, hi, 0x800, 0x800)}, 200.0f},
        {"shot content", {Box(lo, hi, 0x20000, 0x20000)}, 200.0f},
        {"see-through", {Box(lo, hi, 0x400, 0x400)}, 0.0f},
        {"danger", {Box(lo, hi, 0x40000, 0x40000)}, 0.0f},
        {"monster", {Box(lo, hi, 0x80800, 0x80800)}, 0.0f},
        {"see-through then wall",
         {Box(lo, hi, 0x400, 0x400), Box(D3DXVECTOR3(400, 0, 0), D3DXVECTOR3(464, 64, 64))},
         400.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLevel level;
        BuildLevel(level, c.walls);
        CItem* shot = new CItem(kItemShot, 1);
        shot->SetBillboard(48.0f, D3DXCOLOR(1, 1, 1, 1), 0);
        shot->MoveTo(D3DXVECTOR3(100, 32, 32));
        shot->SetVelocity(D3DXVECTOR3(600, 0, 0));
        level.m_projectiles.push_back(shot);
        const float radius = shot->GetPickupBox().innerRadius;

        for (int i = 0; i < 20; ++i)
            level.UpdateProjectiles(0.05f);
        ASSERT_EQ(level.m_projectiles.size(), 1u);
        if (c.stopX == 0.0f) {
            EXPECT_FALSE(shot->IsTaken());
            EXPECT_GT(shot->GetPosition().x, 650.0f);
            continue;
        }
        EXPECT_TRUE(shot->IsTaken());
        EXPECT_NEAR(shot->GetPosition().x, c.stopX - radius, 0.5f);
        EXPECT_NEAR(shot->GetPickupEffect()->position.x, shot->GetPosition().x, 1e-3f) << "impact at the wall";
        for (int i = 0; i < 100 && !level.m_projectiles.empty(); ++i)
            level.UpdateProjectiles(0.05f);
        EXPECT_TRUE(level.m_projectiles.empty()) << "removed once the impact has played";
    }
}

// A turret turns by exactly 90 degrees between bursts and reverses after
// its quarter turns (at least one); its geometry turns with it.
TEST(ShooterBrushTest, TurretSweeps)
{
    const struct {
        float range, rate;
        std::vector<float> headings;  // at each pause after a turn
    } cases[] = {
        {180.0f, 90.0f, {90, 180, 90, 0, 90}},
        {45.0f, 90.0f, {90, 0, 90, 0}},
        {180.0f, -90.0f, {270, 180, 270, 0, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        CLevel level;
        auto* turret = new CSweepingShooterBrush(0.0f, c.range, c.rate, 0.1f, 0.5f, 0);
        // Long along x: after a quarter turn it reaches along z instead.
        BuildLevel(level, {}, {EntityDesc{turret, {Box(D3DXVECTOR3(-32, 0, -8), D3DXVECTOR3(32, 16, 8))}}});
        EXPECT_FLOAT_EQ(turret->m_turnTime, 1.0f);
        const D3DXVECTOR3 alongZ(0, 8, 24);

        std::vector<float> headings;
        for (int i = 0; i < 200 && headings.size() < c.headings.size(); ++i) {
            const int before = turret->m_state;
            level.UpdateEntities(0.125f);
            if (before == kTurretStateTurning && turret->m_state == kStateShut) {
                const float h = std::round(HeadingDeg(turret->m_direction));
                headings.push_back(h >= 360.0f ? h - 360.0f : h);
                const bool across = std::fmod(headings.back(), 180.0f) != 0.0f;
                EXPECT_EQ(level.m_pBrushes[0].Contains(alongZ, 0.0f), across);
            }
        }
        EXPECT_EQ(headings, c.headings);
        EXPECT_NEAR(turret->m_box.centre.x, 0.0f, 1e-4f);
        EXPECT_NEAR(turret->m_box.centre.z, 0.0f, 1e-4f);
        for (const CItem* shot : level.m_projectiles)
            EXPECT_NEAR(Length(shot->GetVelocity()), 128.0f, 1e-2f);
    }
}

// A burst's first shot starts 28 units out, the turret's following ones 34.
TEST(ShooterBrushTest, SpawnDistances)
{
    CSweepingShooterBrush turret(90.0f, 90.0f, 90.0f, 0.1f, 0.25f, 1);
    CShooterBrush shooter(D3DXVECTOR3(0, 0, 50), 1.0f, 0.1f, 0.25f);
    const struct {
        CShooterBrush* entity;
        float first, second;
    } cases[] = {{&turret, 28.0f, 34.0f}, {&shooter, 28.0f, 28.0f}};
    for (const auto& c : cases) {
        c.entity->Init(D3DXVECTOR3(-16, 0, -16), D3DXVECTOR3(16, 32, 16), 0, 0, 0, 0);
        c.entity->Reset(0, 0);
        std::vector<float> distances;
        for (int i = 0; i < 6 && distances.size() < 2; ++i) {
            c.entity->Update(0.25f);
            if (CItem* shot = c.entity->TakeShot()) {
                distances.push_back(Length(shot->GetPosition() - c.entity->m_box.centre));
                delete shot;
            }
        }
        ASSERT_EQ(distances.size(), 2u);
        EXPECT_NEAR(distances[0], c.first, 1e-4f);
        EXPECT_NEAR(distances[1], c.second, 1e-4f);
    }
}

// A shot that nobody took goes with its shooter, or with the next Reset.
TEST(ShooterBrushTest, WaitingShotIsOwned)
{
    auto* shooter = new CShooterBrush(D3DXVECTOR3(0, 0, 50), 0.0f, 0.1f, 0.0f);
    shooter->Reset(0, 0);
    shooter->Update(0.1f);
    ASSERT_NE(shooter->GetWaitingShot(), nullptr);
    shooter->Reset(0, 0);
    EXPECT_EQ(shooter->GetWaitingShot(), nullptr);
    shooter->Update(0.1f);
    ASSERT_NE(shooter->GetWaitingShot(), nullptr);
    delete shooter;  // the leak checker watches the waiting shot

    // Without a template (no Reset yet) nothing fires.
    CShooterBrush bare(D3DXVECTOR3(0, 0, 50), 0.0f, 0.1f, 0.0f);
    std::istringstream in("0 0 50\n0 0.1 0\n");
    bare.ReadTypeData(in);
    bare.Update(0.1f);
    EXPECT_EQ(bare.TakeShot(), nullptr);
}
