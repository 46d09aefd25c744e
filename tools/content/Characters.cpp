// The animated characters. Each is a few rounded parts, every part following
// one bone, with animations made from the bones' roles (legs swing, arms
// swing, the body bobs, squashes or rolls) in the order of the game's
// animation states: the player idle, walk, jump; a monster idle, walk (chase),
// run (flee), die, freeze, rest (state 5, not used), jump (leap), wait.
#include "tools/content/Models.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {

// Texture paths given to Material by the characters below. Several models share each one, so
// changing a path here changes every material that uses it.
const char* const kSkinTexture = "persos\\peau.dds";
const char* const kFeetTexture = "persos\\pied2.dds";
const char* const kStoneTexture = "modeles\\pierre.dds";
const char* const kMetalTexture = "modeles\\metal.dds";
const char* const kWoodTexture = "modeles\\bois.dds";

// The names are in the order AddAnimations appends a player's animations. This list and that
// function have to be changed together. The function-local static is built on the first call, and
// the returned reference stays valid for the rest of the run.
const std::vector<std::string>& PlayerAnimations()
{
    static const std::vector<std::string> names{"idle", "walk", "jump"};
    return names;
}

// Same order as the monster branch of AddAnimations, so index 5 is "rest". Code that looks an
// animation up by position in this list depends on the two staying in step.
const std::vector<std::string>& MonsterAnimations()
{
    static const std::vector<std::string> names{"idle", "walk", "run", "die", "freeze", "rest", "jump", "wait"};
    return names;
}

namespace {

// kTau is a full turn. Every animation multiplies its phase p by kTau, so sin(kTau * p) runs
// through exactly one period as p goes from 0 to 1.
constexpr float kPi = 3.14159265f;
constexpr float kTau = 6.2831853f;

using V = D3DXVECTOR3;

// Rotation taking +y onto the direction d.
D3DXMATRIX AlongY(const V& d)
{
    // The angle comes from atan2 of the cross product's length (the sine) and the dot product (the
    // cosine), which gives a result between 0 and pi without a separate acos. The cross product
    // itself is the rotation axis. For d = (0, 2, 0): s = 0 and c = 1, so the function returns the
    // identity.
    D3DXMATRIX r;
    V n;
    D3DXVec3Normalize(&n, &d);
    const V y(0, 1, 0);
    V axis;
    D3DXVec3Cross(&axis, &y, &n);
    const float s = D3DXVec3Length(&axis);
    const float c = D3DXVec3Dot(&y, &n);
    // When d is parallel to +y, the cross product is too short to serve as an axis. d pointing
    // along +y needs no turn. d pointing along -y, for example (0, -3, 0) with c = -1, is flipped
    // by a half turn about x.
    if (s < 1e-6f) {
        if (c > 0.0f)
            D3DXMatrixIdentity(&r);
        else
            D3DXMatrixRotationX(&r, kPi);
        return r;
    }
    D3DXMatrixRotationAxis(&r, &axis, std::atan2(s, c));
    return r;
}

D3DXMATRIX Compose(const V& scale, const D3DXMATRIX& rotation, const V& at)
{
    // D3DX multiplies row vectors on the left, so S * R * T scales first, then rotates, then
    // moves. Swapping the order would rotate or scale the translation too.
    D3DXMATRIX s, t, out;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixTranslation(&t, at.x, at.y, at.z);
    D3DXMatrixMultiply(&out, &s, &rotation);
    D3DXMatrixMultiply(&out, &out, &t);
    return out;
}

// Holds the model being built, plus each bone's model-space position. Callers give every bone and
// part in model space, and Bone turns the bone positions into the parent-relative offsets the
// model stores. A bone must be added before any part or child bone names it, or Find throws.
class Builder {
public:
    SkinnedModel model;

    int Bone(const std::string& name, const std::string& parent, const V& worldPosition)
    {
        // An empty parent makes a top-level bone with index -1. Any other name must already exist,
        // or the build stops with "no bone".
        const int p = parent.empty() ? -1 : Find(parent);
        // m_world gets exactly one entry per call. Indexing it with the parent's bone index
        // therefore relies on every bone being added through this method.
        const V base = p >= 0 ? m_world[static_cast<std::size_t>(p)] : V(0, 0, 0);
        m_world.push_back(worldPosition);
        // The rest offset is relative to the parent. For example, head at (0, 33, 0) under body at
        // (0, 21, 0) is stored as (0, 12, 0).
        return model.AddBone(name, p, worldPosition - base);
    }
    int Find(const std::string& name) const
    {
        // Throwing turns a misspelt bone name into a build error instead of a part silently
        // attached to index -1.
        const int i = model.FindBone(name);
        if (i < 0)
            throw std::runtime_error("no bone " + name);
        return i;
    }
    int Material(const Colour& c, const char* texture = nullptr, float power = 24.0f, float specular = 0.25f,
                 const Colour& emissive = {0, 0, 0, 1})
    {
        // Returns the material's index for use in parts. A null texture gives an untextured
        // material. The default emissive is black with alpha 1.
        return model.mesh.AddMaterial(c, texture, power, specular, emissive);
    }
    // Looking up the bone here means any misspelt bone name in a part call throws.
    Part At(const std::string& bone, const D3DXMATRIX& m, int material) const { return {m, material, Find(bone)}; }

