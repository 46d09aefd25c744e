/*
 * Tests SkinFrame's tree and keyframe animation. AddChild's sibling order and FindFrame's
 * pre-order, case-sensitive name search are checked first. FindKeys is then checked for the two
 * keys and the fraction it picks around a time, in looping and non-looping ranges. ApplyAnimation
 * is checked as it poses pTarget->matLocal from matrix, scale, rotation or position keys. Helpers
 * build named frames and key arrays with known ticks, so the expected values can be worked out by
 * hand.
 */
#include "models/SkinFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

SkinFrame* Named(const char* name)
{
    // The name is copied into the frame's own buffer, including the terminator.
    SkinFrame* frame = new SkinFrame;
    frame->name.reset(new char[std::strlen(name) + 1]);
    std::strcpy(frame->name.get(), name);
    return frame;
}

std::string ChildOrder(const SkinFrame& parent)
{
    std::string out;
    // Walks the sibling chain from the first child, joining the names.
    for (const SkinFrame* c = parent.pFirstChild; c; c = c->pSibling)
        out += c->name.get();
    return out;
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
    }
}

// The first child stays first, and each later child is inserted straight after it, so adding 1, 2,
// 3, 4 gives 1, 4, 3, 2.
TEST(SkinFrameTest, LaterChildrenFollowTheFirstInReverseOrder)
{
    SkinFrame root;
    for (const char* name : {"1", "2", "3", "4"})
        root.AddChild(Named(name));
    EXPECT_EQ(ChildOrder(root), "1432");
}

TEST(SkinFrameTest, FindFrameIsPreOrderExactAndCaseSensitive)
{
    SkinFrame root;
    SkinFrame* a = Named("a");
    SkinFrame* deep = Named("twin");
    SkinFrame* b = Named("b");
    SkinFrame* shallow = Named("twin");
    root.AddChild(a);
    a->AddChild(deep);
    root.AddChild(b);
    b->AddChild(shallow);
    EXPECT_EQ(root.FindFrame("twin"), deep); // a's subtree comes before b
    EXPECT_EQ(root.FindFrame("b"), b);
    EXPECT_EQ(root.FindFrame("Twin"), nullptr);
    EXPECT_EQ(root.FindFrame("tw"), nullptr);
    // A null name and an empty name both find nothing; the unnamed root does not match "".
    EXPECT_EQ(root.FindFrame(nullptr), nullptr);
    EXPECT_EQ(root.FindFrame(""), nullptr); // the root has no name
}

// Position keys at ticks 10, 20, 30, 40 whose x is their tick.
void SetPositionKeys(SkinFrame& node, const std::vector<DWORD>& times)
{
    // Each key's x equals its tick, so tests can check the interpolated value directly.
    node.numPositionKeys = static_cast<DWORD>(times.size());
    node.pPositionKeys.reset(new PositionKey[times.size()]);
    for (size_t i = 0; i < times.size(); ++i)
        node.pPositionKeys[i] = {times[i], D3DXVECTOR3(static_cast<float>(times[i]), 0, 0)};
}

