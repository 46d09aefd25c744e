// Brush entities: pieces of the level that move or act on their own
// (obstacles, trapdoors, falling slabs, sliding blocks, slide floors, lasers,
// shooters). An entity's geometry belongs to the level: a range of level-mesh
// subsets drawn with the entity's world matrix, and a range of the level's
// collision brushes that the entity moves with itself, so the collision
// queries see it where it is drawn.
//
// CBrushModel is the movable part: world matrix (the movement since the last
// Reset), current and rest boxes, the brush and face ranges, the particle
// effects it owns, a countdown and a state. CBrushEntity adds the type code,
// a second countdown and the questions the level's update and collision
// queries ask each entity. State 4 means out of play for every type.
//
// - Brushes move only once the level has handed its brush array over
//   (SetLevelBrushes); that call refuses a range outside the array, and the
//   entity then moves its box and effects but no brushes.
// - Under rotation the box follows its centre only: it keeps its size and
//   axes. Effects get the last step's matrix (not accumulated) and follow
//   translations through their emitter point.
// - Reset undoes the movement of the brushes through the inverse world
//   matrix, so brushes come back to their rest planes up to rounding.
// - Record text (Write/Read): the rest box record, then first face, face
//   count, first brush, brush count, each followed by a blank. Read refuses
//   (fails the stream) negative counts or starts and ranges that overflow.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "core/BoundingBox.h"
#include "core/Countdown.h"
#include "platform/d3dx8/d3dx8math.h"

class CBrush;
class CCamera;
class CItem;
class CParticleSystem;

// Type codes. Codes 5 and 6 are no type: the entity search reads them as a
// sliding block of sub-kind 1 or 2.
constexpr WORD kEntityPlain = 0;
constexpr WORD kEntityObstacle = 1;
constexpr WORD kEntityTrapdoor = 2;
constexpr WORD kEntityFallingSlab = 3;
constexpr WORD kEntitySlidingBlock = 4;
constexpr WORD kEntitySlideFloor = 7;
constexpr WORD kEntityShooter = 8;
constexpr WORD kEntityLaser = 9;
constexpr WORD kEntityTurret = 10;

constexpr int kEntityStateReset = 1;        // just reset
constexpr int kEntityStateBuilt = 2;        // just constructed
constexpr int kEntityStateOutOfPlay = 4;    // every type: ignored by collision and drawing
constexpr int kLaserStateBeamsOff = 7;      // laser barrier with its beams off

class CBrushModel {
public:
    D3DXMATRIX m_world;          // movement since the last Reset; identity at rest
    CBoundingBox m_box;          // current bounds; its fall fields serve the slab's landing test
    CBoundingBox m_restBox;      // bounds as read
    CBrush* m_pLevelBrushes;     // the level's brush array; null until handed over
    int m_firstFace;
    int m_faceCount;
    int m_firstBrush;
    int m_brushCount;
    std::vector<CParticleSystem*> m_children;  // owned
    CCountdown m_timer;
    int m_state;
    int m_textureBase;           // the level's texture-id base, stored by Reset
    BYTE m_landed;               // set by the falling slab's landing test
    BYTE m_touched;              // set by body sweeps that hit one of the entity's brushes

    CBrushModel();
    virtual ~CBrushModel();
    CBrushModel(const CBrushModel&) = delete;
    CBrushModel& operator=(const CBrushModel&) = delete;

    // Back to rest: brushes, world matrix, boxes, timer; state 1, landed and
    // touched 0; every effect gets the texture, moves to the box centre and restarts.
    virtual void Reset(int textureId, int textureBase);
    // Update / Render of every effect that has not finished.
    virtual void UpdateChildren(const float& dt);
    virtual void RenderChildren(CCamera* camera);
    virtual bool IsTimerRunning() const;

    // Rest box and ranges; world identity, no level brushes, texture base 0,
    // state 1, landed and touched 0, timer stopped. Deletes the effects it holds.
    void Init(const D3DXVECTOR3& min, const D3DXVECTOR3& max, int firstFace, int faceCount, int firstBrush,
              int brushCount);
    // Hands over the level's brushes; answers whether they are now known. A
    // brush range outside the count keeps them unknown (null).
    bool SetLevelBrushes(CBrush* brushes, int count);
    // The brush range lies inside a table of `count` brushes.
    bool BrushRangeFits(int count) const;

    void Translate(const D3DXVECTOR3& offset);
    // Turns about the pivot by degrees about the axis (the X, Y or Z unit
    // axis; any other non-zero axis is normalised, a zero axis turns nothing).
    void RotateAboutPivot(const D3DXVECTOR3& pivot, float degrees, const D3DXVECTOR3& axis);
    void ApplyTransform(const D3DXMATRIX& m);
    void TransformBrushes(const D3DXMATRIX& m);

    std::ostream& Write(std::ostream& os) const;
    // Reads the base record; then world identity and Reset(0, 0).
    std::istream& Read(std::istream& is);

    // Draws the texture of the entity's first brush material with the given
    // texture (texture base + material number); nothing without level
    // brushes, without a brush or without a material.
    void SetMaterialAlias(const DWORD& textureId);
    void ClearMaterialAlias();

private:
    void DeleteChildren();
    // Texture id of the first brush's material; 0 when there is none.
    DWORD MaterialTextureId() const;
};

class CBrushEntity : public CBrushModel {
public:
    WORD m_type;                 // kEntity... code
    CCountdown m_waitTimer;      // trapdoor and sliding block

    // State 2, type 0.
    CBrushEntity();
    ~CBrushEntity() override = default;

    virtual void Update(const float& dt);
    // True makes the sweeps that skip passable entities ignore this one.
    virtual bool IsSkippable() const;
    // Only entities answering true take part in path-link sweeps.
    virtual bool BlocksPathLinks() const;
    // Height added to a pellet placed over the entity.
    virtual float GetPelletHeight() const;
    // Sub-kind of a sliding block (0..2); -1 for every other type.
    virtual int GetSlidingKind() const;
    // Texture a falling slab shows on its faces while its timer runs; 0 for
    // every other type.
    virtual DWORD GetWarningTextureId() const;
    // The shot a shooter has just fired, handed to the caller (who owns it);
    // null when none waits and for every other type.
    virtual CItem* TakeShot();

    // ---- level-file record ----
    // Type code, a blank, the base record, a blank, then the type data and a
    // closing blank (no type data and no closing blank for type 0). Fails the
    // stream for a record that could not be read back.
    static std::ostream& WriteTo(std::ostream& os, const CBrushEntity& entity);
    // Reads one record and creates the entity of its type in its starting
    // state; the caller owns it. An unknown type code, a value out of range or
    // a record that breaks off fails the stream and gives null.
    static std::istream& ReadFrom(std::istream& is, CBrushEntity*& entity);
    // A new entity of the type as the reader builds it before reading; null
    // for a code that is no entity type.
    static CBrushEntity* Create(WORD type);
    // The type's own data, after the base record; no closing blank. Read sets
    // the type's starting state and fails the stream on a value out of range.
    virtual std::ostream& WriteTypeData(std::ostream& os) const;
    virtual std::istream& ReadTypeData(std::istream& is);
};