    void Sphere(const std::string& bone, const V& c, const V& r, int material, float yaw = 0, float pitch = 0,
                float roll = 0, int slices = 16, int stacks = 10)
    {
        // c is the centre in model space, r the three radii, and yaw, pitch and roll turn the
        // ellipsoid. slices and stacks set its tessellation.
        AddSphere(model.mesh, At(bone, Place(c.x, c.y, c.z, r.x, r.y, r.z, yaw, pitch, roll), material), slices,
                  stacks);
    }
    void Box(const std::string& bone, const V& c, const V& half, int material, float yaw = 0, float pitch = 0,
             float roll = 0)
    {
        // half holds half the box's size on each axis, so {10, 1, 15} makes a box 20 by 2 by 30.
        AddBox(model.mesh, At(bone, Place(c.x, c.y, c.z, half.x, half.y, half.z, yaw, pitch, roll), material));
    }
    void Tube(const std::string& bone, const V& a, const V& b, float radius, int material, int slices = 10)
    {
        // The y scale of half the length, placed at the midpoint, fits a cylinder running from y =
        // -1 to y = 1 onto the segment a to b. For a = (12, 20, 1) and b = (15.5, 14, 2): d =
        // (3.5, -6, 1), its length is about 7.02, the y scale is about 3.51, and the centre is
        // (13.75, 17, 1.5).
        const V d = b - a;
        AddCylinder(model.mesh,
                    At(bone, Compose({radius, D3DXVec3Length(&d) * 0.5f, radius}, AlongY(d), (a + b) * 0.5f), material),
                    slices);
    }
    void Cone(const std::string& bone, const V& base, const V& tip, float radius, int material, int slices = 10)
    {
        // Unlike Tube, the y scale is the full length and the shape is placed at base, so the
        // shape's y = 0 lands on base and y = 1 on tip. For the horn from (-5.5, 33.5, 1) to
        // (-9.5, 41, -1), the length is sqrt(76.25), about 8.73.
        const V d = tip - base;
        AddCone(model.mesh, At(bone, Compose({radius, D3DXVec3Length(&d), radius}, AlongY(d), base), material), slices);
    }
    void Lathe(const std::string& bone, const D3DXMATRIX& at, const std::vector<std::array<float, 2>>& profile,
               int material, int slices = 16)
    {
        // Takes the placement matrix whole rather than building it from a centre and radii, so
        // callers can turn the lathe's axis, as the rocket does.
        AddLathe(model.mesh, At(bone, at, material), profile, slices);
    }
    void Torus(const std::string& bone, const D3DXMATRIX& at, float tube, int material)
    {
        // The matrix sets the ring's size and facing, and tube is passed through to AddTorus with
        // it.
        AddTorus(model.mesh, At(bone, at, material), tube);
    }
    // Two eyes looking forward: white balls with dark pupils.
    void Eyes(const std::string& bone, const V& centre, float spacing, float radius, int white, int pupil,
              float pupilScale = 0.5f)
    {
        // side takes the values -1 and +1, putting the eyes spacing/2 to each side of centre. Each
        // pupil sits 0.72 radius forward and 0.1 radius up, flattened in z. With spacing 9 and
        // radius 3.6 the eyes are at x = plus or minus 4.5, and each pupil is about 2.59 in front
        // with radius 1.8.
        for (int side = -1; side <= 1; side += 2) {
            const V c = centre + V(spacing * 0.5f * static_cast<float>(side), 0, 0);
            Sphere(bone, c, {radius, radius, radius * 0.85f}, white, 0, 0, 0, 12, 8);
            Sphere(bone, c + V(0, radius * 0.1f, radius * 0.72f),
                   {radius * pupilScale, radius * pupilScale, radius * pupilScale * 0.6f}, pupil, 0, 0, 0, 10, 6);
        }
    }

private:
    // One model-space position per bone, in the order the bones were added. It is never rescaled,
    // so bones added after ScaleModel would not line up with the scaled ones.
    std::vector<V> m_world;
};

// Uniform scale of a finished model (mesh and bone offsets).
void ScaleModel(SkinnedModel& model, float k)
{
    // Rest offsets are relative to the parent, so scaling them, together with the vertices, scales
    // the whole skeleton about the origin. Parts added afterwards are not scaled. Pose offsets set
    // later by animations are not scaled either.
    for (MeshVertex& v : model.mesh.vertices)
        v.position *= k;
    for (Bone& b : model.bones)
        b.rest *= k;
}

// ---- Animations ----

struct Roles {
    // Bone indices for each role, or -1 where the model has no such bone. Get then returns null,
    // and every animation step for that role is skipped.
    int root = -1, body = -1, head = -1, armL = -1, armR = -1, legL = -1, legR = -1;
    std::vector<int> hems; // ghost hem pieces
    std::vector<int> spin; // wheels and the like, turning in walk
};

struct Style {
    // The swing values are pitch amplitudes in radians. bob and hop are heights in model units.
    // lean only takes effect when amp is above 1.
    float legSwing = 0.6f, armSwing = 0.5f, bob = 1.0f, hop = 0.0f, lean = 0.15f;
    float squash = 0.0f; // blob squash and stretch
    bool rolls = false;  // the body rolls forward (a ball)
    bool floats = false; // no feet on the ground (a ghost)
    float jitter = 0.0f; // head shakes
    float spinRate = 2.0f;
};

Roles FindRoles(const SkinnedModel& m)
{
    Roles r;
    r.root = m.FindBone("root");
    r.body = m.FindBone("body");
    r.head = m.FindBone("head");
    r.armL = m.FindBone("armL");
    r.armR = m.FindBone("armR");
    r.legL = m.FindBone("legL");
    r.legR = m.FindBone("legR");
    for (std::size_t i = 0; i < m.bones.size(); ++i) {
        // rfind(prefix, 0) == 0 is a starts-with test: it only checks a match at position 0.
        if (m.bones[i].name.rfind("hem", 0) == 0)
            r.hems.push_back(static_cast<int>(i));
        if (m.bones[i].name.rfind("wheel", 0) == 0)
            r.spin.push_back(static_cast<int>(i));
    }
    return r;
}

BonePose* Get(Pose& pose, int bone)
{
    // A null result for a missing role lets each animation write only the bones a model has.
    return bone >= 0 ? &pose[static_cast<std::size_t>(bone)] : nullptr;
}

void Walk(const Roles& r, const Style& st, float p, float amp, Pose& pose)
{
    const float s = std::sin(kTau * p);
    // bounce runs from 0 to 1 twice per cycle: it is 0 at p = 0 and p = 0.5 and peaks at p = 0.25
    // and p = 0.75, giving one lift per step. The legs swing in opposite directions, and each arm
    // swings against its own leg.
    const float bounce = 0.5f - 0.5f * std::cos(2.0f * kTau * p);
    if (auto* b = Get(pose, r.legL))
        b->pitch = st.legSwing * s * amp;
    if (auto* b = Get(pose, r.legR))
        b->pitch = -st.legSwing * s * amp;
    if (auto* b = Get(pose, r.armL))
        b->pitch = -st.armSwing * s * amp;
    if (auto* b = Get(pose, r.armR))
        b->pitch = st.armSwing * s * amp;
    if (auto* b = Get(pose, r.body)) {
        b->offset.y = st.bob * amp * bounce;
        b->roll = 0.06f * s;
        // Plain walking (amp 1) gives no lean, and running (amp 1.5) gives st.lean. For example,
        // the red monster's lean of 0.2 leans it 0.2 radians when running. A floating ghost always
        // tips forward an extra 0.2.
        b->pitch = st.lean * (amp - 1.0f) * 2.0f + (st.floats ? 0.2f : 0.0f);
        if (st.squash > 0.0f) {
            // At full squash the body stretches up by k and narrows by k/2 on the other two axes.
            // With the blob's 0.12 at amp 1, the peak scale is 0.94, 1.12, 0.94.
            const float k = std::sin(2.0f * kTau * p) * st.squash * amp;
            b->scale = {1.0f - k * 0.5f, 1.0f + k, 1.0f - k * 0.5f};
        }
        // A rolling body overwrites the lean and turns one full revolution per walk cycle.
        if (st.rolls)
            b->pitch = kTau * p;
    }
    if (auto* b = Get(pose, r.root)) {
        // fabs makes two hops per cycle, one for each half-swing. For the blob's hop of 4 at amp
        // 1, the root rises up to 4.
        if (st.hop > 0.0f)
            b->offset.y = st.hop * amp * std::fabs(s);
        // Floating replaces any hop, with two rises and falls of 1.5 per cycle.
        if (st.floats)
            b->offset.y = 1.5f * std::sin(2.0f * kTau * p);
    }
    if (auto* b = Get(pose, r.head)) {
        if (st.jitter > 0.0f)
            b->roll = st.jitter * std::sin(3.0f * kTau * p);
    }
    // Each hem lobe lags the one before it by 1.7 radians, so the waves travel around the hem.
    for (std::size_t i = 0; i < r.hems.size(); ++i)
        pose[static_cast<std::size_t>(r.hems[i])].pitch =
            0.35f * std::sin(kTau * p + static_cast<float>(i) * 1.7f) * amp;
    // The wheels turn spinRate full turns per walk cycle: 2 for the cart, 3 for the skateboard.
    for (int w : r.spin)
        pose[static_cast<std::size_t>(w)].pitch = kTau * p * st.spinRate;
}

// One gentle breath per cycle: the body rises by 0.4 bob and stretches by 2.5%, the arms sway out,
// and the head turns 0.2 radians each way. The monsters' "rest" reuses this pose.
void Idle(const Roles& r, const Style& st, float p, Pose& pose)
{
    const float s = std::sin(kTau * p);
    if (auto* b = Get(pose, r.body)) {
        b->offset.y = 0.4f * st.bob * s;
        b->scale.y = 1.0f + 0.025f * s;
        if (st.rolls)
            b->pitch = 0.12f * s;
    }
    if (auto* b = Get(pose, r.armL))
        b->roll = -0.08f - 0.06f * s;
    if (auto* b = Get(pose, r.armR))
        b->roll = 0.08f + 0.06f * s;
    if (auto* b = Get(pose, r.head))
        b->yaw = 0.2f * std::sin(kTau * p);
    if (st.floats)
        if (auto* b = Get(pose, r.root))
            b->offset.y = 2.0f * s;
    // The hems wave twice per cycle, each one a radian behind the last.
    for (std::size_t i = 0; i < r.hems.size(); ++i)
        pose[static_cast<std::size_t>(r.hems[i])].pitch = 0.2f * std::sin(kTau * p * 2.0f + static_cast<float>(i));
}

void Jump(const Roles& r, const Style& st, float p, Pose& pose)
{
    float squat = 0.0f, stretch = 0.0f, tuck = 0.0f;
    // There are three phases. Up to p = 0.15 the character crouches. Up to p = 0.85 it is in the
    // air, with a running from 0 to 1. At the end it lands with a smaller crouch.
    if (p < 0.15f) {
        squat = SmoothStep(0.0f, 0.15f, p);
    } else if (p < 0.85f) {
        const float a = (p - 0.15f) / 0.7f;
        squat = 1.0f - SmoothStep(0.0f, 0.15f, a);
        stretch = std::sin(kPi * a);
        tuck = std::sin(kPi * a);
    } else {
        // The landing crouch peaks at 0.6 when p = 0.925. There the body's y scale is 0.88, x and
        // z are 1.072, and it sits 1.2 lower. It returns to 0 at p = 1.
        squat = std::sin(kPi * (p - 0.85f) / 0.15f) * 0.6f;
    }
    if (auto* b = Get(pose, r.body)) {
        b->scale = {1.0f + 0.12f * squat - 0.05f * stretch, 1.0f - 0.2f * squat + 0.12f * stretch,
                    1.0f + 0.12f * squat - 0.05f * stretch};
        b->offset.y = -2.0f * squat;
        if (st.rolls)
            b->pitch = kTau * p;
    }
    if (auto* b = Get(pose, r.armL))
        b->roll = -1.9f * tuck;
    if (auto* b = Get(pose, r.armR))
        b->roll = 1.9f * tuck;
    if (auto* b = Get(pose, r.legL))
        b->pitch = -0.6f * tuck;
    if (auto* b = Get(pose, r.legR))
        b->pitch = 0.3f * tuck;
    // Wheels make a single turn over the whole jump.
    for (int w : r.spin)
        pose[static_cast<std::size_t>(w)].pitch = kTau * p;
}

// k eases from 0 to 1 over the animation. The animation does not loop, so the last pose holds.
void Die(const Roles& r, const Style& st, float p, Pose& pose)
{
    const float k = SmoothStep(0.0f, 1.0f, p);
    if (auto* b = Get(pose, r.body)) {
        if (st.floats) {
            // A floating body shrinks to 15% of its size while spinning three full turns about the
            // vertical axis.
            b->scale = {1.0f - 0.85f * k, 1.0f - 0.85f * k, 1.0f - 0.85f * k};
            b->yaw = 3.0f * kTau * k;
        } else {
            // Other bodies flatten to 0.28 of their height and spread to 1.45 of their width. They
            // tip back unless they roll, because a spun ball has no front to tip.
            b->scale = {1.0f + 0.45f * k, 1.0f - 0.72f * k, 1.0f + 0.45f * k};
            b->pitch = st.rolls ? 0.0f : -0.35f * k;
        }
    }
    if (auto* b = Get(pose, r.armL))
        b->roll = -1.3f * k;
    if (auto* b = Get(pose, r.armR))
        b->roll = 1.3f * k;
    if (auto* b = Get(pose, r.head))
        b->roll = 0.5f * k;
    if (auto* b = Get(pose, r.legL))
        b->roll = -0.6f * k;
    if (auto* b = Get(pose, r.legR))
        b->roll = 0.6f * k;
}

void Freeze(const Roles& r, const Style&, float p, Pose& pose)
{
    // Multiplying p by 1.5 makes the stiff pose complete at p = 2/3 and hold for the rest of the 8
    // ticks. The arms end up raised 1.4 radians.
    const float k = SmoothStep(0.0f, 1.0f, std::min(1.0f, p * 1.5f));
    if (auto* b = Get(pose, r.armL)) {
        b->roll = -1.4f * k;
        b->pitch = -0.3f * k;
    }
    if (auto* b = Get(pose, r.armR)) {
        b->roll = 1.4f * k;
        b->pitch = -0.3f * k;
    }
    if (auto* b = Get(pose, r.body))
        b->pitch = -0.18f * k;
    if (auto* b = Get(pose, r.head))
        b->pitch = -0.25f * k;
    if (auto* b = Get(pose, r.legL))
        b->roll = -0.25f * k;
    if (auto* b = Get(pose, r.legR))
        b->roll = 0.25f * k;
    for (int h : r.hems)
        pose[static_cast<std::size_t>(h)].pitch = 0.3f * k;
}

void Wait(const Roles& r, const Style&, float p, Pose& pose)
{
    const float s = std::sin(kTau * p);
    if (auto* b = Get(pose, r.body)) {
        // A held crouch, wider, lower by 1.5, and 0.86 tall, with a slight breath while the head
        // tilts from side to side once per cycle.
        b->scale = {1.08f, 0.86f + 0.02f * s, 1.08f};
        b->offset.y = -1.5f;
    }
    if (auto* b = Get(pose, r.head))
        b->roll = 0.25f * s;
}

void AddAnimations(SkinnedModel& m, const Style& st, bool monster)
{
    // Roles are read once, so every bone must exist before this call.
    const Roles r = FindRoles(m);
    // Appends in the order given by PlayerAnimations and MonsterAnimations. Later code replaces
    // animations[1], and for the crab animations[2], by position, so that order must not change.
    auto anim = [&](const std::string& name, int ticks, bool loop, std::function<void(float, Pose&)> f) {
        m.animations.push_back({name, ticks, loop, std::move(f)});
    };
    // The lambdas copy r and st, so the poses keep working after the Builder and the Style are
    // gone.
    anim("idle", 60, true, [r, st](float p, Pose& pose) { Idle(r, st, p, pose); });
    // Monsters take 24 ticks per walk cycle, players 20.
    anim("walk", monster ? 24 : 20, true, [r, st](float p, Pose& pose) { Walk(r, st, p, 1.0f, pose); });
    // Players stop after jump and end up with three animations. Monsters go on to eight.
    if (!monster) {
        anim("jump", 30, false, [r, st](float p, Pose& pose) { Jump(r, st, p, pose); });
        return;
    }
    // Run reuses Walk at 1.5 times the amplitude over 16 ticks. The higher amplitude also switches
    // on the lean.
    anim("run", 16, true, [r, st](float p, Pose& pose) { Walk(r, st, p, 1.5f, pose); });
    anim("die", 24, false, [r, st](float p, Pose& pose) { Die(r, st, p, pose); });
    anim("freeze", 8, false, [r, st](float p, Pose& pose) { Freeze(r, st, p, pose); });
    anim("rest", 60, true, [r, st](float p, Pose& pose) { Idle(r, st, p, pose); });
    anim("jump", 30, false, [r, st](float p, Pose& pose) { Jump(r, st, p, pose); });
    anim("wait", 30, true, [r, st](float p, Pose& pose) { Wait(r, st, p, pose); });
}

// ---- The player ----

// Greedy: a round sunny eater with a leaf on top, big eyes, a wide mouth,
// small arms and sandalled feet. `prefix` names its bones (empty for the
// player on foot); `at` is where its feet stand; `k` scales it.
void AddGreedy(Builder& b, const std::string& parent, const V& at, float k, bool withLegs)
{
    // Materials are added on every call, so each model gets its own set.
    const int yellow = b.Material(Hex(0xFFC21A), kSkinTexture, 30.0f, 0.35f);
    const int mouth = b.Material(Hex(0x6B1A12), nullptr, 8.0f, 0.05f);
    const int tongue = b.Material(Hex(0xE8605A), nullptr, 20.0f, 0.2f);
    const int tooth = b.Material(Hex(0xFFFDF2), nullptr, 40.0f, 0.4f);
    const int white = b.Material(Hex(0xFFFFFF), nullptr, 60.0f, 0.5f);
    const int pupil = b.Material(Hex(0x1A1410), nullptr, 80.0f, 0.6f);
    const int leaf = b.Material(Hex(0x3FA83A), kSkinTexture, 20.0f, 0.2f);
    const int feet = b.Material(Hex(0xFFFFFF), kFeetTexture, 12.0f, 0.1f);

    // Maps design coordinates, a figure about 37 units tall at k = 1, into the model. For the
    // rocket (k = 0.62, at = (0, 3.5, -4)), P(0, 21, 0) becomes about (0, 16.52, -4).
    auto P = [&](float x, float y, float z) { return at + V(x, y, z) * k; };
    // The head and arms hang from body, so they follow its bob and squash.
    b.Bone("body", parent, P(0, 21, 0));
    b.Bone("head", "body", P(0, 33, 0));
    b.Bone("armL", "body", P(-12, 20, 1));
    b.Bone("armR", "body", P(12, 20, 1));
    // Legs hang from parent, not from body, so a squashing body leaves the feet in place. Without
    // legs, legL and legR are missing and Walk skips them.
    if (withLegs) {
        b.Bone("legL", parent, P(-6, 9, 0));
        b.Bone("legR", parent, P(6, 9, 0));
    }

    b.Sphere("body", P(0, 21, 0), V(13.5f, 13.0f, 13.0f) * k, yellow, 0, 0, 0, 20, 14);
    // Mouth: a dark opening with a tongue and a row of teeth.
    b.Sphere("body", P(0, 16.5f, 10.5f), V(8.0f, 3.6f, 3.2f) * k, mouth, 0, 0.25f, 0);
    b.Sphere("body", P(0, 15.2f, 11.6f), V(4.2f, 1.6f, 1.8f) * k, tongue, 0, 0.25f, 0);
    // Five teeth, 2.6 apart, from x = -5.2 to 5.2. Each step out from the middle drops 0.15, so
    // the outer teeth sit at 18.3.
    for (int i = -2; i <= 2; ++i)
        b.Box("body", P(static_cast<float>(i) * 2.6f, 18.6f - 0.15f * std::fabs(static_cast<float>(i)), 12.2f),
              V(1.1f, 1.1f, 0.8f) * k, tooth, 0, 0.3f, 0);
    // The eyes and mouth sit on the body bone. Only the leaf sprout hangs from head, so Idle's
    // head turn moves just the leaf.
    b.Eyes("body", P(0, 25.5f, 9.6f), 9.0f * k, 3.6f * k, white, pupil);
    // Leaf sprout.
    b.Tube("head", P(0, 32.5f, 0), P(0, 35.5f, 0), 0.7f * k, leaf, 6);
    b.Sphere("head", P(-2.5f, 36.5f, 0), V(3.5f, 0.8f, 1.8f) * k, leaf, 0, 0, 0.5f, 10, 6);
    b.Sphere("head", P(2.5f, 37.0f, 0), V(3.5f, 0.8f, 1.8f) * k, leaf, 0, 0, -0.5f, 10, 6);
    // Arms: short stubs with round hands.
    for (int side = -1; side <= 1; side += 2) {
        const std::string arm = side < 0 ? "armL" : "armR";
        const float sx = static_cast<float>(side);
        // Each arm runs from the shoulder down and out to a round hand, all on its arm bone so
        // Walk's swing carries it.
        b.Tube(arm, P(sx * 12.0f, 20, 1), P(sx * 15.5f, 14, 2), 1.5f * k, yellow, 8);
        b.Sphere(arm, P(sx * 16.0f, 13.0f, 2.0f), V(2.8f, 2.8f, 2.8f) * k, yellow, 0, 0, 0, 10, 8);
    }
    // Each leg is a tube down to just above the ground, ending in a foot pushed 1.8 forward.
    if (withLegs) {
        for (int side = -1; side <= 1; side += 2) {
            const std::string leg = side < 0 ? "legL" : "legR";
            const float sx = static_cast<float>(side) * 6.0f;
            b.Tube(leg, P(sx, 10, 0), P(sx, 3.5f, 0), 1.8f * k, yellow, 8);
            b.Sphere(leg, P(sx, 2.4f, 1.8f), V(3.8f, 2.4f, 5.8f) * k, feet, 0, 0, 0, 12, 8);
        }
    }
}

SkinnedModel Greedy()
{
    // Every bone hangs from root, which Walk only moves when hop or floats is set. Greedy's style
    // sets neither.
    Builder b;
    b.Bone("root", "", {0, 0, 0});
    AddGreedy(b, "root", {0, 0, 0}, 1.0f, true);
    Style st;
    st.legSwing = 0.7f;
    st.armSwing = 0.6f;
    st.bob = 1.2f;
    AddAnimations(b.model, st, false);
    return b.model;
}

// On the rocket: the tail sits 30 behind and 6 under the middle of the
// model, where the game puts the exhaust flame.
SkinnedModel GreedyRocket()
{
    // The rocket bone sits between root and the rider. The rocket's shake in walk therefore
    // carries the rider, while root stays free.
    Builder b;
    b.Bone("root", "", {0, 0, 0});
    b.Bone("rocket", "root", {0, 0, 0});
    const int hull = b.Material(Hex(0xF2F0E8), kMetalTexture, 50.0f, 0.6f);
    const int red = b.Material(Hex(0xE23B2E), kMetalTexture, 50.0f, 0.6f);
    const int window = b.Material(Hex(0x6FD3F0), nullptr, 90.0f, 0.9f, Hex(0x103040));
    const int nozzle = b.Material(Hex(0x4A4A52), kMetalTexture, 30.0f, 0.4f);
    // Hull along z, nose at +z.
    D3DXMATRIX along;
    // In D3DX's row-vector form, a quarter turn about x maps +y onto +z, so the lathe's axis comes
    // to lie along the model's z.
    D3DXMatrixRotationX(&along, kPi / 2.0f);
    D3DXMATRIX place = Compose({1, 1, 1}, along, {0, 0, 0});
    b.Lathe("rocket", place,
            {{0.0f, -30.0f},
             {5.0f, -29.0f},
             {7.0f, -24.0f},
             {7.5f, -8.0f},
             {7.2f, 8.0f},
             {6.0f, 16.0f},
             {3.5f, 24.0f},
             {0.0f, 30.0f}},
            hull, 18);
    // The red nose cap reaches to 30.2, just past the hull's 30, so it covers the tip.
    b.Lathe("rocket", place, {{0.0f, 22.0f}, {4.6f, 22.1f}, {3.4f, 26.0f}, {0.0f, 30.2f}}, red, 18);
    b.Lathe("rocket", place, {{5.0f, -33.0f}, {4.0f, -29.5f}, {3.0f, -29.0f}}, nozzle, 14);
    // The ring is uniformly scaled by 7.7 and turned like the hull, at z = 6, so it circles the
    // hull.
    b.Torus("rocket", Compose({7.7f, 7.7f, 7.7f}, along, {0, 0, 6}), 0.12f, red);
    b.Sphere("rocket", {0, 2.0f, 14.0f}, {2.6f, 2.6f, 1.2f}, window, 0, 0.4f, 0, 12, 8);
    for (int i = 0; i < 3; ++i) {
        // The fins are 120 degrees apart, starting from pi. i = 0 gives (0, -8.5) below, and i = 1
        // and 2 give about (-6.93, 3.5) and (6.93, 3.5). Rolling each by -a turns it to point
        // outward from the hull.
        const float a = static_cast<float>(i) * kTau / 3.0f + kPi;
        b.Box("rocket", {std::sin(a) * 8.0f, std::cos(a) * 8.0f - 0.5f, -24.0f}, {0.6f, 4.0f, 5.0f}, red, 0, 0, -a);
    }
    // A 0.62-size rider with no legs on the rocket bone. With legL and legR missing, the leg terms
    // of Walk and Jump do nothing.
    AddGreedy(b, "rocket", {0, 3.5f, -4.0f}, 0.62f, false);
    Style st;
    st.armSwing = 0.2f;
    st.bob = 0.6f;
    AddAnimations(b.model, st, false);
    // The rocket shakes a little while it runs.
    const int rocket = b.model.FindBone("rocket");
    // The walk function is copied out before it is replaced. The new lambda calls that copy.
    // Calling animations[1].pose from inside it would call the lambda itself without end.
    auto shake = b.model.animations[1].pose;
    b.model.animations[1].pose = [shake, rocket](float p, Pose& pose) {
        shake(p, pose);
        pose[static_cast<std::size_t>(rocket)].roll = 0.05f * std::sin(kTau * p * 4.0f);
        pose[static_cast<std::size_t>(rocket)].offset.y = 0.6f * std::sin(kTau * p * 2.0f);
    };
    return b.model;
}

SkinnedModel GreedyCart()
{
    Builder b;
    b.Bone("root", "", {0, 0, 0});
    // The cart bone is 8 above root. The wheels hang from root instead, so the cart's rattle does
    // not lift them off the ground.
    b.Bone("cart", "root", {0, 8, 0});
    const int wood = b.Material(Hex(0xFFFFFF), kWoodTexture, 10.0f, 0.1f);
    const int iron = b.Material(Hex(0x5A5550), kMetalTexture, 40.0f, 0.5f);
    // i % 2 picks the side and i < 2 picks the end: wheel 0 is at (-11, -10), 1 at (11, -10), 2 at
    // (-11, 10) and 3 at (11, 10).
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -11.0f : 11.0f;
        const float z = (i < 2) ? -10.0f : 10.0f;
        b.Bone("wheel" + std::to_string(i), "root", {x, 4.5f, z});
    }
    // Open box of planks with iron bands.
    b.Box("cart", {0, 7.0f, 0}, {10.0f, 1.0f, 15.0f}, wood);
    // The side walls and end walls stand from y 6 to 18 on the floor plank, which is centred at y
    // = 7.
    b.Box("cart", {-10.0f, 12.0f, 0}, {1.0f, 6.0f, 15.0f}, wood);
    b.Box("cart", {10.0f, 12.0f, 0}, {1.0f, 6.0f, 15.0f}, wood);
    b.Box("cart", {0, 12.0f, -15.0f}, {11.0f, 6.0f, 1.0f}, wood);
    b.Box("cart", {0, 12.0f, 15.0f}, {11.0f, 6.0f, 1.0f}, wood);
    // The iron bands edge the top rim at y = 17, slightly larger than the walls so they show.
    for (float z : {-15.2f, 15.2f})
        b.Box("cart", {0, 17.0f, z}, {11.3f, 0.7f, 1.2f}, iron);
    for (float x : {-10.2f, 10.2f})
        b.Box("cart", {x, 17.0f, 0}, {1.2f, 0.7f, 15.3f}, iron);
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -12.0f : 12.0f;
        const float z = (i < 2) ? -10.0f : 10.0f;
        D3DXMATRIX side;
        // A quarter turn about z lays the cylinder's axis along x, the axis Walk's pitch spins the
        // wheel about.
        D3DXMatrixRotationZ(&side, kPi / 2.0f);
        // Radius 4.5, centred 4.5 up, so the wheel touches y = 0. It sits 1 farther out in x than
        // its bone. That offset lies along the spin axis, so the wheel still turns in place.
        AddCylinder(b.model.mesh,
                    b.At("wheel" + std::to_string(i), Compose({4.5f, 1.2f, 4.5f}, side, {x, 4.5f, z}), iron), 12);
        // The wood spoke sits at 1.08 times x, outside the wheel's face, so the spin can be seen.
        b.Box("wheel" + std::to_string(i), {x * 1.08f, 4.5f, z}, {0.4f, 3.6f, 0.8f}, wood);
    }
    // The 0.78-size rider sits low in the box. Its body sphere of radius about 10.5 is centred
    // about 21.4 up, against walls 18 high.
    AddGreedy(b, "cart", {0, 5.0f, -1.0f}, 0.78f, false);
    Style st;
    st.armSwing = 0.15f;
    st.bob = 0.5f;
    st.spinRate = 2.0f;
    AddAnimations(b.model, st, false);
    const int cart = b.model.FindBone("cart");
    // Four bumps of up to 0.5 per walk cycle, from the absolute sine of double frequency, plus a
    // roll that rocks twice. Both apply to the cart bone only.
    auto rattle = b.model.animations[1].pose;
    b.model.animations[1].pose = [rattle, cart](float p, Pose& pose) {
        rattle(p, pose);
        pose[static_cast<std::size_t>(cart)].roll = 0.03f * std::sin(kTau * p * 2.0f);
        pose[static_cast<std::size_t>(cart)].offset.y = 0.5f * std::fabs(std::sin(kTau * p * 2.0f));
    };
    return b.model;
}