// Times count from the range start. For example, time 17 with start 10 is tick 27, which lies
// between keys 20 and 30 with fraction (27 − 20) / 10 = 0.7. Looping wraps inside the range; past
// the end, a key on the end tick or the last key is held.
TEST(SkinFrameTest, FindKeysTable)
{
    struct Case {
        const char* what;
        std::vector<DWORD> times;
        float time, start, end;
        bool loop;
        DWORD previous, next;
        float fraction;
    } cases[] = {
        {"looping range wraps: 10 + fmod(65, 30) = 15", {10, 20, 30, 40}, 65, 10, 40, true, 0, 1, 0.5f},
        {"time 0 at a start key", {10, 20, 30, 40}, 0, 10, 40, false, 0, 1, 0.0f},
        {"between two keys", {10, 20, 30, 40}, 17, 10, 40, false, 1, 2, 0.7f},
        {"past the end, key on the end tick: held", {10, 20, 30, 40}, 45, 10, 40, false, 3, 3, 0.0f},
        {"past the end, no key on it: pose of the end tick", {10, 20, 30, 40}, 90, 10, 35, false, 2, 3, 0.5f},
        {"past the end beyond the last key: last key held", {10, 20, 30, 40}, 90, 10, 60, false, 3, 3, 0.0f},
        {"range starts before the first key: first key", {10, 20, 30, 40}, 2, 0, 40, false, 0, 0, 0.0f},
        {"looping past the last key: last key held", {10, 20, 30, 40}, 55, 0, 100, true, 3, 3, 0.0f},
        {"empty array", {}, 5, 0, 10, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFrame node;
        SetPositionKeys(node, c.times);
        // The outputs start at values no case expects, so an output left unwritten fails the test.
        float fraction = -1;
        DWORD previous = 99;
        DWORD next = 99;
        node.FindKeys(kFindPositionKeys, c.time, c.start, c.end, c.loop, &fraction, &previous, &next);
        EXPECT_EQ(previous, c.previous);
        EXPECT_EQ(next, c.next);
        EXPECT_NEAR(fraction, c.fraction, 1e-6f);
    }
}

TEST(SkinFrameTest, KeyTypesOfFindKeysAreMatrixScaleRotationPosition)
{
    SkinFrame node;
    node.numScaleKeys = 2;
    node.pScaleKeys.reset(new ScaleKey[2]{{0, {}}, {100, {}}});
    float fraction = 0;
    DWORD previous = 0;
    DWORD next = 0;
    // The scale keys are picked: tick 25 between keys 0 and 100 gives fraction 0.25.
    node.FindKeys(kFindScaleKeys, 25, 0, 100, false, &fraction, &previous, &next);
    EXPECT_FLOAT_EQ(fraction, 0.25f);
    node.FindKeys(kFindPositionKeys, 25, 0, 100, false, &fraction, &previous, &next); // none
    EXPECT_EQ(fraction, 0.0f);
}

TEST(SkinFrameTest, PositionKeysAloneGiveATranslation)
{
    SkinFrame target;
    D3DXMatrixRotationX(&target.matLocal, 1.0f);
    SkinFrame node;
    SetPositionKeys(node, {0, 10});
    node.pPositionKeys[1].position = D3DXVECTOR3(10, 4, 2);
    node.pTarget = &target;
    // Halfway between (0,0,0) and (10,4,2) gives a translation of (5,2,1), and the target's
    // earlier rotation is replaced entirely.
    node.ApplyAnimation(5, 0, 10, false);
    D3DXMATRIX expected;
    D3DXMatrixTranslation(&expected, 5, 2, 1);
    ExpectMatrixNear(target.matLocal, expected);
}

TEST(SkinFrameTest, RotationKeysKeepTheRestTranslationAndTurnTheOtherWay)
{
    SkinFrame target;
    D3DXMatrixTranslation(&target.matRest, 1, 2, 3);
    SkinFrame node;
    node.pTarget = &target;
    // A quarter turn about y, kept with w negated when posed.
    D3DXQUATERNION quarter;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXQuaternionRotationAxis(&quarter, &up, D3DX_PI / 2);
    node.numRotationKeys = 2;
    node.pRotationKeys.reset(new RotationKey[2]{{0, quarter}, {10, quarter}});
    // With no position keys the translation comes from matRest, and the quaternion is applied with
    // w negated, so +π/2 about y poses as −π/2.
    node.ApplyAnimation(0, 0, 10, false);
    D3DXMATRIX turn;
    D3DXMATRIX move;
    D3DXMATRIX expected;
    D3DXMatrixRotationY(&turn, -D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 1, 2, 3);
    D3DXMatrixMultiply(&expected, &turn, &move);
    ExpectMatrixNear(target.matLocal, expected);
}

TEST(SkinFrameTest, RotationNeighboursWrapAroundTheArray)
{
    SkinFrame target;
    SkinFrame node;
    node.pTarget = &target;
    D3DXQUATERNION q[3];
    const D3DXVECTOR3 axis(0.3f, 1, 0.2f);
    for (int i = 0; i < 3; ++i)
        D3DXQuaternionRotationAxis(&q[i], &axis, 0.4f * static_cast<float>(i * i + 1));
    node.numRotationKeys = 3;
    node.pRotationKeys.reset(new RotationKey[3]{{0, q[0]}, {10, q[1]}, {20, q[2]}});
    // Time 4 between ticks 0 and 10 gives fraction 0.4. The neighbour before key 0 wraps round to
    // key 2, and the one after key 1 is key 2.
    node.ApplyAnimation(4, 0, 20, false); // between keys 0 and 1: outer neighbours 2 and 2
    D3DXQUATERNION a;
    D3DXQUATERNION b;
    D3DXQUATERNION c;
    D3DXQUATERNION blended;
    D3DXQuaternionSquadSetup(&a, &b, &c, &q[2], &q[0], &q[1], &q[2]);
    D3DXQuaternionSquad(&blended, &q[0], &a, &b, &c, 0.4f);
    blended.w = -blended.w;
    D3DXMATRIX expected;
    D3DXMatrixRotationQuaternion(&expected, &blended);
    ExpectMatrixNear(target.matLocal, expected);
}

TEST(SkinFrameTest, ScaleRotationTranslationCompose)
{
    SkinFrame target;
    SkinFrame node;
    node.pTarget = &target;
    node.numScaleKeys = 1;
    node.pScaleKeys.reset(new ScaleKey[1]{{0, D3DXVECTOR3(2, 2, 2)}});
    node.numPositionKeys = 1;
    node.pPositionKeys.reset(new PositionKey[1]{{0, D3DXVECTOR3(0, 5, 0)}});
    node.ApplyAnimation(0, 0, 10, true);
    D3DXVECTOR3 p;
    const D3DXVECTOR3 one(1, 0, 0);
    D3DXVec3TransformCoord(&p, &one, &target.matLocal);
    // (1,0,0) is scaled to (2,0,0) and then moved by (0,5,0).
    EXPECT_EQ(p, D3DXVECTOR3(2, 5, 0)); // scaled first, then moved
}

TEST(SkinFrameTest, MatrixKeysSwitchAboveHalfway)
{
    SkinFrame target;
    SkinFrame node;
    node.pTarget = &target;
    node.numMatrixKeys = 2;
    node.pMatrixKeys.reset(new MatrixKey[2]);
    node.pMatrixKeys[0].time = 0;
    D3DXMatrixTranslation(&node.pMatrixKeys[0].matrix, 1, 0, 0);
    node.pMatrixKeys[1].time = 10;
    D3DXMatrixTranslation(&node.pMatrixKeys[1].matrix, 2, 0, 0);
    // Position keys are ignored when matrix keys exist.
    node.numPositionKeys = 1;
    node.pPositionKeys.reset(new PositionKey[1]{{0, D3DXVECTOR3(9, 9, 9)}});
    // Matrix keys are not blended: a fraction of 0.5 keeps the first key, and 0.55 switches to the
    // second.
    node.ApplyAnimation(5, 0, 10, false);
    EXPECT_EQ(target.matLocal._41, 1.0f);
    node.ApplyAnimation(5.5f, 0, 10, false);
    EXPECT_EQ(target.matLocal._41, 2.0f);
}

TEST(SkinFrameTest, NodesWithoutKeysOrTargetChangeNothing)
{
    SkinFrame target;
    D3DXMatrixRotationZ(&target.matLocal, 0.5f);
    const D3DXMATRIX before = target.matLocal;
    SkinFrame node;
    node.pTarget = &target;
    node.ApplyAnimation(3, 0, 10, true);
    // The target stays unchanged, compared byte for byte, when there are no keys.
    EXPECT_EQ(std::memcmp(&target.matLocal, &before, sizeof before), 0);
    SkinFrame orphan;
    SetPositionKeys(orphan, {0, 10});
    // A node with keys but a null target must return without writing anything.
    orphan.ApplyAnimation(3, 0, 10, true); // no target: nothing to write
}

} // namespace
