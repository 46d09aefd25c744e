/*
 * Tests how CCharacter places its camera, which pickups, projectiles and other characters it
 * counts as touching, and how its fired shots fly, hit and expire. The camera fixture builds a
 * flat floor whose top is y = 0. Each test places a Walker and calls SelectModelForState before
 * PlaceCamera or ResetCamera, because with no model for the current state the camera is not moved.
 * Shot tests reset the random state, give the character a shot template and a time step through
 * Shooter, then advance the shots one UpdateFiredObjects call at a time.
 */
#include "CharacterTestSupport.h"

#include "core/Constants.h"
#include "core/Random.h"
#include "support/LevelFixture.h"
#include "support/VectorTestSupport.h"
#include "world/Item.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <cmath>

using character_test::Walker;
using level_fixture::Box;
using level_fixture::BuildLevel;
using level_fixture::kFloorMaterial;

namespace {

float Rad(float degrees) { return degrees * kPi / 180.0f; }

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Eye offset from the target: distance L, pitch p above the horizon, looking along heading h.
D3DXVECTOR3 Behind(float length, float pitchDegrees, float headingDegrees)
{
    const float p = Rad(pitchDegrees);
    const float h = Rad(headingDegrees);
    // Heading 0 puts the eye on -Z, looking along +Z, and heading 90 puts it on -X. For example
    // Behind(10, 0, 90) gives (-10, 0, 0), and a pitch of 90 puts the whole length straight up.
    return V(-std::sin(h) * length * std::cos(p), length * std::sin(p), -std::cos(h) * length * std::cos(p));
}

D3DXVECTOR3 Eye(CCharacter& c)
{
    D3DXVECTOR3 eye;
    c.m_camera.GetPosition(&eye);
    return eye;
}

// The yaw is converted to degrees and may come out negative, so callers that compare against
// 0..360 wrap it first.
float CameraHeading(CCharacter& c) { return c.m_camera.GetAngleY() * 180.0f / kPi; }

class CharacterCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildLevel(level, {Box(V(-2048, -16, -2048), V(2048, 0, 2048), kFloorMaterial, kFloorMaterial)});
    }
    CLevel level;
};

}  // namespace

TEST_F(CharacterCameraTest, FixedModes)
{
    // 3.5 is the factor passed to PlaceCamera: 224 / tan(pi/8) ≈ 224 / 0.4142 ≈ 540.8 units from
    // eye to focus.
    const float spacing = 64.0f * 3.5f / std::tan(kPi / 8.0f);  // default field of view pi / 4
    const struct {
        int mode;
        float yaw;      // character heading
        float length, pitch, heading;
    } cases[] = {
        {0, 0, spacing, 89, 0},        {0, 90, spacing, 89, 0},      {1, 0, spacing, 40, 0},
        {1, 270, spacing, 40, 0},      {2, 0, spacing, 45, 0},       {2, 90, spacing, 45, 90},
        {3, 180, 2 * spacing, 15, 180}, {3, 270, 2 * spacing, 15, 270},
    };
    for (const auto& k : cases) {
        Walker w(&level, V(100, 32, -50));
        w.c.SelectModelForState();
        w.c.SetYaw(k.yaw, true);
        w.c.PlaceCamera(k.mode, 3.5f, 15.0f);
        const std::string what = "mode " + std::to_string(k.mode) + " yaw " + std::to_string(k.yaw);
        // The focus is 32 above the character centre, so the eye offsets are measured from y = 64.
        ExpectNear(Eye(w.c), V(100, 64, -50) + Behind(k.length, k.pitch, k.heading), 0.01f, what.c_str());
        // Adding 360 before fmod maps a heading such as -90 onto 270 so it can match the table.
        EXPECT_NEAR(std::fmod(CameraHeading(w.c) + 360.0f, 360.0f), k.heading, 0.01f) << what;
    }

    // Mode 0 looks almost straight down, a little towards +Z.
    Walker w(&level, V(0, 32, 0));
    w.c.SelectModelForState();
    w.c.PlaceCamera(0, 3.5f, 15.0f);
    const D3DXVECTOR3 eye = Eye(w.c);
    // Pitch 89 gives a height of spacing × sin 89 ≈ 0.99985 × spacing and a z of -spacing × cos 89
    // ≈ -0.0175 × spacing, which lies within the bounds checked here.
    EXPECT_GT(eye.y, 64.0f + spacing * 0.99f);
    EXPECT_LT(eye.z, 0.0f);
    EXPECT_GT(eye.z, -spacing * 0.02f);

    // Other modes place nothing.
    w.c.PlaceCamera(5, 3.5f, 15.0f);
    EXPECT_EQ(Eye(w.c), eye);
}