// On the skateboard: the tail 27 behind and 12 under the middle.
SkinnedModel GreedySkate()
{
    Builder b;
    b.Bone("root", "", {0, 0, 0});
    // The board bone hangs from root, and so does the wheel bones. The rider's legs are then
    // parented to the board.
    b.Bone("board", "root", {0, 3, 0});
    const int deck = b.Material(Hex(0x2E86C1), nullptr, 30.0f, 0.3f);
    const int grip = b.Material(Hex(0x2B2B2B), nullptr, 5.0f, 0.05f);
    const int wheel = b.Material(Hex(0xF4D03F), nullptr, 40.0f, 0.4f);
    // The same corner pattern as the cart, with the wheels 17 fore and aft. The wheels have radius
    // 1.8 and are centred at y 1.8, so they rest on the ground.
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -5.0f : 5.0f;
        const float z = (i < 2) ? -17.0f : 17.0f;
        b.Bone("wheel" + std::to_string(i), "root", {x, 1.6f, z});
    }
    // Deck with raised kicktails.
    b.Box("board", {0, 4.0f, 0}, {7.0f, 0.8f, 20.0f}, deck);
    b.Box("board", {0, 5.0f, 0}, {6.6f, 0.3f, 18.0f}, grip);
    // The kicktails are pitched in opposite directions, so both ends rise.
    b.Box("board", {0, 5.5f, 23.0f}, {7.0f, 0.8f, 4.0f}, deck, 0, -0.45f, 0);
    b.Box("board", {0, 5.5f, -23.0f}, {7.0f, 0.8f, 4.0f}, deck, 0, 0.45f, 0);
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -5.5f : 5.5f;
        const float z = (i < 2) ? -17.0f : 17.0f;
        D3DXMATRIX side;
        D3DXMatrixRotationZ(&side, kPi / 2.0f);
        AddCylinder(b.model.mesh,
                    b.At("wheel" + std::to_string(i), Compose({1.8f, 1.2f, 1.8f}, side, {x, 1.8f, z}), wheel), 10);
    }
    // This rider keeps its legs, hung from the board. Its feet are 5.0 up at the bottom, on the
    // deck's grip, and legSwing 0.1 keeps them nearly still.
    AddGreedy(b, "board", {0, 5.0f, 0}, 0.8f, true);
    Style st;
    st.legSwing = 0.1f;
    st.armSwing = 0.3f;
    st.bob = 0.4f;
    st.spinRate = 3.0f;
    AddAnimations(b.model, st, false);
    // Arms out for balance while rolling.
    const int armL = b.model.FindBone("armL"), armR = b.model.FindBone("armR");
    auto roll = b.model.animations[1].pose;
    // Walk's arm pitch still applies. This only adds roll, which holds the arms out sideways. Both
    // sides shift by the same 0.2 sine, so left rolls between -1.2 and -0.8 and right between 0.8
    // and 1.2, tilting together like balancing.
    b.model.animations[1].pose = [roll, armL, armR](float p, Pose& pose) {
        roll(p, pose);
        pose[static_cast<std::size_t>(armL)].roll = -1.0f - 0.2f * std::sin(kTau * p);
        pose[static_cast<std::size_t>(armR)].roll = 1.0f - 0.2f * std::sin(kTau * p);
    };
    return b.model;
}

