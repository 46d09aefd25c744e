// Items: set-up by type, effects, gifts, sprite index, visuals, copying and
// the text record.
#include "world/Item.h"

#include <cmath>

#include "core/Random.h"
#include "core/TextIO.h"
#include "models/BurstParticles.h"
#include "models/FireworkParticles.h"
#include "models/ImplodeParticles.h"
#include "models/MeshModel.h"
#include "models/SpiralParticles.h"

// Each of the kBonusLevelRows rows holds three item types, read by row and column index.
const DWORD g_BonusLevelTypes[kBonusLevelRows][3] = {
    {0x2011, 0x2012, 0x2013}, {0x2005, 0x2005, 0x2013}, {0x2014, 0x2012, 0x2015}, {0x2015, 0x2005, 0x2016},
    {0x2005, 0x2011, 0x2013}, {0x2016, 0x2005, 0x2015}, {0x2015, 0x2015, 0x2015}, {0x2005, 0x2012, 0x2017},
    {0x2016, 0x2013, 0x2015}, {0x2015, 0x2005, 0x2015}, {0x2005, 0x2013, 0x2005}, {0x2015, 0x2016, 0x2015},
};

namespace {

const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const D3DXCOLOR kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const D3DXCOLOR kPaleBlue(128.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f);
// A fully transparent black tint; the constructor, CopyFrom on a null source, both SetType helpers
// and a failed Read all pass it as "no tint".
const D3DXCOLOR kNoTint(0.0f, 0.0f, 0.0f, 0.0f);

constexpr float kEffectCycle = 2.0f;  // seconds of one bob / turn cycle
constexpr float kBobHeight = 6.0f;    // rise at half the cycle: 3 units
constexpr float kPointsPerStep = 100.0f;

// The colours of points bonuses and diamonds, ARGB.
constexpr DWORD kRandomColours[8] = {0xFF40FF40, 0xFFFF4040, 0xFF4040FF, 0xFFFFFF40,
                                     0xFFFFC87C, 0xFFFF40FF, 0xFF40FFFF, 0xFFC040FF};

// The types a gift can hide.
constexpr DWORD kGiftTypes[6] = {kItemPoints, kItemDiamond, kItemBomb, kItemSpeed, kItemStars, kItemShield};

// rand * n / 32767 in integer arithmetic, at most n - 1.
int RandomBelow(int n)
{
    // When the draw equals kRandomMax the quotient is exactly n (for n = 3, kRandomMax * 3 /
    // kRandomMax = 3), so the next line clamps it to n - 1 and the result stays in 0..n-1.
    const int i = RandomNext() * n / kRandomMax;
    return i < n ? i : n - 1;
}

D3DXCOLOR RandomColour() { return D3DXCOLOR(kRandomColours[RandomBelow(8)]); }

// A value truncated towards zero; values beyond the int range saturate, NaN gives 0.
int TruncateValue(float v)
{
    // v == v is false only for NaN, which would otherwise reach the cast.
    if (!(v == v))
        return 0;
    // 2147483648.0f is 2^31 and exactly representable, so every float below it and at or above
    // -2^31 converts without overflow.
    if (v >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (v < -2147483648.0f)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(v);
}

// Uses the same bounds as TruncateValue's unsaturated range, so a value that passes truncates
// exactly; NaN fails both comparisons and is refused.
bool FitsInt(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

BYTE SpriteIndexOf(DWORD type, float value)
{
    const int v = TruncateValue(value);
    if (type == kItemBomb)
        return static_cast<BYTE>((type + static_cast<DWORD>(v)) & 0xFF);
    if (type == kItemPoints)
        return static_cast<BYTE>((type + static_cast<DWORD>(v / 100 - 1)) & 0xFF);
    return static_cast<BYTE>(type & 0xFF);
}

thread_local int g_lastPick = 0;  // per thread, as the random sequence

}  // namespace

bool IsKnownItemType(DWORD type)
{
    // The listed types plus three inclusive ranges are accepted; Read refuses any type outside
    // them.
    switch (type) {
    case kItemNone:
    case kItemNectar:
    case kItemShot:
    case kItemPellet:
    case kItemBomb:
    case kItemPoints:
    case kItemGift:
    case kItemKey:
        return true;
    default:
        return (type >= kItemFreeze && type <= kItemShield) || (type >= kItemApple && type <= kItemLamp) ||
               (type >= kItemRocket && type <= kItemUfo);
    }
}

void BillboardDesc::Set(const D3DXVECTOR3& c, float size, const D3DXCOLOR& col, int id)
{
    centre = c;
    // halfSize is half the drawn size, but the box spans only a quarter of size on each side: size
    // 32 gives halfSize 16 and a box from centre - 8 to centre + 8.
    halfSize = size / 2.0f;
    const D3DXVECTOR3 quarter(size / 4.0f, size / 4.0f, size / 4.0f);
    box.Set(c - quarter, c + quarter);
    colour = col;
    textureId = id;
}

// ---- construction and copying ----

CItem::CItem(DWORD type, int blendMode) : m_effectColour(kWhite)
{
    // SetType never touches the billboard, so it is given a zero-size value here first.
    m_billboard.Set(D3DXVECTOR3(), 0.0f, kWhite, 0);
    SetType(type, D3DXVECTOR3(), D3DXVECTOR3(), 0.0f, blendMode, kNoTint);
}

CItem::CItem(const CItem& source) : m_effectColour(kWhite)
{
    // CopyFrom replaces this billboard with the source's, since a new item is never its own
    // source.
    m_billboard.Set(D3DXVECTOR3(), 0.0f, kWhite, 0);
    CopyFrom(&source);
}

CItem& CItem::operator=(const CItem& source)
{
    // Self-assignment is handled inside CopyFrom, which keeps its own billboard, model and pickup
    // box in that case.
    CopyFrom(&source);
    return *this;
}

CItem::~CItem() { DeleteEffects(); }

void CItem::DeleteEffects()
{
    // Deleting null is a no-op, and nulling afterwards lets SetType call this again without a
    // double delete.
    delete m_pickupEffect;
    delete m_idleEffect;
    m_pickupEffect = nullptr;
    m_idleEffect = nullptr;
}

void CItem::CopyFrom(const CItem* source)
{
    if (!source) {
        // A null source leaves an empty item with blend mode 1.
        SetType(kItemNone, D3DXVECTOR3(), D3DXVECTOR3(), 0.0f, 1, kNoTint);
        return;
    }
    // Everything taken before SetType deletes the effects, so copying an item
    // onto itself reads nothing freed.
    const DWORD type = source->m_type;
    const D3DXVECTOR3 position = source->m_position;
    const D3DXVECTOR3 target = source->m_target;
    const float value = source->m_value;
    const int blendMode = source->m_blendMode;
    const D3DXCOLOR tint = source->m_tint;
    const int keptId = source->m_effectTextureId;
    // Only the pickup effect's texture id is carried; SetEffectParam later puts it on both rebuilt
    // effects.
    const int effectId = source->m_pickupEffect ? static_cast<int>(source->m_pickupEffect->textureId) : 0;

    if (source != this) {
        m_billboard = source->m_billboard;
        m_model = source->m_model;
        m_pickupBox = source->m_pickupBox;
    }
    // The effects are rebuilt, not shared: gift, taken and one-shot flags are cleared, and
    // diamonds and points bonuses draw a fresh random colour and tint.
    SetType(type, position, target, value, blendMode, tint);
    // Must follow SetType, because SetType deletes and recreates the effects this writes to.
    SetEffectParam(keptId, effectId);
}

// ---- types ----

void CItem::SetType(DWORD type, const D3DXVECTOR3& position, const D3DXVECTOR3& target, float value, int blendMode,
                    const D3DXCOLOR& tint)
{
    // Frees the old effects before BuildEffects allocates new ones, so repeated SetType calls do
    // not leak.
    DeleteEffects();
    if (type == kItemGift) {
        m_position = position;
        // The target, value, blend mode and tint given here are dropped: MakeRandomGift calls the
        // short SetType, so m_type never holds kItemGift.
        MakeRandomGift();
        return;
    }
    m_gift = 0;
    m_type = type;
    m_target = target;
    m_value = value;
    m_position = position;
    m_blendMode = blendMode;
    m_tint = tint;
    m_taken = 0;
    m_oneShotEffect = 0;
    // MakeRandomGift clears this again after it, so only a points bonus or diamond that is not a
    // gift counts for points.
    m_points = (type == kItemPoints || type == kItemDiamond) ? 1 : 0;
    BuildEffects();
}

void CItem::SetType(const D3DXVECTOR3& position, const DWORD& type)
{
    float value = 0.0f;
    D3DXVECTOR3 target;
    // The random part is drawn only for the types that use it.
    switch (type) {
    case kItemShield:
        value = 10.0f;
        break;
    case kItemBomb:
        value = static_cast<float>(RandomBelow(3));
        break;
    case kItemPoints:
        // RandomBelow(3) is 0..2, so a points bonus is worth 100, 200 or 300, matching its three
        // sprite offsets 0..2.
        value = static_cast<float>((RandomBelow(3) + 1) * 100);
        break;
    case kItemSpeed:
        value = 1.5f;
        break;
    case kItemStars:
        value = static_cast<float>(RandomBelow(3) + 1);
        break;
    case kItemRocket:
        target = D3DXVECTOR3(1.5f, 10.0f, 0.0f);
        break;
    default:
        if (type >= kItemApple && type <= kItemLamp)
            value = static_cast<float>((type - 0x2010) * 100);
        break;
    }
    SetType(type, position, target, value, 1, kNoTint);
}

void CItem::MakeRandomGift()
{
    // m_gift is set only after this call, because SetType resets it to 0.
    SetType(m_position, kGiftTypes[RandomBelow(6)]);
    m_gift = 1;
    m_points = 0;
}

// Picks the effect colour and allocates the particle objects for the current type and position;
// most effects are given the address of m_effectColour.
void CItem::BuildEffects()
{
    const D3DXVECTOR3 at = m_position;
    switch (m_type) {
    case kItemNone:
        return;
    case kItemFreeze:
    case kItemDentures:
    case kItemSpeed:
    case kItemShield:
    case kItemRocket:
    case kItemCart:
    case kItemSkate:
    case kItemUfo:
        m_effectColour = kPaleBlue;
        m_pickupEffect = new CBurstParticles(20, 24.0f, 48.0f, at, &kBlue);
        return;
    case kItemTeleporter:
        m_effectColour = kPaleBlue;
        m_pickupEffect = new CBurstParticles(20, 32.0f, 64.0f, at, &m_effectColour);
        m_idleEffect = new CSpiralParticles(50, 50, 32.0f, 48.0f, &m_effectColour, at);
        return;
    case kItemExit:
        m_effectColour = D3DXCOLOR(1.0f, 0.2f, 0.2f, 1.0f);
        m_pickupEffect = new CImplodeParticles(50, 256.0f, at, &m_effectColour);
        m_idleEffect = new CSpiralParticles(300, 300, 64.0f, 64.0f, &m_effectColour, at);
        return;
    case kItemLife:
    case kItemPear:
        m_effectColour = D3DXCOLOR(0.0f, 1.0f, 0.2f, 1.0f);
        m_pickupEffect = new CBurstParticles(20, 24.0f, 48.0f, at, &m_effectColour);
        return;
    case kItemApple:
        m_effectColour = D3DXCOLOR(1.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
        m_pickupEffect = new CBurstParticles(20, 32.0f, 64.0f, at, &m_effectColour);
        return;
    case kItemPineapple:
    case kItemTreasure:
    case kItemLamp:
        m_effectColour = D3DXCOLOR(0.8f, 0.5f, 0.2f, 1.0f);
        m_pickupEffect = new CBurstParticles(20, 32.0f, 64.0f, at, &m_effectColour);
        return;
    case kItemDiamond:
        m_effectColour = RandomColour();
        m_pickupEffect = new CBurstParticles(20, 32.0f, 64.0f, at, &m_effectColour);
        m_tint = m_effectColour;
        return;
    case kItemPoints:
        m_effectColour = RandomColour();
        m_pickupEffect = new CBurstParticles(20, 24.0f, 48.0f, at, &m_effectColour);
        m_tint = m_effectColour;
        return;
    case kItemBomb:
        // Values 1 and 2 get fireworks; any other value, such as 5, falls to the last branch,
        // which rewrites it to 0 and so also changes the bomb's sprite.
        if (m_value == 1.0f) {
            m_pickupEffect = new CFireworkParticles(20, at);
            ApplyEffectParam();
        } else if (m_value == 2.0f) {
            m_pickupEffect = new CFireworkParticles(20, at);
        } else {
            m_effectColour = D3DXCOLOR(0.8f, 0.8f, 0.25f, 1.0f);
            m_pickupEffect = new CBurstParticles(20, 128.0f, 2048.0f, at, &m_effectColour);
            m_value = 0.0f;
            ApplyEffectParam();
            // MoveEffect copies m_effectColour into the burst and resets it at the item's
            // position.
            MoveEffect(at.x, at.y, at.z);
        }
        return;
    case kItemShot:
        m_effectColour = D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f);
        m_pickupEffect = new CBurstParticles(20, 16.0f, 32.0f, at, &kWhite);
        return;
    default: {
        // The green and red share g, from 0.5 for a draw of 0 to 1.0 for a draw equal to
        // kRandomMax.
        const float g = 0.5f + static_cast<float>(RandomNext()) / static_cast<float>(kRandomMax) / 2.0f;
        m_effectColour = D3DXCOLOR(g, g, 0.25f, 1.0f);
        m_pickupEffect = new CBurstParticles(20, 16.0f, 32.0f, at, &kWhite);
        MoveEffect(at.x, at.y, at.z);
        return;
    }
    }
}

BYTE CItem::GetSpriteIndex() const
{
    // A gift shows the gift sprite whatever type it hides.
    if (m_gift)
        return kGiftSprite;
    return SpriteIndexOf(m_type, m_value);
}

// ---- visuals and effects ----

void CItem::SetBillboard(float size, const D3DXCOLOR& colour, int textureId)
{
    m_billboard.Set(m_position, size, colour, textureId);
    // A billboard replaces any attached model, and the pickup box becomes the billboard's box, a
    // quarter of size on each side.
    m_model = nullptr;
    m_effectColour = colour;
    m_pickupBox = m_billboard.box;
}

void CItem::AttachModel(CMeshModel* model)
{
    m_model = model;
    const CBoundingBox* box = model ? model->GetBox() : nullptr;
    // With no model or no box, the pickup box shrinks to the single point at the item's position.
    if (!box) {
        m_pickupBox.Set(m_position, m_position);
        return;
    }
    m_pickupBox = *box;
    // Teleporter and exit boxes are cut to 1 % of the model's extent, so they are picked up only
    // near their centre.
    if (m_type == kItemTeleporter || m_type == kItemExit)
        m_pickupBox.Scale(0.01f);
    m_pickupBox.MoveTo(m_position);
}

void CItem::SetTint(float r, float g, float b, float a) { m_tint = D3DXCOLOR(r, g, b, a); }

void CItem::SetEffectParam(int keptId, int id)
{
    // keptId is stored for later ApplyEffectParam calls, while id goes on the current effects at
    // once; the two may differ.
    m_effectTextureId = keptId;
    if (m_pickupEffect)
        m_pickupEffect->textureId = static_cast<DWORD>(id);
    if (m_idleEffect)
        m_idleEffect->textureId = static_cast<DWORD>(id);
}

void CItem::ApplyEffectParam()
{
    if (m_pickupEffect)
        m_pickupEffect->textureId = static_cast<DWORD>(m_effectTextureId);
    if (m_idleEffect)
        m_idleEffect->textureId = static_cast<DWORD>(m_effectTextureId);
}

void CItem::MoveEffect(float x, float y, float z)
{
    if (!m_pickupEffect)
        return;
    m_pickupEffect->position = D3DXVECTOR3(x, y, z);
    m_pickupEffect->colour = m_effectColour;
    m_pickupEffect->Reset();
}

// Stays false until the item is taken, and an item without a pickup effect never reports finished.
bool CItem::IsEffectFinished() const { return m_taken && m_pickupEffect && m_pickupEffect->IsFinished(); }

void CItem::UpdateEffects(const float& dt)
{
    // Once taken, only the pickup effect runs; the idle effect and the bob and turn timer stop.
    if (m_taken) {
        if (m_pickupEffect && !m_pickupEffect->IsFinished())
            m_pickupEffect->Update(dt);
        return;
    }
    if (m_oneShotEffect && m_pickupEffect) {
        // The one-shot flag clears itself when the pickup effect finishes, so that effect is not
        // updated again.
        m_oneShotEffect = m_pickupEffect->IsFinished() ? 0 : 1;
        if (m_oneShotEffect)
            m_pickupEffect->Update(dt);
    }
    if (m_idleEffect)
        m_idleEffect->Update(dt);
    // Restarting before Advance makes the progress wrap every 2 s cycle instead of stopping at the
    // end.
    if (m_effectTimer.remaining <= 0.0f)
        m_effectTimer.Start(kEffectCycle);
    m_effectTimer.Advance(dt);
}

void CItem::MoveTo(const D3DXVECTOR3& p)
{
    m_position = p;
    m_billboard.centre = p;
    m_pickupBox.MoveTo(p);
    // Only the pickup effect's position follows, and it is not reset, so a running burst carries
    // on where it is.
    if (m_pickupEffect)
        m_pickupEffect->position = p;
}

D3DXVECTOR3 CItem::GetBobbingCentre() const
{
    const float t = m_effectTimer.GetProgress();
    // A triangle wave from 0 up to 3 units at half the cycle and back: progress 0.25 or 0.75 gives
    // a rise of 1.5.
    const float rise = t < 0.5f ? kBobHeight * t : kBobHeight * (1.0f - t);
    return m_billboard.centre + D3DXVECTOR3(0.0f, rise, 0.0f);
}

// One full turn per cycle: progress 0.5 gives 180 degrees.
float CItem::GetTurnDegrees() const { return m_effectTimer.GetProgress() * 360.0f; }

// ---- text record ----

std::ostream& CItem::Write(std::ostream& os, const CItem& item)
{
    os << item.m_type << '\n';
    os << item.m_target << ' ';
    // Set after the target is written, so the target uses the stream's earlier precision, and the
    // stream keeps precision 20 after return.
    os.precision(20);
    os << item.m_value << ' ';
    os << item.m_position << ' ';
    os << item.m_blendMode << ' ';
    // A gift writes the type it hides, but Read then replaces that type with a fresh random gift.
    os << (item.m_gift ? 1 : 0);
    return os;
}

std::istream& CItem::Read(std::istream& is, CItem& item)
{
    DWORD type = 0;
    D3DXVECTOR3 target;
    float value = 0.0f;
    D3DXVECTOR3 position;
    int blendMode = 0;
    int gift = 0;
    ReadDword(is, type);
    is >> target;
    ReadValue(is, value);
    is >> position;
    ReadValue(is, blendMode);
    ReadValue(is, gift);

    // The value must truncate without saturating even for gifts; any failed field refuses the
    // record.
    bool ok = !is.fail() && FitsInt(value);
    if (ok && gift != 0)
        type = kItemGift;
    else if (ok)  // only a points bonus takes its sprite from a value SetType keeps
        ok = IsKnownItemType(type) && (type != kItemPoints || IsValidItemSprite(SpriteIndexOf(type, value)));
    if (!ok) {
        // A refused record fails the stream and leaves the item empty rather than half-read.
        is.setstate(std::ios::failbit);
        item.SetType(kItemNone, D3DXVECTOR3(), D3DXVECTOR3(), 0.0f, 1, kNoTint);
        return is;
    }
    item.SetType(type, position, target, value, blendMode, kNoTint);
    return is;
}

// ---- bonus table picker ----

DWORD PickRandomNotLast(const DWORD* table)
{
    // A draw equal to kRandomMax gives 8, which the loop refuses; the table must hold at least
    // eight entries.
    int i = RandomNext() * 8 / kRandomMax;
    // Redraws until the index lies in 0..7 and differs from the previous pick; after a reset the
    // previous pick counts as 0, so the first call never returns index 0.
    while (i == g_lastPick || i < 0 || i > 7)
        i = RandomNext() * 7 / kRandomMax;
    g_lastPick = i;
    return table[i];
}

void ResetPickRandomNotLast() { g_lastPick = 0; }