TEST_F(CharacterCameraTest, NothingIsPlacedWithoutLevelOrModel)
{
    Walker w(&level, V(0, 32, 0), 2);
    w.c.m_state = 7;  // no model for it
    w.c.SelectModelForState();
    const D3DXVECTOR3 before = Eye(w.c);
    // Neither any of the five modes nor ResetCamera may move the eye while no model is selected.
    for (int mode = 0; mode < 5; ++mode)
        w.c.PlaceCamera(mode, 3.5f, 15.0f);
    w.c.ResetCamera(1.0f, 30.0f);
    EXPECT_EQ(Eye(w.c), before);

    // With a null level, placement is skipped even though a model is selected.
    Walker alone(nullptr, V(0, 32, 0));
    alone.c.SelectModelForState();
    const D3DXVECTOR3 start = Eye(alone.c);
    alone.c.PlaceCamera(1, 3.5f, 15.0f);
    EXPECT_EQ(Eye(alone.c), start);
}

TEST_F(CharacterCameraTest, OrbitSwingsBehindHalfTheRestPerCall)
{
    Walker w(&level, V(0, 32, 0));
    w.c.SelectModelForState();
    w.c.PlaceCamera(2, 3.5f, 15.0f);  // looking along heading 0
    w.c.SetYaw(90, true);
    const float outer = w.c.m_volume.outerRadius;
    // The view sphere: 3.5 outer radii, closer than 4 radii over tan(fov / 2).
    const float distance = 3.5f * outer;
    // Each mode 4 call closes half the remaining angle to the yaw of 90: 0 → 45 → 67.5 → 78.75.
    const float headings[] = {45.0f, 67.5f, 78.75f};
    for (const float h : headings) {
        w.c.PlaceCamera(4, 3.5f, 15.0f);
        EXPECT_EQ(w.c.m_viewDistance, distance);
        EXPECT_EQ(w.c.m_viewFocus, V(0, 64, 0));
        ExpectNear(Eye(w.c), V(0, 64, 0) + Behind(distance, 15, h), 0.01f, "orbit");
        EXPECT_NEAR(CameraHeading(w.c), h, 0.01f);
    }

    // The camera's step limit holds the eye back.
    w.c.SetYaw(270, true);
    // The swing from 78.75 to 270 is large, so the eye moves exactly the 5 unit limit rather than
    // its full share.
    w.c.m_camera.SetMaxStep(5.0f);
    const D3DXVECTOR3 before = Eye(w.c);
    w.c.PlaceCamera(4, 3.5f, 15.0f);
    const D3DXVECTOR3 moved = Eye(w.c) - before;
    EXPECT_NEAR(D3DXVec3Length(&moved), 5.0f, 1e-3f);
}

TEST_F(CharacterCameraTest, OrbitAndStartCamerasStayOutOfWalls)
{
    // A wall just south of the character.
    BuildLevel(level, {Box(V(-2048, -16, -2048), V(2048, 0, 2048), kFloorMaterial, kFloorMaterial),
                       Box(V(-200, 0, -120), V(200, 300, -40))});
    Walker w(&level, V(0, 32, 0));
    w.c.SelectModelForState();
    // The wall spans z from -120 to -40. Mode 2 puts the eye at about -540.8 × cos 45 ≈ -382,
    // inside or beyond the wall.
    w.c.PlaceCamera(2, 3.5f, 15.0f);  // fixed: no test against the wall
    EXPECT_LT(Eye(w.c).z, -120.0f);
    w.c.PlaceCamera(4, 3.5f, 15.0f);
    // Mode 4 pulls the eye in front of the wall's near face.
    EXPECT_GT(Eye(w.c).z, -40.0f);
    EXPECT_LT(Eye(w.c).z, -20.0f);

    // Level start: south, pitched, at outer radius x factor / tan(fov / 2), pulled out of the wall.
    Walker open(&level, V(0, 32, 400));
    open.c.SelectModelForState();
    open.c.ResetCamera(1.0f, 30.0f);
    // With factor 1.0 the start distance is one outer radius over tan(pi/8).
    const float length = open.c.m_volume.outerRadius / std::tan(kPi / 8.0f);
    ExpectNear(Eye(open.c), V(0, 64, 400) + Behind(length, 30, 0), 0.01f, "start camera");
    EXPECT_NEAR(open.c.m_cameraPitch, Rad(30), 1e-6f);

    // Near the wall, a factor of 3 would reach into it, so the eye is pulled back in front of z =
    // -40.
    w.c.ResetCamera(3.0f, 30.0f);
    EXPECT_GT(Eye(w.c).z, -40.0f);
}