// ---- The monsters ----

// Kind 0: a red horned jungle brute that hunts the player.
SkinnedModel MonsterRed()
{
    Builder b;
    const int skin = b.Material(Hex(0xE0473A), kSkinTexture, 25.0f, 0.3f);
    const int belly = b.Material(Hex(0xF3A07A), kSkinTexture, 20.0f, 0.2f);
    const int horn = b.Material(Hex(0xF4EBD0), nullptr, 40.0f, 0.4f);
    const int eye = b.Material(Hex(0xFFE14A), nullptr, 60.0f, 0.5f, Hex(0x302000));
    const int pupil = b.Material(Hex(0x140A08), nullptr, 60.0f, 0.5f);
    const int dark = b.Material(Hex(0x3A0C0A), nullptr, 10.0f, 0.05f);
    // The bones are added after the materials, which is fine because only parts need both. The
    // legs hang from root and the head from body.
    b.Bone("root", "", {0, 0, 0});
    b.Bone("body", "root", {0, 18, 0});
    b.Bone("head", "body", {0, 28, 2});
    b.Bone("armL", "body", {-12, 22, 1});
    b.Bone("armR", "body", {12, 22, 1});
    b.Bone("legL", "root", {-6, 9, 0});
    b.Bone("legR", "root", {6, 9, 0});
    b.Sphere("body", {0, 18, 0}, {12, 11, 10}, skin, 0, 0, 0, 18, 12);
    b.Sphere("body", {0, 15, 5.5f}, {7.5f, 7.0f, 5.0f}, belly);
    b.Sphere("head", {0, 28, 2}, {9.5f, 8.5f, 8.5f}, skin, 0, 0, 0, 18, 12);
    // Each horn rises from the head and slopes outward and slightly back to its tip.
    b.Cone("head", {-5.5f, 33.5f, 1.0f}, {-9.5f, 41.0f, -1.0f}, 2.2f, horn);
    b.Cone("head", {5.5f, 33.5f, 1.0f}, {9.5f, 41.0f, -1.0f}, 2.2f, horn);
    b.Eyes("head", {0, 30.0f, 8.0f}, 7.0f, 2.7f, eye, pupil, 0.45f);
    // Angry brows and a fanged grin.
    b.Box("head", {-3.5f, 33.0f, 9.5f}, {2.8f, 0.7f, 0.8f}, dark, 0, 0, -0.35f);
    b.Box("head", {3.5f, 33.0f, 9.5f}, {2.8f, 0.7f, 0.8f}, dark, 0, 0, 0.35f);
    b.Sphere("head", {0, 24.5f, 8.6f}, {5.0f, 1.6f, 1.6f}, dark);
    // The base is above the tip, so these fangs point down from the grin.
    b.Cone("head", {-2.5f, 25.6f, 9.4f}, {-2.5f, 22.8f, 9.8f}, 0.9f, horn, 6);
    b.Cone("head", {2.5f, 25.6f, 9.4f}, {2.5f, 22.8f, 9.8f}, 0.9f, horn, 6);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const std::string arm = side < 0 ? "armL" : "armR";
        const std::string leg = side < 0 ? "legL" : "legR";
        b.Tube(arm, {sx * 12.0f, 22, 1}, {sx * 16.0f, 13, 3}, 2.4f, skin);
        b.Sphere(arm, {sx * 16.5f, 11.5f, 3.5f}, {3.2f, 3.2f, 3.2f}, skin, 0, 0, 0, 10, 8);
        // c takes the values -1, 0 and 1, making three claws per hand. They are 1.3 apart at the
        // base and 1.6 at the tip, so they fan out.
        for (int c = -1; c <= 1; ++c)
            b.Cone(arm, {sx * 16.5f + static_cast<float>(c) * 1.3f, 10.0f, 5.5f},
                   {sx * 16.8f + static_cast<float>(c) * 1.6f, 8.0f, 7.5f}, 0.7f, horn, 6);
        // Each leg is a thick tube down to 3 above the ground, with a foot pushed forward.
        b.Tube(leg, {sx * 6.0f, 9, 0}, {sx * 6.5f, 3, 0}, 3.0f, skin);
        b.Sphere(leg, {sx * 6.5f, 2.2f, 2.0f}, {4.0f, 2.2f, 5.5f}, skin, 0, 0, 0, 12, 8);
    }
    Style st;
    st.legSwing = 0.55f;
    st.lean = 0.2f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 1: a mossy stone tiki that shots cannot harm.
