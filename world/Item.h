// Every small touchable object of the maze: pellets, fruit and treasure,
// power-ups, vehicles, teleporters, the level exit, the gift box, and the
// shots of characters and shooter brushes.
//
// - An item has a type code (kItem... below; bit 0x2000 marks the scoring
//   bonuses), a position, a target and a value whose meaning depends on the
//   type, a visual (a camera-facing picture, or a static model it does not
//   own), up to two particle effects it owns (the pickup effect, and the idle
//   effect of teleporters and the exit), a pickup box and a taken flag.
// - SetType rebuilds the effects for the type; it never touches the visual.
//   Random draws (gift type, default values, colours, then each effect's own
//   draws) come from RandomNext() in a fixed order.
// - The 2 s effect timer drives the bobbing of pictures (0 to 3 units and
//   back) and the turning of models (a full turn).
// - Copies (copy constructor, assignment) own fresh effects of their own;
//   taken, one-shot and gift flags and the velocity are not copied.
// - Sprite index: below kFirstModelSprite a picture index, from there on a
//   model index (model slot = index - 8). Callers index their tables only
//   when IsValidItemSprite holds.
// - Text record (Write/Read): type, target, value, position, blend mode and
//   gift flag, floats with 20 significant digits. The caller's stream must
//   use the "C" locale. Read refuses (fails the stream, item left of type 0)
//   a record that breaks off, an unknown type code, a value that does not fit
//   an integer, or a points value whose sprite index falls outside the tables;
//   a gift's stored type is not looked at (a new one is drawn).
// - The model pointer points into the game world's model table: an item must
//   not outlive the world's models.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <vector>

#include "core/BoundingBox.h"
#include "core/Countdown.h"
#include "core/MeshRecords.h"
#include "platform/d3dx8/d3dx8math.h"

class CCamera;
class CMeshModel;
class CParticleSystem;

// ---- type codes ----
constexpr DWORD kItemNone = 0x0000;
constexpr DWORD kItemNectar = 0x0801;
constexpr DWORD kItemShot = 0x0213;
constexpr DWORD kItemPellet = 0x1001;
constexpr DWORD kItemBomb = 0x1002;        // value 0..2: power of the bomb
constexpr DWORD kItemFreeze = 0x1008;
constexpr DWORD kItemDentures = 0x1009;    // makes the monsters flee
constexpr DWORD kItemSpeed = 0x100A;       // value: speed factor
constexpr DWORD kItemTeleporter = 0x100B;  // target: destination
constexpr DWORD kItemExit = 0x100C;
constexpr DWORD kItemLife = 0x100D;
constexpr DWORD kItemStar = 0x100E;
constexpr DWORD kItemStars = 0x100F;       // value: 1..3 stars
constexpr DWORD kItemShield = 0x1010;      // value: seconds
constexpr DWORD kItemRocket = 0x1018;      // vehicles 0x1018..0x101B; target: vehicle parameters
constexpr DWORD kItemCart = 0x1019;
constexpr DWORD kItemSkate = 0x101A;
constexpr DWORD kItemUfo = 0x101B;
constexpr DWORD kItemGift = 0x101C;        // becomes a random type with the gift look
constexpr DWORD kItemPoints = 0x2005;      // value: 100, 200 or 300 points
constexpr DWORD kItemApple = 0x2011;       // fruit and treasure 0x2011..0x2017; value: points
constexpr DWORD kItemPear = 0x2012;
constexpr DWORD kItemBanana = 0x2013;
constexpr DWORD kItemPineapple = 0x2014;
constexpr DWORD kItemDiamond = 0x2015;
constexpr DWORD kItemTreasure = 0x2016;
constexpr DWORD kItemLamp = 0x2017;
constexpr DWORD kItemKey = 0x3002;

// Item types of the pellets of each bonus level (levels 5, 10, ..., 60).
constexpr int kBonusLevelRows = 12;
extern const DWORD g_BonusLevelTypes[kBonusLevelRows][3];

constexpr DWORD kItemBonusFlag = 0x2000;

// ---- sprite indices ----
constexpr BYTE kFirstModelSprite = 9;  // 1..8 pictures, 9..28 models 1..20
constexpr BYTE kGiftSprite = 28;
constexpr BYTE kItemSpriteCount = 29;  // indices 0..28

