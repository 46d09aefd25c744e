/*
 * Unit tests of CItem away from drawing. They cover what SetType gives each item type (value,
 * sprite, effect colour, pickup and idle particle effects, tint), how draws from the shared random
 * generator pick colours, default values and the types hidden in gifts, the timing of the bob,
 * turn and effects, copying, and the text record written by Write and read by Read. Many expected
 * values come from the generator itself: Values reads the first draws from a seed and then resets
 * to that seed, so the item makes the same draws, and Below maps a draw to a table index the way
 * the item is expected to. Tests starting from RandomReset() use the draws 41, 18467 and 6334
 * named in their comments.
 */
#include "world/Item.h"

#include "core/Random.h"
#include "models/BurstParticles.h"
#include "models/FireworkParticles.h"
#include "models/ImplodeParticles.h"
#include "models/RandomReplay.h"
#include "models/SpiralParticles.h"
#include "models/TexturedModel.h"
#include "ItemTestSupport.h"

#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tests index these eight colours with Below(draw, 8), so their order must match the item's
// own colour table.
constexpr DWORD kColours[8] = {0xFF40FF40, 0xFFFF4040, 0xFF4040FF, 0xFFFFFF40,
                               0xFFFFC87C, 0xFFFF40FF, 0xFF40FFFF, 0xFFC040FF};

// Steps between test seeds: neighbouring small states give nearly equal first values.
constexpr std::uint32_t kSeedStep = 2654435761u;