SkinnedModel MonsterStone()
{
    Builder b;
    const int stone = b.Material(Hex(0xB8C8A0), kStoneTexture, 8.0f, 0.08f);
    const int moss = b.Material(Hex(0x4E9A3A), kSkinTexture, 10.0f, 0.1f);
    const int carve = b.Material(Hex(0x2C3326), kStoneTexture, 5.0f, 0.05f);
    const int glow = b.Material(Hex(0x9BFF6A), nullptr, 40.0f, 0.3f, Hex(0x50C030));
    b.Bone("root", "", {0, 0, 0});
    b.Bone("body", "root", {0, 16, 0});
    b.Bone("head", "body", {0, 29, 0});
    b.Bone("armL", "body", {-12, 22, 0});
    b.Bone("armR", "body", {12, 22, 0});
    b.Bone("legL", "root", {-5, 8, 0});
    b.Bone("legR", "root", {5, 8, 0});
    // The stone figure is built only from boxes and cones, so it stays blocky under the skinning.
    b.Box("body", {0, 16, 0}, {10, 8, 8}, stone);
    b.Box("head", {0, 29, 0}, {11, 7, 9}, stone);
    b.Box("head", {0, 37.0f, 0}, {12, 1.5f, 10}, moss);
    // The moss spikes are 4.5 apart at the base and 5.5 at the tips, so they splay outward and
    // lean back.
    for (int i = -2; i <= 2; ++i)
        b.Cone("head", {static_cast<float>(i) * 4.5f, 38.0f, 0}, {static_cast<float>(i) * 5.5f, 43.0f, -2.0f}, 1.8f,
               moss, 6);
    // Carved face: deep brows, glowing eyes, a wide square mouth.
    b.Box("head", {0, 32.0f, 8.6f}, {9.5f, 1.2f, 0.8f}, carve);
    // The eye sockets are dark boxes. The glowing boxes sit 0.3 farther forward in them, so they
    // show in front.
    b.Box("head", {-4.5f, 29.5f, 8.7f}, {2.4f, 1.8f, 0.6f}, carve);
    b.Box("head", {4.5f, 29.5f, 8.7f}, {2.4f, 1.8f, 0.6f}, carve);
    b.Box("head", {-4.5f, 29.5f, 9.0f}, {1.2f, 1.0f, 0.5f}, glow);
    b.Box("head", {4.5f, 29.5f, 9.0f}, {1.2f, 1.0f, 0.5f}, glow);
    b.Box("head", {0, 24.5f, 8.7f}, {6.0f, 1.8f, 0.6f}, carve);
    for (int i = -2; i <= 2; ++i)
        b.Box("head", {static_cast<float>(i) * 2.3f, 25.5f, 9.1f}, {0.8f, 0.8f, 0.4f}, stone);
    // Two carved lines on the chest, on the body bone.
    b.Box("body", {0, 16.0f, 8.2f}, {6.0f, 1.0f, 0.5f}, carve);
    b.Box("body", {0, 12.5f, 8.2f}, {4.0f, 1.0f, 0.5f}, carve);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const std::string arm = side < 0 ? "armL" : "armR";
        const std::string leg = side < 0 ? "legL" : "legR";
        b.Box(arm, {sx * 13.0f, 17.0f, 0}, {2.6f, 6.0f, 3.0f}, stone);
        b.Box(arm, {sx * 13.0f, 10.5f, 0.5f}, {3.0f, 2.2f, 3.4f}, moss);
        // Each leg is a single block, so Walk's pitch rocks the whole block about the hip bone.
        b.Box(leg, {sx * 5.0f, 4.0f, 0.5f}, {3.6f, 4.0f, 4.8f}, stone);
    }
    // The small swings, bob and lean make a slow, heavy gait.
    Style st;
    st.legSwing = 0.35f;
    st.armSwing = 0.3f;
    st.bob = 0.6f;
    st.lean = 0.05f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 2: a yellow imp gone wild, spiral-eyed, all springs and long arms.