// A type code the item tables list (kItemNone included).
bool IsKnownItemType(DWORD type);
// A sprite index the game's picture and model tables hold.
inline bool IsValidItemSprite(BYTE index) { return index < kItemSpriteCount; }

// The picture of an item: a camera-facing square.
struct BillboardDesc {
    D3DXVECTOR3 centre;
    float halfSize = 0.0f;
    D3DXCOLOR colour;
    int textureId = 0;
    CBoundingBox box;  // centre -/+ size / 4 on every axis

    // half size := size / 2, box from centre - size/4 to centre + size/4.
    void Set(const D3DXVECTOR3& centre, float size, const D3DXCOLOR& colour, int textureId);
};

class CItem {
public:
    // An empty item given the type with origin position and target, value 0.
    // Array elements are built as CItem(0, 1).
    explicit CItem(DWORD type = kItemNone, int blendMode = 1);
    CItem(const CItem& source);
    // The copy of CopyFrom; the old effects are deleted first.
    CItem& operator=(const CItem& source);
    ~CItem();

    // Sets the item up for the type (effects rebuilt, flags cleared); a gift
    // draws its hidden type at random. The visual is not touched.
    void SetType(DWORD type, const D3DXVECTOR3& position, const D3DXVECTOR3& target, float value, int blendMode,
                 const D3DXCOLOR& tint = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    // The same with the type's default value and target, blend mode 1, tint 0.
    void SetType(const D3DXVECTOR3& position, const DWORD& type);
    // Hides a random type (points, diamond, bomb, speed, stars, shield) behind the gift look.
    void MakeRandomGift();
    // Visual, pickup box and type of the source, fresh effects; a null source
    // gives an item of type 0.
    void CopyFrom(const CItem* source);

    DWORD GetType() const { return m_type; }
    float GetValue() const { return m_value; }
    const D3DXVECTOR3& GetTarget() const { return m_target; }
    // (type & mask) == mask.
    bool HasFlags(DWORD mask) const { return (m_type & mask) == mask; }
    // Picture index (below 9) or model index (9 on); 28 for a gift.
    BYTE GetSpriteIndex() const;

    // Picture visual; also the effect colour and the pickup box.
    void SetBillboard(float size, const D3DXCOLOR& colour, int textureId);
    // Model visual (not owned); the pickup box becomes the model's box centred
    // on the item (1 % of it for teleporters and the exit). A null model, or
    // one without a box, leaves a point box at the item's position.
    void AttachModel(CMeshModel* model);
    void SetTint(float r, float g, float b, float a);
    // Keeps keptId for ApplyEffectParam; both existing effects get texture id.
    void SetEffectParam(int keptId, int id);
    // Both existing effects get the kept texture id.
    void ApplyEffectParam();
    // Pickup effect: emitter to (x, y, z), colour := effect colour, restarted.
    void MoveEffect(float x, float y, float z);
    // Taken, and the pickup effect exists and has finished.
    bool IsEffectFinished() const;
    void UpdateEffects(const float& dt);

    // Draws the item (its effects when taken). ownBatch: the picture opens and
    // closes its own billboard batch and sets alpha testing.
    void Render(CCamera* camera, bool ownBatch);
    // One pellet of a shared billboard batch; first tells whether the batch's
    // states and texture must be set again, and is left false.
    void RenderBatched(CCamera* camera, bool& first);
    void RenderPickupEffect(CCamera* camera);
    void RenderIdleEffect(CCamera* camera);
    // Mode 1: alpha blending; mode 2: additive with the texture alone; others: nothing.
    void SetBlendStates() const;

    // The item's text record; no line end after the last value.
    static std::ostream& Write(std::ostream& os, const CItem& item);
    // Reads a record and sets the item up from it; a refused record fails the
    // stream and leaves the item as SetType(0, origin, origin, 0, 1).
    static std::istream& Read(std::istream& is, CItem& item);

    // ---- state used by the lists, shots and projectiles ----
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    void SetPosition(const D3DXVECTOR3& p) { m_position = p; }
    // Position, billboard centre, pickup box and pickup-effect emitter to p.
    void MoveTo(const D3DXVECTOR3& p);
    const D3DXVECTOR3& GetVelocity() const { return m_velocity; }
    void SetVelocity(const D3DXVECTOR3& v) { m_velocity = v; }
    bool IsTaken() const { return m_taken != 0; }
    void SetTaken(bool taken) { m_taken = taken ? 1 : 0; }
    bool HasOneShotEffect() const { return m_oneShotEffect != 0; }
    // The pickup effect plays once while the item lies (the exit item).
    void SetOneShotEffect(bool on) { m_oneShotEffect = on ? 1 : 0; }
    bool IsGift() const { return m_gift != 0; }
    bool IsTinted() const { return m_points != 0; }
    int GetBlendMode() const { return m_blendMode; }
    const D3DXCOLOR& GetTint() const { return m_tint; }
    const D3DXCOLOR& GetEffectColour() const { return m_effectColour; }
    int GetEffectTextureId() const { return m_effectTextureId; }
    const CCountdown& GetEffectTimer() const { return m_effectTimer; }
    const BillboardDesc& GetBillboard() const { return m_billboard; }
    void SetBillboardCentre(const D3DXVECTOR3& centre) { m_billboard.centre = centre; }
    const CBoundingBox& GetPickupBox() const { return m_pickupBox; }
    CBoundingBox& GetPickupBox() { return m_pickupBox; }
    CMeshModel* GetModel() const { return m_model; }
    CParticleSystem* GetPickupEffect() const { return m_pickupEffect; }
    CParticleSystem* GetIdleEffect() const { return m_idleEffect; }
    // Centre of the picture as drawn now: raised by up to 3 units with the timer.
    D3DXVECTOR3 GetBobbingCentre() const;
    // Turn of the model as drawn now, degrees.
    float GetTurnDegrees() const;

private:
    void DeleteEffects();
    void BuildEffects();

    DWORD m_type = kItemNone;
    CCountdown m_effectTimer;
    int m_blendMode = 1;
    CMeshModel* m_model = nullptr;             // not owned
    BillboardDesc m_billboard;
    CParticleSystem* m_pickupEffect = nullptr; // owned
    CParticleSystem* m_idleEffect = nullptr;   // owned
    D3DXCOLOR m_effectColour;
    D3DXCOLOR m_tint;
    CBoundingBox m_pickupBox;
    D3DXVECTOR3 m_target;
    float m_value = 0.0f;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_velocity;                    // units per second (shots, projectiles)
    int m_effectTextureId = 0;
    BYTE m_taken = 0;
    BYTE m_oneShotEffect = 0;
    BYTE m_points = 0;                         // drawn with the tint (0x2005, 0x2015)
    BYTE m_gift = 0;
};

// Model items drawn together: the items of one model, tint and turn make a
// group that costs one draw per subset of the model, however many items it
// holds. Each item's vertices are turned and moved on the CPU exactly as its
// world matrix (turn about Y, then its position) would, and the group is
// drawn with the identity world matrix and the states CItem::Render sets for
// one of its items. The shared model's own position is not touched.
// Only plain model items join: not taken, no pickup or idle effect to draw,
// a model whose mesh has the textured-model vertex format.
class CModelItemBatch {
public:
    // Whether the item may be drawn with the others (else it is drawn alone).
    static bool Takes(const CItem& item);
    // Adds an item Takes accepts (others are refused: false).
    bool Add(const CItem& item);
    // Draws the groups in the order they were started (closing any billboard
    // batch first) and empties the batch.
    void Render(CCamera* camera);

private:
    struct Group {
        CMeshModel* model = nullptr;
        bool tinted = false;
        D3DXCOLOR tint{0.0f, 0.0f, 0.0f, 0.0f};
        float turn = 0.0f;  // degrees
        std::vector<D3DXVECTOR3> positions;
    };
    void RenderGroup(const Group& group);

    std::vector<Group> m_groups;  // [0, m_used) in use; the rest kept for their storage
    std::size_t m_used = 0;
    std::vector<CModelVertex> m_vertices;
    std::vector<DWORD> m_indices;
};

// A random entry of an 8-entry table, never the index of the previous call
// (the first call of a run never gives entry 0).
DWORD PickRandomNotLast(const DWORD* table);
// Forgets the previous call's index (back to 0). For tests.
void ResetPickRandomNotLast();
