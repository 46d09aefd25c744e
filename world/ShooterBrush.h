// Brush entities that fire shots into the maze.
//
// CShooterBrush (type 8) fires bursts of burst count + 1 shots along a fixed
// direction, one per shot interval, then pauses. CSweepingShooterBrush (type
// 10) turns by exactly 90 degrees about its box centre after each burst,
// then pauses, and reverses its turning after its number of quarter turns.
//
// - A shot is a copy of the shooter's template item (type 0x0213, a picture)
//   spawned ahead of the box centre; the shooter holds one waiting shot
//   until the level takes it (TakeShot, same frame), and fires the next only
//   once it has been taken. No template exists before the first Reset, and
//   nothing fires without one.
// - States: 2 built, 6 firing, 7 pausing, 12 turning (turret). The base
//   timer times the pauses, the shot interval and the turn.
// - The shooter owns its template and a waiting shot; the caller of TakeShot
//   owns what it gets.
// - Record data: velocity (direction x shot speed), burst count, shot
//   interval, pause; the turret then start angle, range and turn rate (its
//   direction and speed come from these). A negative burst count or a value
//   beyond +-1e7 is refused.
#pragma once

#include "world/BrushEntity.h"

class CItem;

// State of a turret making its quarter turn.
constexpr int kTurretStateTurning = 12;

class CShooterBrush : public CBrushEntity {
public:
    // burstCount is truncated toward zero (negative values give 0).
    CShooterBrush(const D3DXVECTOR3& velocity, float burstCount, float shotInterval, float pause);
    ~CShooterBrush() override;

    // Base Reset, a new template (size 48) with the texture, no waiting shot, pause.
    void Reset(int textureId, int textureBase) override;
    void Update(const float& dt) override;
    bool IsSkippable() const override { return true; }
    CItem* TakeShot() override;
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    // Replaces the template: a shot item showing the texture in the colour.
    void MakeShot(int textureId, const D3DXCOLOR& colour, float size, int blendMode);
    void StartPause();
    void StartBurst();
    // Fires when the interval has run out, no shot waits and shots are left;
    // the shot starts `distance` ahead of the box centre. State 6.
    void Fire(float distance);

    const CItem* GetShotTemplate() const { return m_pShotTemplate; }
    const CItem* GetWaitingShot() const { return m_pWaitingShot; }

    D3DXVECTOR3 m_direction;  // unit firing direction
    int m_shotsLeft;          // still to fire in this burst, minus one
    int m_burstCount;         // a burst fires m_burstCount + 1 shots
    float m_shotInterval;     // s
    float m_pause;            // s
    float m_shotSpeed;        // units/s

protected:
    // The template and the waiting shot go; the new template is made.
    void RestartShots(int textureId, float size);

    CItem* m_pShotTemplate;   // owned; null before the first Reset
    CItem* m_pWaitingShot;    // owned until taken
};

class CSweepingShooterBrush : public CShooterBrush {
public:
    CSweepingShooterBrush(float startAngle, float range, float turnRate, float shotInterval, float pause,
                          int burstCount);

    // Base Reset, a new template (size 32), pause, sweep set up again.
    void Reset(int textureId, int textureBase) override;
    void Update(const float& dt) override;
    std::ostream& WriteTypeData(std::ostream& os) const override;
    std::istream& ReadTypeData(std::istream& is) override;

    // Turn rate 0 becomes 1; quarter turns from the range (at least 1); shot
    // speed 128; direction at the start angle.
    void SetupSweep();
    void StartTurn();

    float m_startAngle;       // degrees, heading of the direction at rest
    float m_range;            // degrees swept before the turning reverses
    float m_turnRate;         // degrees/s
    float m_currentTurnRate;  // signed; flips at each reversal
    float m_angleLeft;        // degrees of the running quarter turn
    float m_turnTime;         // s, |90 / turn rate|
    int m_quarterTurns;
    int m_turnsDone;
};