SkinnedModel MonsterCrazy()
{
    Builder b;
    const int skin = b.Material(Hex(0xF2D230), kSkinTexture, 25.0f, 0.3f);
    const int stripe = b.Material(Hex(0xE07B1A), kSkinTexture, 25.0f, 0.3f);
    const int white = b.Material(Hex(0xFFFFFF), nullptr, 60.0f, 0.5f);
    const int dark = b.Material(Hex(0x201A10), nullptr, 30.0f, 0.2f);
    const int red = b.Material(Hex(0xD6302A), nullptr, 20.0f, 0.2f);
    b.Bone("root", "", {0, 0, 0});
    b.Bone("body", "root", {0, 14, 0});
    b.Bone("head", "body", {0, 28, 1});
    b.Bone("armL", "body", {-7, 19, 0});
    b.Bone("armR", "body", {7, 19, 0});
    b.Bone("legL", "root", {-4, 9, 0});
    b.Bone("legR", "root", {4, 9, 0});
    b.Sphere("body", {0, 15, 0}, {7, 8, 6}, skin);
    // The rings are 5.6, 6.6 and 5.6 wide and 4.6, 5.6 and 4.6 deep, at heights 11.5, 15 and 18.5.
    // The middle ring is widest, matching the bulge of the body. The explicit matrix is the
    // identity, so the rings keep the torus's own orientation.
    for (int i = 0; i < 3; ++i)
        b.Torus(
            "body",
            Compose({6.6f - std::fabs(static_cast<float>(i) - 1.0f), 1, 5.6f - std::fabs(static_cast<float>(i) - 1.0f)},
                    D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                    {0, 11.5f + 3.5f * static_cast<float>(i), 0}),
            0.16f, stripe);
    // Neck spring and a big round head.
    for (int i = 0; i < 3; ++i)
        b.Torus("head",
                Compose({2.2f, 2.2f, 2.2f}, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                        {0, 22.5f + 1.3f * static_cast<float>(i), 0.5f}),
                0.3f, stripe);
    // The neck rings hang from head, at 22.5, 23.8 and 25.1, so they shake with its jitter.
    b.Sphere("head", {0, 29.5f, 1}, {9, 8.5f, 8}, skin, 0, 0, 0, 18, 12);
    // Spiral eyes: white discs with rings.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side) * 3.8f;
        b.Sphere("head", {sx, 31.0f, 7.5f}, {3.4f, 3.4f, 1.6f}, white);
        D3DXMATRIX face;
        // The quarter turn about x maps +y to +z, so the rings face forward on the eye discs.
        D3DXMatrixRotationX(&face, kPi / 2.0f);
        b.Torus("head", Compose({2.2f, 2.2f, 2.2f}, face, {sx, 31.0f, 8.8f}), 0.14f, dark);
        // The smaller ring sits 0.2 in front of the larger one, so the two read as a spiral.
        b.Torus("head", Compose({1.1f, 1.1f, 1.1f}, face, {sx, 31.0f, 9.0f}), 0.22f, dark);
    }
    b.Sphere("head", {0, 25.0f, 7.2f}, {4.0f, 2.0f, 1.6f}, dark, 0, 0.2f, 0);
    b.Sphere("head", {1.0f, 23.8f, 8.0f}, {1.6f, 2.0f, 0.8f}, red, 0, 0.3f, 0);
    // Tufts of hair.
    for (int i = -1; i <= 1; ++i)
        b.Cone("head", {static_cast<float>(i) * 3.0f, 36.5f, 0}, {static_cast<float>(i) * 6.0f, 42.0f, -1.0f}, 1.4f,
               stripe, 6);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const std::string arm = side < 0 ? "armL" : "armR";
        const std::string leg = side < 0 ? "legL" : "legR";
        // Each arm is two tubes with an elbow at (13, 12, 2), reaching down to hands about 4 above
        // the ground.
        b.Tube(arm, {sx * 7.0f, 19, 0}, {sx * 13.0f, 12, 2}, 1.3f, skin, 8);
        b.Tube(arm, {sx * 13.0f, 12, 2}, {sx * 14.0f, 5, 3}, 1.2f, skin, 8);
        b.Sphere(arm, {sx * 14.2f, 4.0f, 3.2f}, {2.4f, 2.4f, 2.4f}, skin, 0, 0, 0, 10, 8);
        b.Tube(leg, {sx * 4.0f, 9, 0}, {sx * 4.5f, 2.5f, 0}, 1.4f, skin, 8);
        b.Sphere(leg, {sx * 4.5f, 1.8f, 2.0f}, {2.8f, 1.8f, 4.6f}, stripe, 0, 0, 0, 10, 8);
    }
    Style st;
    st.legSwing = 0.8f;
    st.armSwing = 0.9f;
    // hop 3 lifts the root up to 3 twice per walk cycle. jitter 0.3 rolls the head three times per
    // cycle.
    st.hop = 3.0f;
    st.jitter = 0.3f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 3: a pink crab that likes to turn corners.