// The first n generator values from a state, the generator left at that state.
std::vector<int> Values(std::uint32_t seed, int n)
{
    RandomReset(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(RandomNext());
    // Resetting after reading lets the caller's next draws replay exactly these values.
    RandomReset(seed);
    return out;
}

// Scales a draw in 0..32767 to an index in 0..n-1. raw * n / 32767 reaches n only at raw = 32767,
// and min clamps that to n - 1. For example, 18467 * 3 / 32767 = 1.
int Below(int raw, int n) { return std::min(raw * n / 32767, n - 1); }

enum class Fx { None, Burst, Firework, Implode, Spiral };

// Tells the effect kind apart by its dynamic type. Null and any other subclass both give None.
Fx KindOf(const CParticleSystem* e)
{
    if (!e)
        return Fx::None;
    if (dynamic_cast<const CBurstParticles*>(e))
        return Fx::Burst;
    if (dynamic_cast<const CFireworkParticles*>(e))
        return Fx::Firework;
    if (dynamic_cast<const CImplodeParticles*>(e))
        return Fx::Implode;
    if (dynamic_cast<const CSpiralParticles*>(e))
        return Fx::Spiral;
    return Fx::None;
}

struct ExpectedEffect {
    Fx kind = Fx::None;
    WORD capacity = 0;
    float radius = 0.0f;
    float range = 0.0f;
    D3DXCOLOR colour;
};

// The kind must match first, and the ASSERT ends the helper if it does not. For a null effect
// nothing more is checked. For fireworks only capacity and position are compared, not radius,
// range or colour.
void ExpectEffect(const CParticleSystem* e, const ExpectedEffect& desc, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(KindOf(e), desc.kind);
    if (!e)
        return;
    EXPECT_EQ(e->GetCapacity(), desc.capacity);
    EXPECT_EQ(e->position, kAt);
    if (desc.kind == Fx::Firework)
        return;
    EXPECT_EQ(e->GetRadius(), desc.radius);
    EXPECT_EQ(e->GetRadiusRange(), desc.range);
    EXPECT_EQ(e->colour, desc.colour);
}

TEST(ItemTypes, EveryTypeGetsItsEffectsColourAndSprite)
{
    // Every case starts from state 1: the first draw 41 gives colour 0 and g = 0.5 + 41 / 32767 / 2.
    const D3DXCOLOR random(kColours[0]);
    // Computed in float the same way the item is expected to, so exact equality holds.
    const float g = 0.5f + 41.0f / 32767.0f / 2.0f;
    const D3DXCOLOR grey(g, g, 0.25f, 1.0f);
    const D3DXCOLOR paleBlue(128.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    const D3DXCOLOR blue(0.0f, 0.0f, 1.0f, 1.0f);
    const D3DXCOLOR red(1.0f, 0.2f, 0.2f, 1.0f);
    const D3DXCOLOR green(0.0f, 1.0f, 0.2f, 1.0f);
    const D3DXCOLOR pink(1.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    const D3DXCOLOR gold(0.8f, 0.5f, 0.2f, 1.0f);
    const D3DXCOLOR bomb(0.8f, 0.8f, 0.25f, 1.0f);
    const D3DXCOLOR yellow(1.0f, 1.0f, 0.0f, 1.0f);

    struct Case {
        DWORD type;
        float value;
        BYTE sprite;
        D3DXCOLOR effectColour;
        ExpectedEffect pickup;
        ExpectedEffect idle;
        // valueAfter is what GetValue reports after SetType, which for some bomb values differs
        // from the value passed in.
        float valueAfter;
    };
    const std::vector<Case> cases = {
        {kItemPellet, 0, 1, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 0},
        {kItemBomb, 1, 3, kWhite, {Fx::Firework, 20, 0, 0, {}}, {}, 1},
        {kItemBomb, 2, 4, kWhite, {Fx::Firework, 20, 0, 0, {}}, {}, 2},
        {kItemBomb, 3, 2, bomb, {Fx::Burst, 20, 128, 2048, bomb}, {}, 0},
        {kItemPoints, 300, 7, random, {Fx::Burst, 20, 24, 48, random}, {}, 300},
        {kItemPoints, 100, 5, random, {Fx::Burst, 20, 24, 48, random}, {}, 100},
        {kItemFreeze, 0, 8, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemDentures, 0, 9, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemSpeed, 1.5f, 10, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 1.5f},
        {kItemTeleporter, 0, 11, paleBlue, {Fx::Burst, 20, 32, 64, paleBlue}, {Fx::Spiral, 50, 32, 48, paleBlue}, 0},
        {kItemExit, 0, 12, red, {Fx::Implode, 50, 256, 0, red}, {Fx::Spiral, 300, 64, 64, red}, 0},
        {kItemLife, 0, 13, green, {Fx::Burst, 20, 24, 48, green}, {}, 0},
        {kItemStar, 0, 14, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 0},
        {kItemStars, 2, 15, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 2},
        {kItemShield, 10, 16, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 10},
        {kItemApple, 100, 17, pink, {Fx::Burst, 20, 32, 64, pink}, {}, 100},
        {kItemPear, 200, 18, green, {Fx::Burst, 20, 24, 48, green}, {}, 200},
        {kItemBanana, 300, 19, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 300},
        {kItemPineapple, 400, 20, gold, {Fx::Burst, 20, 32, 64, gold}, {}, 400},
        {kItemDiamond, 500, 21, random, {Fx::Burst, 20, 32, 64, random}, {}, 500},
        {kItemTreasure, 600, 22, gold, {Fx::Burst, 20, 32, 64, gold}, {}, 600},
        {kItemLamp, 700, 23, gold, {Fx::Burst, 20, 32, 64, gold}, {}, 700},
        {kItemRocket, 0, 24, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemCart, 0, 25, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemSkate, 0, 26, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemUfo, 0, 27, paleBlue, {Fx::Burst, 20, 24, 48, blue}, {}, 0},
        {kItemKey, 0, 2, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 0},
        {kItemNectar, 0, 1, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 0},
        {kItemShot, 0, 19, yellow, {Fx::Burst, 20, 16, 32, kWhite}, {}, 0},
        {kItemNone, 0, 0, kWhite, {}, {}, 0},
        {0x1050, 7, 0x50, grey, {Fx::Burst, 20, 16, 32, grey}, {}, 7},  // unlisted: default effects, low byte
    };
    for (const Case& c : cases) {
        const std::string what = "type " + std::to_string(c.type) + " value " + std::to_string(c.value);
        SCOPED_TRACE(what);
        CItem item;
        // Each case starts from state 1, so every random colour here is kColours[0].
        RandomReset();
        item.SetType(c.type, kAt, D3DXVECTOR3(1, 2, 3), c.value, 1);
        EXPECT_EQ(item.GetType(), c.type);
        EXPECT_EQ(item.GetValue(), c.valueAfter);
        EXPECT_EQ(item.GetSpriteIndex(), c.sprite);
        EXPECT_EQ(item.GetEffectColour(), c.effectColour);
        ExpectEffect(item.GetPickupEffect(), c.pickup, "pickup");
        ExpectEffect(item.GetIdleEffect(), c.idle, "idle");
        // Only points and diamonds are tinted. Every other type reports an all-zero tint.
        const bool tinted = c.type == kItemPoints || c.type == kItemDiamond;
        EXPECT_EQ(item.IsTinted(), tinted);
        EXPECT_EQ(item.GetTint(), tinted ? random : D3DXCOLOR(0, 0, 0, 0));
        // The bonus flag follows bit 0x2000 of the type value.
        EXPECT_EQ(item.HasFlags(kItemBonusFlag), (c.type & 0x2000) != 0);
    }
}

TEST(ItemTypes, RandomColoursFollowTheGenerator)
{
    // Points bonus in full form: one colour draw before the burst's own draws.
    std::set<DWORD> seen;
    // 199 spread-out seeds, and all eight colours must turn up among them.
    for (std::uint32_t k = 1; k < 200; ++k) {
        const std::uint32_t seed = k * kSeedStep;
        const std::vector<int> v = Values(seed, 1);
        CItem item;
        RandomReset(seed);
        item.SetType(kItemPoints, kAt, D3DXVECTOR3(), 200.0f, 1);
        // For a points item given a value, the tint comes from its first draw, which Values
        // replays.
        const DWORD argb = kColours[Below(v[0], 8)];
        EXPECT_EQ(item.GetTint(), D3DXCOLOR(argb)) << "seed " << seed;
        seen.insert(argb);
    }
    EXPECT_EQ(seen.size(), 8u);
    // 32767 gives index 8, taken as the last colour.
    EXPECT_EQ(32767 * 8 / 32767, 8);
}

TEST(ItemTypes, DefaultValuesDrawOnlyWhereTheTypeNeedsThem)
{
    struct Case {
        DWORD type;
        float value;  // from state 1: d = 41 * 3 / 32767 = 0
        D3DXVECTOR3 target;
    };
    const std::vector<Case> cases = {
        {kItemShield, 10.0f, {}},     {kItemBomb, 0.0f, {}},       {kItemPoints, 100.0f, {}},
        {kItemSpeed, 1.5f, {}},       {kItemStars, 1.0f, {}},      {kItemRocket, 0.0f, {1.5f, 10.0f, 0.0f}},
        {kItemApple, 100.0f, {}},     {kItemLamp, 700.0f, {}},     {kItemPellet, 0.0f, {}},
        {kItemTeleporter, 0.0f, {}},  {kItemKey, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The item starts as a taken pellet with blend mode 2. The two-argument SetType must reset
        // blend mode to 1 and clear taken.
        CItem item(kItemPellet, 2);
        item.SetTaken(true);
        RandomReset();
        item.SetType(kAt, c.type);
        EXPECT_EQ(item.GetType(), c.type);
        EXPECT_EQ(item.GetValue(), c.value);
        // Of these types only the rocket gets a non-zero target.
        EXPECT_EQ(item.GetTarget(), c.target);
        EXPECT_EQ(item.GetPosition(), kAt);
        EXPECT_EQ(item.GetBlendMode(), 1);
        EXPECT_FALSE(item.IsTaken());
    }

    // d = 2 when the draw is high; the points bonus then draws its colour next.
    std::uint32_t seed = 1;
    // Looks for a seed whose first draw gives d = 2. Points then take (2 + 1) x 100 = 300 and draw
    // their colour from the second value.
    while (Below(Values(seed, 1)[0], 3) != 2)
        seed += kSeedStep;
    const std::vector<int> v = Values(seed, 2);
    CItem points;
    RandomReset(seed);
    points.SetType(kAt, kItemPoints);
    EXPECT_EQ(points.GetValue(), 300.0f);
    EXPECT_EQ(points.GetSpriteIndex(), 7);
    EXPECT_EQ(points.GetTint(), D3DXCOLOR(kColours[Below(v[1], 8)]));

    // A type without a random value takes no draw beyond its effect's.
    const int burstDraws = DrawsTaken([] { CBurstParticles b(20, 24.0f, 48.0f, kAt, nullptr); });
    EXPECT_EQ(DrawsTaken([] { CItem i; i.SetType(kAt, kItemFreeze); }), burstDraws);
    // Points take two extra draws: one for the value and one for the colour.
    EXPECT_EQ(DrawsTaken([] { CItem i; i.SetType(kAt, kItemPoints); }), burstDraws + 2);
}

TEST(ItemTypes, GiftsHideARandomTypeInTheGeneratorsOrder)
{
    // Indexed by Below(first draw, 6), so this order must match the item's own gift table.
    constexpr DWORD kGiftTypes[6] = {kItemPoints, kItemDiamond, kItemBomb, kItemSpeed, kItemStars, kItemShield};
    std::set<DWORD> seen;
    for (std::uint32_t k = 1; k < 300; ++k) {
        const std::uint32_t seed = k * kSeedStep;
        SCOPED_TRACE(seed);
        const std::vector<int> v = Values(seed, 3);
        CItem item;
        RandomReset(seed);
        // The target, value 77, blend mode 2 and colour passed here do not survive: the position
        // is kept and blend mode becomes 1.
        item.SetType(kItemGift, kAt, D3DXVECTOR3(9, 9, 9), 77.0f, 2, D3DXCOLOR(1, 1, 1, 1));
        const DWORD type = kGiftTypes[Below(v[0], 6)];
        seen.insert(type);
        ASSERT_EQ(item.GetType(), type);
        EXPECT_TRUE(item.IsGift());
        EXPECT_FALSE(item.IsTinted());
        EXPECT_EQ(item.GetSpriteIndex(), kGiftSprite);
        EXPECT_EQ(item.GetPosition(), kAt);
        EXPECT_EQ(item.GetBlendMode(), 1);
        // d comes from the second draw. A diamond takes no value draw, so its colour also comes
        // from the second draw, while points take their colour from the third.
        const int d = Below(v[1], 3);
        switch (type) {
        case kItemPoints:
            EXPECT_EQ(item.GetValue(), (d + 1) * 100.0f);
            EXPECT_EQ(item.GetEffectColour(), D3DXCOLOR(kColours[Below(v[2], 8)]));
            break;
        case kItemDiamond:
            EXPECT_EQ(item.GetValue(), 500.0f);
            EXPECT_EQ(item.GetEffectColour(), D3DXCOLOR(kColours[Below(v[1], 8)]));
            break;
        case kItemBomb:
            // d = 0 gives a bomb of value 0 with a burst. d = 1 or 2 gives a firework bomb of that
            // value.
            EXPECT_EQ(item.GetValue(), d == 0 ? 0.0f : static_cast<float>(d));
            EXPECT_EQ(KindOf(item.GetPickupEffect()), d == 0 ? Fx::Burst : Fx::Firework);
            break;
        case kItemStars:
            EXPECT_EQ(item.GetValue(), d + 1.0f);
            break;
        case kItemSpeed:
            EXPECT_EQ(item.GetValue(), 1.5f);
            break;
        case kItemShield:
            EXPECT_EQ(item.GetValue(), 10.0f);
            break;
        }
    }
    EXPECT_EQ(seen.size(), 6u);

    // From state 1 a gift is a 200-point bonus: draws 41 (type 0), 18467 (d = 1),
    // 6334 (colour 1), then the burst's own.
    const int burstDraws = DrawsTaken([] { CBurstParticles b(20, 24.0f, 48.0f, kAt, nullptr); });
    EXPECT_EQ(DrawsTaken([] {
                  CItem i;
                  i.SetType(kItemGift, kAt, kAt, 0.0f, 1);
                  EXPECT_EQ(i.GetType(), kItemPoints);
                  EXPECT_EQ(i.GetValue(), 200.0f);
                  EXPECT_EQ(i.GetEffectColour(), D3DXCOLOR(kColours[1]));
              }),
              3 + burstDraws);
}

TEST(ItemTypes, PickRandomNotLastNeverRepeatsAnIndex)
{
    // The values are 10..17, so a result minus 10 is the table index.
    const DWORD table[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // From state 1: 41 * 8 / 32767 = 0 is the remembered index, so 18467 * 7 / 32767 = 3 is drawn again.
    RandomReset();
    ResetPickRandomNotLast();
    EXPECT_EQ(PickRandomNotLast(table), 13u);
    DWORD last = 13;
    std::set<DWORD> seen;
    // Over 2000 picks, none repeats the one before it, all stay within the table, and every entry
    // is reached.
    for (int i = 0; i < 2000; ++i) {
        const DWORD next = PickRandomNotLast(table);
        ASSERT_NE(next, last);
        ASSERT_GE(next, 10u);
        ASSERT_LE(next, 17u);
        seen.insert(next);
        last = next;
    }
    EXPECT_EQ(seen.size(), 8u);
    // Clears the remembered index so other tests do not depend on the order they run in.
    ResetPickRandomNotLast();
}

TEST(ItemVisuals, BillboardAndModelBoxes)
{
    CItem item;
    item.SetType(kItemPellet, kAt, D3DXVECTOR3(), 0.0f, 1);
    item.SetBillboard(52.0f, D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f), 7);
    const BillboardDesc& b = item.GetBillboard();
    EXPECT_EQ(b.centre, kAt);
    // Size 52 gives a half size of 26 and a pickup box 13 units each way from the centre.
    EXPECT_EQ(b.halfSize, 26.0f);
    EXPECT_EQ(b.textureId, 7);
    EXPECT_EQ(item.GetPickupBox().min, kAt - D3DXVECTOR3(13, 13, 13));
    EXPECT_EQ(item.GetPickupBox().max, kAt + D3DXVECTOR3(13, 13, 13));
    EXPECT_EQ(item.GetEffectColour(), D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(item.GetModel(), nullptr);

    CTexturedModel model;
    // A model box 200 units on each side, centred at (200, 100, 200).
    model.SetBox(D3DXVECTOR3(100, 0, 100), D3DXVECTOR3(300, 200, 300));
    item.SetType(kItemTeleporter, kAt, D3DXVECTOR3(), 0.0f, 1);
    item.AttachModel(&model);
    EXPECT_EQ(item.GetModel(), &model);
    EXPECT_EQ(item.GetPickupBox().centre, kAt);
    // For a teleporter the pickup box is 1 % of the model's 200, so 2 units, and it is centred on
    // the item rather than on the model's box.
    EXPECT_NEAR(item.GetPickupBox().max.x - item.GetPickupBox().min.x, 2.0f, 1e-5f);  // 1 % of 200
    item.SetType(kItemApple, kAt, D3DXVECTOR3(), 100.0f, 1);
    item.AttachModel(&model);
    EXPECT_EQ(item.GetPickupBox().centre, kAt);
    // For an apple the box keeps the model's full 200-unit height.
    EXPECT_EQ(item.GetPickupBox().max.y - item.GetPickupBox().min.y, 200.0f);
    EXPECT_EQ(item.GetModel(), &model);  // SetType keeps the visual

    // A missing model (or one without a box) leaves a point box on the item.
    item.AttachModel(nullptr);
    EXPECT_EQ(item.GetPickupBox().min, kAt);
    EXPECT_EQ(item.GetPickupBox().max, kAt);
    CTexturedModel empty;
    // After Release the model counts as having no box, so the box shrinks to a point.
    empty.Release();
    item.AttachModel(&empty);
    EXPECT_EQ(item.GetPickupBox().max, kAt);
}

TEST(ItemEffects, TimerBobsAndTurnsOverTwoSeconds)
{
    CItem item;
    item.SetType(kItemPellet, kAt, D3DXVECTOR3(), 0.0f, 1);
    item.SetBillboard(52.0f, kWhite, 0);
    EXPECT_EQ(item.GetBobbingCentre(), kAt);  // a timer never started counts as ended
    // 0.5 s of the 2 s cycle leaves 1.5 s, raises the bob 1.5 units and turns the item 90 degrees,
    // that is 180 degrees per second.
    item.UpdateEffects(0.5f);
    EXPECT_FLOAT_EQ(item.GetEffectTimer().remaining, 1.5f);
    EXPECT_FLOAT_EQ(item.GetBobbingCentre().y, kAt.y + 1.5f);
    EXPECT_FLOAT_EQ(item.GetTurnDegrees(), 90.0f);
    item.UpdateEffects(1.0f);
    EXPECT_FLOAT_EQ(item.GetBobbingCentre().y, kAt.y + 1.5f);  // 6 x (1 - 0.75)
    EXPECT_FLOAT_EQ(item.GetTurnDegrees(), 270.0f);
    item.UpdateEffects(0.5f);
    // At exactly 2 s the timer reads 0. The next 0.25 s restarts it, giving 2 - 0.25 = 1.75.
    EXPECT_FLOAT_EQ(item.GetEffectTimer().remaining, 0.0f);
    item.UpdateEffects(0.25f);  // run out: restarted
    EXPECT_FLOAT_EQ(item.GetEffectTimer().remaining, 1.75f);

    // Taken: the timer stands, the pickup effect plays out.
    item.SetTaken(true);
    item.MoveEffect(kAt.x, kAt.y, kAt.z);
    EXPECT_FALSE(item.IsEffectFinished());
    // Capped at 200 steps of 0.05 s, that is 10 s.
    for (int i = 0; i < 200 && !item.IsEffectFinished(); ++i)
        item.UpdateEffects(0.05f);
    EXPECT_TRUE(item.IsEffectFinished());
    // While taken, the timer keeps the 1.75 it had.
    EXPECT_FLOAT_EQ(item.GetEffectTimer().remaining, 1.75f);

    CItem none;
    none.SetTaken(true);
    EXPECT_FALSE(none.IsEffectFinished());  // no effect: never finished
}

TEST(ItemEffects, OneShotEffectPlaysOnceWhileTheItemLies)
{
    CItem exit;
    exit.SetType(kItemExit, kAt, D3DXVECTOR3(), 0.0f, 1);
    // The one-shot effect runs on the pickup effect. More than 5 steps of 0.05 s means it lasts
    // longer than 0.25 s.
    exit.SetOneShotEffect(true);
    int steps = 0;
    while (exit.HasOneShotEffect() && steps < 1000) {
        exit.UpdateEffects(0.05f);
        ++steps;
    }
    EXPECT_FALSE(exit.HasOneShotEffect());
    EXPECT_GT(steps, 5);
    EXPECT_TRUE(exit.GetPickupEffect()->IsFinished());
}

TEST(ItemEffects, EffectParamsTextureBothEffects)
{
    CItem tele;
    tele.SetType(kItemTeleporter, kAt, D3DXVECTOR3(), 0.0f, 1);
    // After SetEffectParam(5, 6) both effects use 6 and 5 is kept. ApplyEffectParam then moves
    // both effects to the kept id.
    tele.SetEffectParam(5, 6);
    EXPECT_EQ(tele.GetEffectTextureId(), 5);
    EXPECT_EQ(tele.GetPickupEffect()->textureId, 6u);
    EXPECT_EQ(tele.GetIdleEffect()->textureId, 6u);
    tele.ApplyEffectParam();
    EXPECT_EQ(tele.GetPickupEffect()->textureId, 5u);
    EXPECT_EQ(tele.GetIdleEffect()->textureId, 5u);

    // A bomb of value 1 takes the kept id at once; value 2 does not.
    CItem bomb;
    // The ids are set before SetType. A value-1 bomb's effect takes the kept id 9, and a value-2
    // bomb's takes 0.
    bomb.SetEffectParam(9, 3);
    bomb.SetType(kItemBomb, kAt, D3DXVECTOR3(), 1.0f, 1);
    EXPECT_EQ(bomb.GetPickupEffect()->textureId, 9u);
    bomb.SetType(kItemBomb, kAt, D3DXVECTOR3(), 2.0f, 1);
    EXPECT_EQ(bomb.GetPickupEffect()->textureId, 0u);
}

TEST(ItemCopy, CopiesOwnFreshEffects)
{
    CTexturedModel model;
    model.SetBox(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
    CItem source(kItemShot, 2);
    source.SetBillboard(40.0f, D3DXCOLOR(1, 0, 0, 1), 4);
    source.SetEffectParam(4, 8);
    source.MoveTo(kAt);
    source.SetVelocity(D3DXVECTOR3(400, 0, 0));
    source.SetTaken(true);

    CItem copy(source);
    EXPECT_EQ(copy.GetType(), kItemShot);
    EXPECT_EQ(copy.GetBlendMode(), 2);
    EXPECT_EQ(copy.GetPosition(), kAt);
    // The copy keeps the billboard, so size 40 gives half size 20, centred on the moved position.
    EXPECT_EQ(copy.GetBillboard().halfSize, 20.0f);
    EXPECT_EQ(copy.GetBillboard().centre, kAt);
    EXPECT_EQ(copy.GetPickupBox().centre, kAt);
    EXPECT_EQ(copy.GetEffectTextureId(), 4);
    ASSERT_NE(copy.GetPickupEffect(), nullptr);
    // The copy gets its own effect object, but it carries over the texture id 8.
    EXPECT_NE(copy.GetPickupEffect(), source.GetPickupEffect());
    EXPECT_EQ(copy.GetPickupEffect()->textureId, 8u);
    EXPECT_EQ(copy.GetVelocity(), D3DXVECTOR3());  // the firing code sets it
    EXPECT_FALSE(copy.IsTaken());

    // Assignment replaces the effects; self-assignment keeps a working item.
    CItem other(kItemTeleporter, 1);
    other.AttachModel(&model);
    copy = other;
    EXPECT_EQ(copy.GetType(), kItemTeleporter);
    EXPECT_EQ(copy.GetModel(), &model);
    ASSERT_NE(copy.GetIdleEffect(), nullptr);
    EXPECT_NE(copy.GetIdleEffect(), other.GetIdleEffect());
    // The teleporter's own pickup texture 0 replaces the 8 the copy had before.
    EXPECT_EQ(copy.GetPickupEffect()->textureId, 0u);
    CItem& self = copy;
    copy = self;
    EXPECT_EQ(copy.GetType(), kItemTeleporter);
    ASSERT_NE(copy.GetIdleEffect(), nullptr);
    // Updating after self-assignment checks the effects still work.
    copy.UpdateEffects(0.1f);

    // Copying from null resets the item to type none with no effects.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetType(), kItemNone);
    EXPECT_EQ(copy.GetPickupEffect(), nullptr);
    EXPECT_EQ(copy.GetIdleEffect(), nullptr);

    // Copies of copies, all destroyed: nothing freed twice (checked under ASan).
    std::vector<CItem> shots(5, source);
    shots.push_back(copy);
    shots.erase(shots.begin());
}

// ---- text record ----

std::string Written(const CItem& item)
{
    std::ostringstream os;
    // The classic locale keeps number output locale-independent, so the expected text can be
    // matched.
    os.imbue(std::locale::classic());
    CItem::Write(os, item);
    return os.str();
}

TEST(ItemRecord, WritesTheRecordTokensInOrder)
{
    CItem item;
    item.SetType(kItemApple, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, -0.5f, 0), 100.0f, 1);
    // Tokens in order: type (decimal), target, then value and position, then blend mode and gift
    // flag.
    EXPECT_EQ(Written(item), "8209\n0 -0.5 0\n 100 1 2 3\n 1 0");
}

TEST(ItemRecord, RoundTripsExactly)
{
    CItem item;
    // Values with no short exact decimal form check that the text keeps every bit.
    item.SetType(kItemTeleporter, D3DXVECTOR3(1.0f / 3.0f, -2.1f, 1e-7f), D3DXVECTOR3(0.1f, 64.0f, -1e6f), 0.3f, 2);
    // Two records back to back: each Read must stop at the end of its own record, and the stream
    // must be at eof after the second.
    std::istringstream is(Written(item) + "\n" + Written(item));
    is.imbue(std::locale::classic());
    for (int i = 0; i < 2; ++i) {
        CItem back(0, 1);
        ASSERT_TRUE(CItem::Read(is, back));
        EXPECT_EQ(back.GetType(), kItemTeleporter);
        EXPECT_EQ(back.GetPosition(), item.GetPosition());
        EXPECT_EQ(back.GetTarget(), item.GetTarget());
        EXPECT_EQ(back.GetValue(), 0.3f);
        EXPECT_EQ(back.GetBlendMode(), 2);
        EXPECT_NE(back.GetIdleEffect(), nullptr);
    }
    EXPECT_TRUE(is.eof());

    // A gift goes out as its hidden type with flag 1 and is drawn again when read.
    CItem gift;
    RandomReset();
    gift.SetType(kItemGift, kAt, D3DXVECTOR3(), 0.0f, 1);
    const std::string text = Written(gift);
    EXPECT_EQ(text.substr(0, 5), "8197\n");  // 0x2005
    EXPECT_EQ(text.substr(text.size() - 2), " 1");
    std::istringstream gis(text);
    CItem back;
    // Reading a record with the gift flag makes a gift again, with a fresh random draw.
    ASSERT_TRUE(CItem::Read(gis, back));
    EXPECT_TRUE(back.IsGift());
    EXPECT_EQ(back.GetSpriteIndex(), kGiftSprite);
    EXPECT_EQ(back.GetPosition(), kAt);
}

TEST(ItemRecord, RefusesBrokenAndHostileRecords)
{
    const std::string good = "8209\n0 0 0\n 100 1 2 3\n 1 0";
    std::vector<std::string> bad;
    // Every prefix that ends before a space or newline, so each one cuts off a later token.
    for (std::size_t n = 0; n + 1 < good.size(); ++n)
        if (good[n] == ' ' || good[n] == '\n')
            bad.push_back(good.substr(0, n));  // breaks off before a token
    bad.insert(bad.end(), {
                              "4176\n0 0 0\n 0 1 2 3\n 1 0",        // 0x1050: not an item type
                              "-1\n0 0 0\n 0 1 2 3\n 1 0",          // negative type
                              "99999999999\n0 0 0\n 0 1 2 3\n 1 0", // beyond 32 bits
                              "8197\n0 0 0\n 2500 1 2 3\n 1 0",     // points: sprite 29
                              "8197\n0 0 0\n -600 1 2 3\n 1 0",     // points: sprite 254
                              "4097\n0 0 0\n 1e20 1 2 3\n 1 0",     // value beyond an integer
                              "4097\n0 0 0\n nan 1 2 3\n 1 0",
                              "4097\n0 0 0\n 1e99 1 2 3\n 1 0",
                              "4097\n0 x 0\n 0 1 2 3\n 1 0",
                              "4097\n0 0 0\n 0 1 2 3\n 99999999999 0",
                              "4097\n0 0 0\n 0 1 2 3\n 1 zz",
                          });
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        std::istringstream is(text);
        CItem item(kItemTeleporter, 1);
        EXPECT_FALSE(CItem::Read(is, item));
        // A failed Read must still leave the item as type none with no effects, even though it
        // started as a teleporter.
        EXPECT_EQ(item.GetType(), kItemNone);
        EXPECT_EQ(item.GetPickupEffect(), nullptr);
        EXPECT_EQ(item.GetIdleEffect(), nullptr);
    }

    // Edge values that stay inside the tables are kept as they are.
    struct Ok {
        std::string text;
        DWORD type;
        BYTE sprite;
        float value;
    };
    const std::vector<Ok> ok = {
        {"8197\n0 0 0\n 2499 1 2 3\n 1 0", kItemPoints, 28, 2499.0f},
        {"8197\n0 0 0\n 0 1 2 3\n 1 0", kItemPoints, 4, 0.0f},
        {"4098\n0 0 0\n 3 1 2 3\n 1 0", kItemBomb, 2, 0.0f},  // a "boom" of value 3 becomes value 0
        {"4098\n0 0 0\n 2 1 2 3\n 1 0", kItemBomb, 4, 2.0f},
        {"4098\n0 0 0\n 300 1 2 3\n 1 0", kItemBomb, 2, 0.0f},
        {"0\n0 0 0\n 0 0 0 0\n 1 0", kItemNone, 0, 0.0f},
        {"4176\n0 0 0\n 0 1 2 3\n 1 1", kItemPoints, kGiftSprite, 200.0f},  // a gift's stored type is not used
    };
    for (const Ok& c : ok) {
        SCOPED_TRACE(c.text);
        std::istringstream is(c.text);
        CItem item;
        // From state 1 the gift's fresh draws give a 200-point bonus, whatever type is stored.
        RandomReset();
        EXPECT_TRUE(CItem::Read(is, item));
        EXPECT_EQ(item.GetType(), c.type);
        EXPECT_EQ(item.GetSpriteIndex(), c.sprite);
        EXPECT_EQ(item.GetValue(), c.value);
        EXPECT_TRUE(IsValidItemSprite(item.GetSpriteIndex()));
    }
}

TEST(ItemRecord, SpriteIndexOfValuesFromCodeIsDefined)
{
    // Values set by code rather than read are not refused, but never overflow.
    CItem item;
    // Extreme values must still give a defined sprite index. The result is not checked, only that
    // the call completes.
    for (const float v : {3e9f, -3e9f, 1e38f, -1e38f}) {
        item.SetType(kItemPoints, kAt, D3DXVECTOR3(), v, 1);
        (void)item.GetSpriteIndex();
    }
    item.SetType(kItemPoints, kAt, D3DXVECTOR3(), 300.9f, 1);
    // The fraction is dropped: 300.9 gives the same sprite as 300.
    EXPECT_EQ(item.GetSpriteIndex(), 7);
}

}  // namespace