TEST(CharacterTouch, PickupsProjectilesAndCharacters)
{
    CLevel level;
    // Each item is appended to the given level list in call order. Whether it is taken decides if
    // it may be found.
    const auto add = [](std::list<CItem*>& list, const D3DXVECTOR3& at, bool taken) {
        auto* item = new CItem(kItemApple);
        item->SetBillboard(16, D3DXCOLOR(1, 1, 1, 1), 0);  // box of half side 4
        item->MoveTo(at);
        item->SetTaken(taken);
        list.push_back(item);
        return item;
    };
    Walker w(&level, V(0, 32, 0));  // volume x, z in -16..16, y in 0..64
    EXPECT_EQ(w.c.FindTouchedPickup(), nullptr);
    add(level.m_items, V(40, 32, 0), false);
    add(level.m_items, V(10, 32, 0), true);
    // The box spans x from 16 to 24, meeting the character's edge at 16, so boundaries count as
    // touching. The search returns this item even though the one added after it sits at the
    // centre, so the first touching item in list order wins.
    CItem* edge = add(level.m_items, V(20, 32, 0), false);  // touches at x = 16
    add(level.m_items, V(0, 32, 0), false);
    EXPECT_EQ(w.c.FindTouchedPickup(), edge);
    // Moved to 20.5, its box starts at 16.5 and misses, so the later item at the origin is found
    // instead.
    edge->MoveTo(V(20.5f, 32, 0));
    EXPECT_EQ(w.c.FindTouchedPickup(), level.m_items.back());

    // Projectiles: their box must hold the position itself.
    add(level.m_projectiles, V(3, 32, 0), true);
    EXPECT_EQ(w.c.FindTouchedProjectile(), nullptr);
    // The box spans x from 6 to 14. It overlaps the volume but does not contain the character's
    // position at the origin, so the item is overlapping without counting as a hit.
    CItem* far = add(level.m_projectiles, V(10, 32, 0), false);
    EXPECT_EQ(w.c.FindTouchedProjectile(), nullptr);
    EXPECT_TRUE(w.c.OverlapsItem(*far));
    // The box spans -8..0, 24..32 and 0..8, which holds (0, 32, 0) on its corner, and that is
    // enough.
    CItem* hit = add(level.m_projectiles, V(-4, 28, 4), false);
    EXPECT_EQ(w.c.FindTouchedProjectile(), hit);

    // Characters of inner radius 20 at factor 0.65: closer than 26 in XZ, heights overlapping.
    const struct {
        D3DXVECTOR3 at;
        bool touching;
    } cases[] = {
        {V(25.9f, 32, 0), true}, {V(26, 32, 0), false}, {V(18, 32, 18), true},
        {V(19, 32, 19), false},  {V(0, 96, 0), true},   {V(0, 96.5f, 0), false},
    };
    auto model = character_test::MakeModel(1, 30, 20, 64);
    CSkinnedXModel* models[] = {model.get()};
    CCharacter a(&level, 1, 0, 0, 0);
    CCharacter b(&level, 1, 0, 0, 0);
    a.SetModels(models);
    b.SetModels(models);
    a.SetPosition(0, 32, 0);
    for (const auto& k : cases) {
        b.SetPosition(k.at.x, k.at.y, k.at.z);
        EXPECT_EQ(a.IsTouching(b, 0.65f), k.touching) << k.at.x << " " << k.at.y << " " << k.at.z;
        EXPECT_EQ(b.IsTouching(a, 0.65f), k.touching);
        // Overlaps does not apply the 0.65 factor, so in these cases only the height separates the
        // two.
        EXPECT_EQ(a.Overlaps(b), k.at.y <= 96.0f);
    }
}

class CharacterShotTest : public ::testing::Test {
protected:
    // Resetting makes any random draws the same in every test.
    void SetUp() override { RandomReset(); }

    // The shooter at the origin, 32 above a floor, facing +X, steps of 0.1 s.
    void Shooter(Walker& w)
    {
        const float yellow[4] = {1, 1, 0, 1};
        // The last argument 40 becomes a billboard half size of 20.
        w.c.SetShotTemplate(7, yellow, 40);
        w.c.SetYaw(90, true);
        // With a shot speed of 400 per second, a step of 0.1 s moves a shot 40 units.
        w.c.m_dt = 0.1f;
    }
    static const CItem& Shot(const CCharacter& c) { return *c.m_shots.front(); }
};