SkinnedModel MonsterCrab()
{
    Builder b;
    const int shell = b.Material(Hex(0xF07CC8), kSkinTexture, 40.0f, 0.45f);
    const int pale = b.Material(Hex(0xFBC3E6), kSkinTexture, 20.0f, 0.2f);
    const int white = b.Material(Hex(0xFFFFFF), nullptr, 60.0f, 0.5f);
    const int dark = b.Material(Hex(0x20101A), nullptr, 60.0f, 0.5f);
    b.Bone("root", "", {0, 0, 0});
    // The legs hang from body rather than root, unlike most monsters, so they rise with the body's
    // bob.
    b.Bone("body", "root", {0, 13, 0});
    b.Bone("head", "body", {0, 19, 6});
    b.Bone("armL", "body", {-10, 13, 7});
    b.Bone("armR", "body", {10, 13, 7});
    b.Bone("legL", "body", {-10, 11, 0});
    b.Bone("legR", "body", {10, 11, 0});
    b.Sphere("body", {0, 13, 0}, {14, 7, 10}, shell, 0, 0, 0, 20, 12);
    b.Sphere("body", {0, 10.5f, 0.5f}, {12, 4, 9}, pale);
    // Three pale bumps on top of the shell, 5 apart.
    for (int i = -1; i <= 1; ++i)
        b.Sphere("body", {static_cast<float>(i) * 5.0f, 19.0f, -2.0f}, {2.0f, 1.2f, 2.0f}, pale, 0, 0, 0, 8, 6);
    // Eyes on stalks.
    for (int side = -1; side <= 1; side += 2) {
        // The eye stalks lean slightly forward. The pupils sit 1.8 in front of the eyeballs.
        const float sx = static_cast<float>(side) * 3.5f;
        b.Tube("head", {sx, 17.0f, 6.0f}, {sx, 24.0f, 7.0f}, 0.9f, shell, 6);
        b.Sphere("head", {sx, 25.0f, 7.0f}, {2.4f, 2.4f, 2.4f}, white, 0, 0, 0, 10, 8);
        b.Sphere("head", {sx, 25.2f, 8.8f}, {1.1f, 1.1f, 0.8f}, dark, 0, 0, 0, 8, 6);
    }
    b.Sphere("body", {0, 12.0f, 9.6f}, {3.0f, 1.0f, 0.8f}, dark);
    // Claws forward, three legs a side.
    for (int side = -1; side <= 1; side += 2) {
        // The claws point forward along +z. Each is an upper arm, a round pincer and two cones of
        // different sizes as the jaws.
        const float sx = static_cast<float>(side);
        const std::string arm = side < 0 ? "armL" : "armR";
        const std::string leg = side < 0 ? "legL" : "legR";
        b.Tube(arm, {sx * 10.0f, 13, 7}, {sx * 13.0f, 13, 12}, 1.6f, shell, 8);
        b.Sphere(arm, {sx * 13.0f, 13.5f, 15.0f}, {4.0f, 3.0f, 4.5f}, shell, 0, 0, 0, 12, 8);
        b.Cone(arm, {sx * 12.0f, 14.0f, 18.0f}, {sx * 11.0f, 15.0f, 22.5f}, 1.8f, shell, 8);
        b.Cone(arm, {sx * 14.0f, 12.5f, 18.0f}, {sx * 13.5f, 11.8f, 21.5f}, 1.4f, pale, 8);
        for (int i = 0; i < 3; ++i) {
            // The three legs a side sit at z = 4, -1 and -6. Each goes out to x 16 and then down
            // to 0.5 above the ground.
            const float z = 4.0f - static_cast<float>(i) * 5.0f;
            b.Tube(leg, {sx * 11.0f, 11, z}, {sx * 16.0f, 7, z}, 1.0f, shell, 6);
            b.Tube(leg, {sx * 16.0f, 7, z}, {sx * 17.0f, 0.5f, z - 1.0f}, 0.9f, shell, 6);
        }
    }
    // Its collision box is made 1.7 times as wide: kept small.
    ScaleModel(b.model, 0.85f);
    Style st;
    st.legSwing = 0.3f;
    st.armSwing = 0.3f;
    st.bob = 0.8f;
    st.lean = 0.0f;
    // This runs after ScaleModel, so the poses' offsets, such as bob 0.8, stay in unscaled units.
    // Every part was added before the scale. For example, the body bone's rest offset becomes (0,
    // 11.05, 0).
    AddAnimations(b.model, st, true);
    // The legs scuttle sideways (about z) instead of swinging forward.
    const int legL = b.model.FindBone("legL"), legR = b.model.FindBone("legR");
    // Indices 1 and 2 are walk and run in the monster order. Each wrapper gets its own copy of the
    // original pose function.
    for (std::size_t a = 1; a <= 2; ++a) {
        auto walk = b.model.animations[a].pose;
        b.model.animations[a].pose = [walk, legL, legR](float p, Pose& pose) {
            walk(p, pose);
            const float s = std::sin(kTau * p * 2.0f);
            // Walk's forward pitch is cleared, and both legs take the same roll, so the two sides
            // tilt together twice per cycle.
            pose[static_cast<std::size_t>(legL)].pitch = 0.0f;
            pose[static_cast<std::size_t>(legR)].pitch = 0.0f;
            pose[static_cast<std::size_t>(legL)].roll = 0.25f * s;
            pose[static_cast<std::size_t>(legR)].roll = 0.25f * s;
        };
    }
    return b.model;
}

// Kind 4: a pink blob, not very clever, bouncing straight on.
SkinnedModel MonsterBlob()
{
    Builder b;
    const int skin = b.Material(Hex(0xF59BD8), kSkinTexture, 50.0f, 0.5f);
    const int white = b.Material(Hex(0xFFFFFF), nullptr, 60.0f, 0.5f);
    const int dark = b.Material(Hex(0x1A1018), nullptr, 60.0f, 0.5f);
    const int tongue = b.Material(Hex(0xE2453F), nullptr, 30.0f, 0.3f);
    const int hat = b.Material(Hex(0x3CB4A8), kSkinTexture, 20.0f, 0.2f);
    b.Bone("root", "", {0, 0, 0});
    // The body bone is only 2 up, so the whole blob shape hangs from it. There are no leg bones,
    // so hop moves the root instead.
    b.Bone("body", "root", {0, 2, 0});
    b.Bone("head", "body", {0, 30, 0});
    b.Bone("armL", "body", {-12, 14, 0});
    b.Bone("armR", "body", {12, 14, 0});
    // The profile runs from 0 to 31.5 high, so this lathe is the entire body.
    b.Lathe("body", Place(0, 0, 0),
            {{0.0f, 0.0f},
             {9.0f, 0.5f},
             {13.0f, 4.0f},
             {14.0f, 10.0f},
             {12.5f, 18.0f},
             {10.0f, 24.0f},
             {6.5f, 29.0f},
             {0.0f, 31.5f}},
            skin, 20);
    // Googly eyes, one bigger than the other.
    b.Sphere("body", {-4.5f, 22.0f, 8.5f}, {4.2f, 4.2f, 3.6f}, white, 0, 0, 0, 14, 10);
    // The second eye is smaller and lower than the first. The pupils sit off centre, at 12 in
    // front.
    b.Sphere("body", {4.8f, 21.0f, 9.2f}, {3.4f, 3.4f, 3.0f}, white, 0, 0, 0, 14, 10);
    b.Sphere("body", {-4.0f, 21.2f, 12.0f}, {1.7f, 1.7f, 1.0f}, dark, 0, 0, 0, 10, 6);
    b.Sphere("body", {5.4f, 20.0f, 12.0f}, {1.4f, 1.4f, 0.9f}, dark, 0, 0, 0, 10, 6);
    b.Sphere("body", {0, 13.0f, 12.0f}, {5.0f, 2.8f, 1.5f}, dark);
    b.Sphere("body", {1.5f, 10.8f, 12.6f}, {2.2f, 2.8f, 1.2f}, tongue, 0, 0.4f, 0);
    // A little cap.
    b.Lathe("head", Place(0, 29.0f, 0), {{0.0f, 0.0f}, {6.0f, 0.2f}, {5.0f, 3.0f}, {0.0f, 4.0f}}, hat, 14);
    // The bobble on the cap is on the head bone with the cap, so Idle's head turn spins both.
    b.Sphere("head", {0, 33.5f, 0}, {1.3f, 1.3f, 1.3f}, tongue, 0, 0, 0, 8, 6);
    // Each arm is a single ellipsoid rolled outward by 0.5.
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        b.Sphere(side < 0 ? "armL" : "armR", {sx * 14.0f, 12.0f, 2.0f}, {2.8f, 4.0f, 2.8f}, skin, 0, 0, sx * 0.5f, 10,
                 8);
    }
    Style st;
    // bob 0 stops the body lifting. The bounce comes from hop on the root, and from squash.
    st.squash = 0.12f;
    st.hop = 4.0f;
    st.bob = 0.0f;
    st.armSwing = 0.4f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 5: the spiked ball, rolling along the corridors.
