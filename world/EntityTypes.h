// The working brush-entity types but the shooters (ShooterBrush.h):
// obstacle (1), trapdoor (2), falling slab (3), sliding block (4), slide
// floor (7) and laser barrier (9). Each runs its own cycle in Update, driven
// by the base timer or the wait timer, and reads and writes its own part of
// the level-file record (WriteTypeData / ReadTypeData, after the base record).
//
// - Trapdoor: waits shut (7), swings to the angle limit (5), waits open (6),
//   swings back (5), and so on; each swing ends exactly on 0 or the limit.
//   The hinge selectors (-1, 0, +1 per axis) put the pivot on the box's min,
//   centre or max; a zero selector names the rotation axis (z before y
//   before x). A record whose selectors are not -1, 0 or +1, or that has no
//   zero selector, is refused.
// - Falling slab: armed (1) until a body sweep touches it, then half its
//   delay (8), then falls (9) for at least 0.1 s until the level's landing
//   test sets m_landed, then out of play (4) while its burst plays. Each
//   falling update moves it down by the whole 400 t^2 (t since the fall
//   began). The warning texture is drawn on its faces while the timer runs.
//   The name is one word of at most 255 characters without control
//   characters; an empty name is written as "-" and "-" reads back as no
//   name; a name with white space or control characters cannot be written
//   (the stream fails).
// - Sliding block: waits (10), moves out (12), waits (11), moves back (13);
//   each move covers exactly velocity x move time.
// - Laser: beams on (6) and off (7) in turn; while off the collision queries
//   pass over its brushes. At most kMaxLaserBeams beams, stacked 32 units
//   apart downwards from the base height.
// Every float of a record lies within +-1e7; a refused record fails the stream.
#pragma once

#include <string>

#include "world/BrushEntity.h"

constexpr int kMaxLaserBeams = 32;
constexpr size_t kMaxWarningNameLength = 255;

// Entity states of the types' cycles.
constexpr int kStateSwinging = 5;      // trapdoor
constexpr int kStateOpen = 6;          // trapdoor waiting open; laser on; shooter firing
constexpr int kStateShut = 7;          // trapdoor waiting shut; laser off; shooter pausing
constexpr int kStateAboutToFall = 8;   // falling slab
constexpr int kStateFalling = 9;       // falling slab
constexpr int kStateAtStart = 10;      // sliding block
constexpr int kStateAtFarEnd = 11;
constexpr int kStateMovingOut = 12;    // sliding block; 12 is also the turret turning
constexpr int kStateMovingBack = 13;

class CObstacleBrush : public CBrushEntity {
public:
    CObstacleBrush();
    bool IsSkippable() const override { return true; }
    std::istream& ReadTypeData(std::istream& is) override;
};

class CRotatingBrush : public CBrushEntity {
public:
    // hinge: the selector vector (each component -1, 0 or +1); the limit in degrees.
    CRotatingBrush(float openWait, float closedWait, float baseSpeed, const D3DXVECTOR3& hinge, float angleLimit);

    void Reset(int textureId, int textureBase) override;
    void Update(const float& dt) override;
    bool IsSkippable() const override { return true; }
    float GetPelletHeight() const override { return 64.0f; }
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    // Pivot and rotation axis from the selectors and the current box.
    void SetupHinge();

    float m_openWait;     // s
    float m_closedWait;   // s
    float m_speed;        // degrees/s, signed: the running swing
    float m_baseSpeed;    // degrees/s
    float m_angle;        // degrees, 0 = shut
    float m_angleLimit;   // degrees
    D3DXVECTOR3 m_axis;   // rotation axis
    D3DXVECTOR3 m_pivot;
    signed char m_hinge[3];  // selectors x, y, z
};

class CFallingBrush : public CBrushEntity {
public:
    // name may be null (no warning texture); vector is carried, not used.
    CFallingBrush(float delay, const char* warningName, const D3DXVECTOR3& vector);

    void Reset(int textureId, int textureBase) override;
    void Update(const float& dt) override;
    void RenderChildren(CCamera* camera) override;
    float GetPelletHeight() const override { return 64.0f; }
    DWORD GetWarningTextureId() const override { return m_warningTextureId; }
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    // The warning texture replaces the faces' own while the timer runs.
    bool ShowsWarning() const { return IsTimerRunning(); }

    float m_delay;                 // s; the slab waits half of it
    std::string m_warningName;     // one word, may be empty
    DWORD m_warningTextureId;      // 0 = none
    D3DXVECTOR3 m_vector;          // kept for the record

private:
    void EnsureBurst();
    void LookUpWarningTexture(bool addWhenMissing);
};

class CSlidingBrush : public CBrushEntity {
public:
    // velocity := move / moveTime (zero when moveTime is 0).
    CSlidingBrush(const D3DXVECTOR3& move, float moveTime, float startWait, float farWait, int kind);

    void Update(const float& dt) override;
    bool IsSkippable() const override { return m_kind != 2; }
    int GetSlidingKind() const override { return m_kind; }
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    float m_startWait;       // s
    float m_farWait;         // s
    float m_moveTime;        // s
    D3DXVECTOR3 m_velocity;  // units/s
    int m_kind;              // sub-kind

private:
    void Slide(float sign, int endState, float wait);
};

class CSlideBrush : public CBrushEntity {
public:
    CSlideBrush(float angle, float speedFactor, float secondFactor);

    bool BlocksPathLinks() const override { return true; }
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    float m_angle;         // degrees
    float m_speedFactor;   // the player's speed factor on it
    float m_secondFactor;
};

class CEmitterBrush : public CBrushEntity {
public:
    // heading in degrees; beamCount is limited to 0..kMaxLaserBeams.
    CEmitterBrush(float heading, float length, float baseHeight, float onTime, float offTime, int beamCount);

    // The base Reset; beams lost to Init are built again first.
    void Reset(int textureId, int textureBase) override;
    void Update(const float& dt) override;
    void RenderChildren(CCamera* camera) override;
    bool IsSkippable() const override { return true; }
    float GetPelletHeight() const override { return 16.0f; }
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    int m_beamCount;
    D3DXVECTOR3 m_beamVector;  // direction x length
    float m_heading;           // degrees
    float m_length;
    float m_baseHeight;
    float m_onTime;            // s
    float m_offTime;           // s

private:
    void CreateBeams();
    void ResetBeams();
};