TEST_F(CharacterShotTest, TemplateAndFiring)
{
    Walker w(nullptr, V(5, 32, 7));
    EXPECT_FALSE(w.c.Fire(-1));  // no template yet
    EXPECT_TRUE(w.c.m_shots.empty());
    Shooter(w);
    w.c.SetShotTemplate(7, nullptr, 40);  // replaced
    const CItem& t = *w.c.m_pShotTemplate;
    EXPECT_EQ(t.GetType(), kItemShot);
    EXPECT_EQ(t.GetBillboard().textureId, 7);
    EXPECT_EQ(t.GetBillboard().halfSize, 20.0f);
    EXPECT_EQ(t.GetEffectTextureId(), 7);

    const struct {
        int state;
        WORD expected;
        BYTE changed;
    } fires[] = {{-1, 0, 0}, {0, 0, 0}, {3, 3, 1}, {3, 3, 0}};
    for (const auto& f : fires) {
        w.c.m_modelChanged = 0;
        EXPECT_TRUE(w.c.Fire(f.state));
        EXPECT_EQ(w.c.m_state, f.expected) << f.state;
        EXPECT_EQ(w.c.m_modelChanged, f.changed) << f.state;
    }
    ASSERT_EQ(w.c.m_shots.size(), 4u);
    const CItem& s = *w.c.m_shots.back();
    EXPECT_EQ(s.GetPosition(), V(5, 32, 7));
    EXPECT_EQ(s.GetPickupBox().centre, V(5, 32, 7));
    EXPECT_EQ(s.GetPickupEffect()->position, V(5, 32, 7));
    EXPECT_NEAR(s.GetVelocity().x, 400.0f, 1e-3f);
    EXPECT_NEAR(s.GetVelocity().z, 0.0f, 1e-3f);
}

TEST_F(CharacterShotTest, ShotBurstsAtAWall)
{
    CLevel level;
    BuildLevel(level, {Box(V(100, 0, -64), V(164, 128, 64))});
    Walker w(&level, V(0, 32, 0));
    Shooter(w);
    w.c.Fire(-1);
    w.c.UpdateFiredObjects();
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 40.0f, 1e-3f);
    w.c.UpdateFiredObjects();
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 80.0f, 1e-3f);
    EXPECT_FALSE(Shot(w.c).IsTaken());
    // The third step would reach 120, past the wall face at 100, so the shot stops at about 89.7.
    w.c.UpdateFiredObjects();
    ASSERT_TRUE(Shot(w.c).IsTaken());
    // Stopped outside the wall by its own radius (10).
    EXPECT_LT(Shot(w.c).GetPosition().x, 90.0f);
    EXPECT_GT(Shot(w.c).GetPosition().x, 89.0f);
    EXPECT_EQ(Shot(w.c).GetPickupEffect()->position, Shot(w.c).GetPosition());

    // It stays until its burst has finished.
    int frames = 0;
    // The cap of 1000 keeps a shot that never expires from looping forever.
    while (!w.c.m_shots.empty() && frames < 1000) {
        EXPECT_NEAR(Shot(w.c).GetPosition().x, 89.7f, 0.1f);
        w.c.UpdateFiredObjects();
        ++frames;
    }
    EXPECT_TRUE(w.c.m_shots.empty());
    EXPECT_GT(frames, 1);
}

TEST_F(CharacterShotTest, ShotsPassSeeThroughSurfaces)
{
    CLevel level;
    BuildLevel(level, {Box(V(60, 0, -64), V(68, 128, 64), 0x400, 0x400)});
    Walker w(&level, V(0, 32, 0));
    Shooter(w);
    w.c.Fire(-1);
    w.c.UpdateFiredObjects();
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 40.0f, 1e-3f);
    w.c.UpdateFiredObjects();  // clipped before the surface at 50, then a second step
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 89.7f, 0.05f);
    EXPECT_EQ(Shot(w.c).GetBillboard().centre, Shot(w.c).GetPosition());
    w.c.UpdateFiredObjects();
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 129.7f, 0.05f);
    EXPECT_FALSE(Shot(w.c).IsTaken());
}

TEST_F(CharacterShotTest, RangeAndLifetime)
{
    CLevel level;  // nothing to hit
    Walker w(&level, V(0, 32, 0));
    Shooter(w);
    // 400 × 0.125 gives the 50 units of each step, and 16 steps make the 2 s.
    w.c.m_dt = 0.125f;  // 50 units a step
    w.c.Fire(-1);
    // Its 2 s effect timer ends the flight first when the owner stands still.
    for (int frame = 1; frame < 16; ++frame) {
        w.c.UpdateFiredObjects();
        ASSERT_EQ(w.c.m_shots.size(), 1u) << frame;
        EXPECT_FALSE(Shot(w.c).IsTaken());
    }
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 750.0f, 0.01f);
    w.c.UpdateFiredObjects();
    EXPECT_TRUE(w.c.m_shots.empty());

    // Moving away, the owner sees it burst 1280 units from it.
    w.c.Fire(-1);
    for (int frame = 1; frame <= 10; ++frame) {
        w.c.UpdateFiredObjects();
        EXPECT_EQ(Shot(w.c).IsTaken(), frame == 10) << frame;
        // The owner steps back 100 while the shot goes on 50. After the ninth update they are 450
        // + 800 = 1250 apart, and after the tenth 500 + 900 = 1400, which passes 1280.
        w.c.Translate(-100, 0, 0);
    }
    EXPECT_NEAR(Shot(w.c).GetPosition().x, 500.0f, 0.01f);
}