SkinnedModel MonsterSpikes()
{
    Builder b;
    const int ball = b.Material(Hex(0x7A7CF0), kMetalTexture, 60.0f, 0.7f);
    const int spike = b.Material(Hex(0xE8ECF5), kMetalTexture, 80.0f, 0.9f);
    const int band = b.Material(Hex(0x3D3F8F), kMetalTexture, 40.0f, 0.5f);
    b.Bone("root", "", {0, 0, 0});
    // There are only root and body bones, so every head, arm and leg term in the animations is
    // skipped.
    b.Bone("body", "root", {0, 14, 0});
    b.Sphere("body", {0, 14, 0}, {11, 11, 11}, ball, 0, 0, 0, 20, 14);
    // The matrix's second row is (-1, 0, 0), so it maps the torus's y axis onto x, the axis the
    // ball pitches about when it rolls.
    b.Torus("body",
            Compose({11.1f, 11.1f, 11.1f}, D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {0, 14, 0}),
            0.06f, band);
    // Spikes along the directions of an icosahedron's corners and faces.
    const float g = 1.618034f;
    // Twelve directions of the form (0, ±1, ±g), (±1, ±g, 0) and (±g, 0, ±1), where g is the
    // golden ratio.
    std::vector<V> directions = {{0, 1, g},  {0, -1, g},  {0, 1, -g}, {0, -1, -g}, {1, g, 0},  {-1, g, 0},
                                 {1, -g, 0}, {-1, -g, 0}, {g, 0, 1},  {-g, 0, 1},  {g, 0, -1}, {-g, 0, -1}};
    for (V d : directions) {
        // The copy is normalised in place, so each spike sits at the same distance. For example,
        // (0, 1, g) has length about 1.902 and becomes about (0, 0.526, 0.851).
        D3DXVec3Normalize(&d, &d);
        // The base is 9.5 from the centre, inside the ball's radius of 11, so no gap shows. The
        // tip is 16.5 out.
        const V base = V(0, 14, 0) + d * 9.5f;
        b.Cone("body", base, base + d * 7.0f, 2.6f, spike, 8);
    }
    Style st;
    st.rolls = true;
    st.bob = 0.3f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 6: a dark blue ghost with glowing eyes, floating over the floor.
SkinnedModel MonsterGhost()
{
    Builder b;
    const int sheet = b.Material(Hex(0x3A4AE8), kSkinTexture, 40.0f, 0.4f);
    const int eye = b.Material(Hex(0xBFF6FF), nullptr, 60.0f, 0.5f, Hex(0x60C8E8));
    const int dark = b.Material(Hex(0x0A0C30), nullptr, 20.0f, 0.1f);
    b.Bone("root", "", {0, 0, 0});
    // There are no leg bones. Floating supplies the motion a walk would otherwise give.
    b.Bone("body", "root", {0, 14, 0});
    b.Bone("head", "body", {0, 30, 0});
    b.Bone("armL", "body", {-11, 22, 1});
    b.Bone("armR", "body", {11, 22, 1});
    // Six hem bones 60 degrees apart, 10 from the axis at height 9. Their names start with "hem",
    // which is what FindRoles looks for.
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * kTau / 6.0f;
        b.Bone("hem" + std::to_string(i), "body", {std::sin(a) * 10.0f, 9.0f, std::cos(a) * 10.0f});
    }
    // The whole sheet is lathed onto the head bone, not the body. It sways with the head's turns,
    // and the body bone mainly carries the hems and arms.
    b.Lathe("head", Place(0, 0, 0),
            {{11.5f, 9.0f}, {12.0f, 16.0f}, {11.5f, 24.0f}, {9.5f, 31.0f}, {6.0f, 36.0f}, {0.0f, 38.0f}}, sheet, 20);
    // The hem: six drooping lobes that wave.
    for (int i = 0; i < 6; ++i) {
        // Each lobe is yawed by its own angle, so it faces outward from the middle.
        const float a = static_cast<float>(i) * kTau / 6.0f;
        b.Sphere("hem" + std::to_string(i), {std::sin(a) * 9.5f, 7.0f, std::cos(a) * 9.5f}, {4.6f, 5.5f, 4.6f}, sheet,
                 a, 0, 0, 12, 8);
    }
    // The eyes glow through their emissive material and are rolled toward each other.
    b.Sphere("head", {-4.0f, 27.0f, 9.6f}, {2.6f, 3.6f, 1.4f}, eye, 0, 0, 0.2f, 12, 8);
    b.Sphere("head", {4.0f, 27.0f, 9.6f}, {2.6f, 3.6f, 1.4f}, eye, 0, 0, -0.2f, 12, 8);
    b.Sphere("head", {0, 20.0f, 10.8f}, {3.0f, 2.4f, 1.0f}, dark);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        b.Sphere(side < 0 ? "armL" : "armR", {sx * 13.0f, 19.0f, 3.0f}, {2.6f, 5.5f, 2.6f}, sheet, 0, 0.3f, sx * 0.6f,
                 10, 8);
    }
    // floats makes Walk tip the ghost and lift its root, Idle lift it by 2, and Die shrink and
    // spin it instead of flattening it.
    Style st;
    st.floats = true;
    st.armSwing = 0.3f;
    st.bob = 0.5f;
    AddAnimations(b.model, st, true);
    return b.model;
}

// Kind 7: a green robot on stubby legs, antenna blinking.
SkinnedModel MonsterRobot()
{
    Builder b;
    const int plate = b.Material(Hex(0x2FD26B), kMetalTexture, 60.0f, 0.7f);
    const int steel = b.Material(Hex(0xB8C0C8), kMetalTexture, 70.0f, 0.8f);
    const int dark = b.Material(Hex(0x202428), kMetalTexture, 30.0f, 0.3f);
    const int visor = b.Material(Hex(0xFF5030), nullptr, 80.0f, 0.8f, Hex(0xC02010));
    b.Bone("root", "", {0, 0, 0});
    // A block body and head on a steel neck. The legs hang from root, as on most monsters.
    b.Bone("body", "root", {0, 17, 0});
    b.Bone("head", "body", {0, 29, 0});
    b.Bone("armL", "body", {-11, 23, 0});
    b.Bone("armR", "body", {11, 23, 0});
    b.Bone("legL", "root", {-5, 10, 0});
    b.Bone("legR", "root", {5, 10, 0});
    b.Box("body", {0, 18, 0}, {9.5f, 7.5f, 7}, plate);
    b.Box("body", {0, 18, 7.2f}, {6.0f, 4.5f, 0.5f}, steel);
    // Three chest lights 3 apart. The middle one uses the glowing visor material.
    for (int i = 0; i < 3; ++i)
        b.Box("body", {-3.0f + static_cast<float>(i) * 3.0f, 19.0f, 7.8f}, {0.9f, 0.9f, 0.4f}, i == 1 ? visor : dark);
    // The neck tube bridges the gap between body and head and moves with the head.
    b.Tube("head", {0, 25.0f, 0}, {0, 27.0f, 0}, 2.0f, steel, 8);
    b.Box("head", {0, 31.5f, 0}, {7.5f, 5.0f, 6.5f}, plate);
    b.Box("head", {0, 32.0f, 6.4f}, {5.8f, 1.6f, 0.6f}, visor);
    b.Tube("head", {0, 36.5f, 0}, {0, 41.0f, 0}, 0.5f, steel, 6);
    // The antenna tip shares the visor's emissive material, so it glows.
    b.Sphere("head", {0, 41.5f, 0}, {1.5f, 1.5f, 1.5f}, visor, 0, 0, 0, 8, 6);
    for (int side = -1; side <= 1; side += 2) {
        const float sx = static_cast<float>(side);
        const std::string arm = side < 0 ? "armL" : "armR";
        const std::string leg = side < 0 ? "legL" : "legR";
        b.Sphere(arm, {sx * 11.0f, 23.0f, 0}, {2.6f, 2.6f, 2.6f}, steel, 0, 0, 0, 10, 8);
        b.Tube(arm, {sx * 11.5f, 22.0f, 0}, {sx * 12.5f, 13.0f, 1.0f}, 1.4f, steel, 8);
        b.Box(arm, {sx * 12.5f, 11.5f, 1.5f}, {1.6f, 2.0f, 2.2f}, dark);
        b.Tube(leg, {sx * 5.0f, 10.5f, 0}, {sx * 5.0f, 4.0f, 0}, 1.8f, steel, 8);
        b.Box(leg, {sx * 5.0f, 2.2f, 1.2f}, {3.0f, 2.2f, 4.8f}, dark);
    }
    // The moderate swings and lean give a steady, mechanical gait.
    Style st;
    st.legSwing = 0.4f;
    st.armSwing = 0.45f;
    st.bob = 0.7f;
    st.lean = 0.1f;
    AddAnimations(b.model, st, true);
    return b.model;
}

} // namespace

// Each call builds a fresh model from an exact, case-sensitive recipe name. Any other name throws
// with the name quoted.
SkinnedModel MakeCharacter(const std::string& recipe)
{
    if (recipe == "greedy")
        return Greedy();
    if (recipe == "greedy-rocket")
        return GreedyRocket();
    if (recipe == "greedy-cart")
        return GreedyCart();
    if (recipe == "greedy-skate")
        return GreedySkate();
    if (recipe == "monster-red")
        return MonsterRed();
    if (recipe == "monster-stone")
        return MonsterStone();
    if (recipe == "monster-crazy")
        return MonsterCrazy();
    if (recipe == "monster-crab")
        return MonsterCrab();
    if (recipe == "monster-blob")
        return MonsterBlob();
    if (recipe == "monster-spikes")
        return MonsterSpikes();
    if (recipe == "monster-ghost")
        return MonsterGhost();
    if (recipe == "monster-robot")
        return MonsterRobot();
    throw std::runtime_error("unknown character recipe '" + recipe + "'");
}

} // namespace content
