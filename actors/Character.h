// The base of every moving figure: the player, and the maze monsters through
// the waypoint-navigating character.
//
// - Models: an owned array of model pointers (the models belong to the
//   world's model set). Animation states are numbered across the models in
//   order: model 0 takes as many states from 0 as it has animations, model 1
//   the next ones, and so on; a state past the last draws nothing.
// - Effects: five owned particle slots that follow the character; slot 0 is
//   the appear effect, slot 1 the explode effect, slots 2-4 belong to the
//   derived classes. A slot without an effect object is never running. While
//   the appear or explode effect runs the character is inactive: it is not
//   drawn and its moves are zero (gravity still applies).
// - Heading: m_yaw turns towards m_targetYaw at 720 degrees per second times
//   a rate; neither is wrapped into one turn. The world matrix is always
//   rotation x translation, and the collision volume's centre is the position.
// - Moves: every displacement goes through one collision move against the
//   level (body mask) that fills the four contact words; step lengths are set
//   by the callers per frame (m_speed x m_speedFactor). Gravity is 800 units/s^2
//   times a factor, held in the volume's fall offset.
// - Camera: the character's own look-at camera, placed in one of five modes.
// - Shots: copies of an owned template item that fly at 400 units/s along the
//   wanted heading, pass "see-through" (0x400) surfaces, burst on any other
//   surface or 1280 units from the owner, and are deleted once the burst has
//   finished or their 2 s effect timer has run out.
// - Random draws come from RandomNext(): one per turn that starts exactly
//   opposite the target (which side to turn), plus those of the shots' effects.
//
// Files: Character.cpp (lifecycle, models, effects, transform, drawing),
// Character_move.cpp (collision moves, falls, jumps), Character_camera.cpp
// (camera, touches, shots).
#pragma once

#include <list>

#include "core/BoundingBox.h"
#include "core/Countdown.h"
#include "models/Camera.h"
#include "platform/d3dx8/d3dx8math.h"

class CBrushEntity;
class CItem;
class CLevel;
class CParticleSystem;
class CSkinnedXModel;

constexpr int kEffectSlotCount = 5;
constexpr int kAppearSlot = 0;
constexpr int kExplodeSlot = 1;

// m_jumpState values.
constexpr int kJumpNone = 0;
constexpr int kJumpInFlight = 1;
constexpr int kJumpLanded = 2;         // flight time over (or landed after a monster's leap)
constexpr int kJumpOnFloor = 4;
constexpr int kJumpBlocked = 5;        // stopped by a wall or ceiling
constexpr int kJumpDanger = 6;         // touched a danger surface

constexpr signed char kAliveValue = 100;

class CCharacter {
public:
    // ---- effects ----
    CParticleSystem* m_effects[kEffectSlotCount];  // owned; filled by the world
    BYTE m_effectOn[kEffectSlotCount];

    CLevel* m_pLevel;                // not owned
    CSkinnedXModel** m_models;       // the array is owned, the models are not
    int m_modelCount;
    int m_currentModel;              // -1 for none
    float m_animTime;                // model ticks
    float m_dt;                      // elapsed time of the last Update
    float m_animSpeed;
    float m_jumpTime;
    float m_speed;                   // step length of this frame, before the factor
    float m_speedFactor;
    float m_jumpDuration;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_jumpStart;
    D3DXVECTOR3 m_lastMove;          // displacement of the last collision move
    D3DXVECTOR3 m_jumpVelocity;      // without gravity
    D3DXVECTOR3 m_viewFocus;
    float m_viewDistance;
    float m_yaw;                     // radians about Y, 0 = +Z
    float m_targetYaw;
    D3DXMATRIX m_world;              // m_rotation x m_translation
    D3DXMATRIX m_translation;
    D3DXMATRIX m_rotation;
    CBoundingBox m_volume;           // a box used as a vertical cylinder
    CCamera m_camera;                // look-at mode
    float m_cameraPitch;             // radians
    D3DXMATRIX m_pitchMatrix;
    D3DXMATRIX m_cameraYawMatrix;
    BYTE m_active;
    DWORD m_contacts[4];             // surface flags of the last collision move
    DWORD m_prevGroundFlags;         // m_groundFlags before the last collision move
    DWORD m_groundFlags;             // flags of the last floor contact
    float m_tint[4];                 // r, g, b, a
    WORD m_state;                    // animation state (a monster's behaviour state)
    signed char m_alive;             // alive while above 0
    int m_jumpState;
    float m_jumpGravity;             // gravity factor of the current jump
    CBrushEntity* m_pGroundEntity;   // entity last landed on; not owned
    BYTE m_modelChanged;             // the next Update restarts the animation clock
    BYTE m_tintOn;
    BYTE m_wallProbe;                // make the upper band sweep of collision moves
    BYTE m_onSlide;
    CItem* m_pShotTemplate;          // owned
    std::list<CItem*> m_shots;       // owned
    CCountdown m_dyingTimer;

    CCharacter(CLevel* level, WORD modelCount, float x, float y, float z);
    virtual ~CCharacter();
    CCharacter(const CCharacter&) = delete;
    CCharacter& operator=(const CCharacter&) = delete;

    // ---- virtual operations ----
    // Animation clock and effect slots.
    virtual void Update(float dt);
    // Orbit camera focus (top of the volume) and distance.
    virtual void ComputeViewSphere(float maxRadiusFactor);
    // RenderModel(pass), then RenderEffects(camera).
    virtual void Render(CCamera* camera, DWORD pass);
    // Copies m_modelCount pointers; the volume becomes a copy of model 0's box
    // (kept when model 0 or its box is missing), centred on the position.
    virtual void SetModels(CSkinnedXModel** models);

    // Back to the neutral state; the position is kept, the matrices become the
    // identity until the next transform call.
    void Reset();

    // ---- models and animation ----
    // Indices outside the array are ignored.
    void SwapModels(WORD i, WORD j);
    void SelectModelForState();

    // ---- effects ----
    // Starts a slot that is not running (Reset on its effect); a running slot
    // or an empty one is left alone.
    void EnableEffect(int slot);
    // EnableEffect, then the effect's transform matrix becomes m.
    void EnableEffectWithMatrix(int slot, const D3DXMATRIX& m);
    void DisableEffect(int slot);
    void ResetEffects();
    bool IsEffectRunning(int slot) const
    {
        return slot >= 0 && slot < kEffectSlotCount && m_effectOn[slot] != 0;
    }
    void StartAppearEffect();
    void StartExplodeEffect();
    // Restarts the dying countdown with restartDuration when alive and run
    // out, then advances it.
    void AdvanceDyingTimer(float dt, float restartDuration);

    // ---- transform ----
    void SetPosition(float x, float y, float z);
    void Translate(float dx, float dy, float dz);
    void SetYaw(float degrees, bool immediate);
    // Turns m_yaw towards m_targetYaw by 720 degrees/s x rate; snaps onto the
    // target when the step covers the rest.
    void TurnTowardsYaw(float dt, float rate);
    void UpdateWorldMatrix();
    // Unit vector of the wanted heading.
    D3DXVECTOR3 GetHeadingVector() const;

    // ---- drawing ----
    // The current model, animated, drawn with m_world while active.
    void RenderModel(DWORD pass);
    // Running effects at the position (slot 2 only while active), then the shots.
    void RenderEffects(CCamera* camera);

    // ---- movement (Character_move.cpp) ----
    // Collision move of the volume by d (zero while the appear or explode
    // effect runs); answers the displacement achieved.
    D3DXVECTOR3 MoveWithCollision(D3DXVECTOR3 d);
    // The vertical clip alone: the fall, or a push out of the floor.
    D3DXVECTOR3 ResolveCollision();
    // A zero direction only resolves; otherwise the wanted heading becomes the
    // dominant maze axis of dir and the step is m_speed x m_speedFactor x dir.
    D3DXVECTOR3 MoveInDirection(const D3DXVECTOR3& dir);
    // dir flattened and normalised; speed >= 0 replaces m_speed (-1 keeps it).
    D3DXVECTOR3 MoveTowardsDirection(const D3DXVECTOR3& dir, float speed);
    // The same step without touching the heading.
    D3DXVECTOR3 MoveAlongDirection(const D3DXVECTOR3& dir, float speed);
    // Fall time += dt; fall offset = -400 x gravityScale x t^2, answered.
    float UpdateFall(float dt, float gravityScale);
    // A ballistic jump by d at horizontal speed `speed` (for d vertical:
    // `speed` is the height of the apex), gravity factor g.
    void StartJump(const D3DXVECTOR3& d, const float& speed, const float& animDuration, float gravityFactor);
    // One step of the jump (then the fall once its time is over); answers the
    // displacement asked of the collision move.
    D3DXVECTOR3 UpdateJump(const float& dt);
    // The last move touched a danger surface.
    bool IsContactFlagSet() const;
    // The floor stood on before the last move slides.
    bool CheckSlideGround();

    // ---- camera (Character_camera.cpp) ----
    // South of the character looking at it, pulled out of walls.
    void ResetCamera(float distanceFactor, float pitchDegrees);
    // Modes 0-3 fixed, 4 orbit; other modes place nothing. Needs a level and
    // a current model.
    void PlaceCamera(int mode, float distanceFactor, float orbitPitchDegrees);
    void PlaceFixedCamera(float distance, float pitchDegrees, float yawDegrees);
    void PlaceOrbitCamera(float distanceFactor, float pitchDegrees, float yawDegrees, D3DXVECTOR3 oldEye);

    // ---- touches ----
    // First untaken level item whose pickup box overlaps the volume.
    CItem* FindTouchedPickup() const;
    // First untaken projectile whose pickup box contains the position.
    CItem* FindTouchedProjectile() const;
    bool Overlaps(const CCharacter& other) const;
    bool OverlapsItem(const CItem& item) const;
    // Heights overlap and the centres are closer in XZ than the inner radii's
    // sum x radiusFactor.
    bool IsTouching(const CCharacter& other, float radiusFactor) const;

    // ---- shots ----
    // A new template: a shot picture of that texture, colour (r, g, b, a;
    // white when null) and size.
    void SetShotTemplate(int textureId, const float* colour, float size);
    // One shot from the template along the wanted heading; false without a
    // template. A state above 0 other than the current one becomes the
    // animation state (-1 leaves it).
    bool Fire(int state);
    void UpdateFiredObjects();

protected:
    void DeleteShots();
};
