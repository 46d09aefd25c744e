// Fixed shooters and turrets: bursts, shots, quarter turns and record data.
#include "world/ShooterBrush.h"

#include <cmath>
#include <limits>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "world/EntityRecordIO.h"
#include "world/EntityTypes.h"
#include "world/Item.h"

using entity_record::ReadBounded;
using entity_record::ReadInt;
using entity_record::WriteFloat;

namespace {

constexpr float kSpawnFirst = 28.0f;     // first shot of a burst, units ahead of the centre
constexpr float kSpawnTurret = 34.0f;    // the turret's following shots
// Billboard sizes of a shot, chosen by RestartShots for the shooter and the turret.
constexpr float kShooterShotSize = 48.0f;
constexpr float kTurretShotSize = 32.0f;
// Set in SetupSweep. It replaces any speed taken from a velocity.
constexpr float kTurretShotSpeed = 128.0f;
constexpr float kQuarterTurn = 90.0f;
constexpr float kRangeLimit = 1073741824.0f;  // 2^30 degrees
// Passed to each shot's CItem when RestartShots rebuilds the template.
constexpr int kShotBlendMode = 1;
const D3DXCOLOR kShotColour(1.0f, 1.0f, 1.0f, 1.0f);

// No clamping of the turn.
constexpr float kAnyAngle = std::numeric_limits<float>::max();

// Zero or below counts as run out, so a last Advance that overshoots still ends the wait.
bool RunOut(const CCountdown& timer) { return timer.remaining <= 0.0f; }

// The negated test sends NaN to 0 along with zero and negatives. Values from 2147483520, the
// largest float below 2^31, upward become INT_MAX so the cast stays in range. Everything else
// truncates, so 3.9 gives 3.
int BurstCountOf(float count)
{
    if (!(count > 0.0f))
        return 0;
    if (count >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(count);
}

}  // namespace

// ---- fixed shooter ----

CShooterBrush::CShooterBrush(const D3DXVECTOR3& velocity, float burstCount, float shotInterval, float pause)
    : m_direction(g_vZero), m_shotsLeft(0), m_burstCount(BurstCountOf(burstCount)), m_shotInterval(shotInterval),
      m_pause(pause), m_shotSpeed(0.0f), m_pShotTemplate(nullptr), m_pWaitingShot(nullptr)
{
    m_type = kEntityShooter;
    m_state = kEntityStateBuilt;
    // Splits the velocity into the unit firing direction and its length, which is used as the shot
    // speed.
    NormalizeVecLen(velocity, m_direction, m_shotSpeed);
}

// Owns both the template and any fired shot that TakeShot has not yet handed out.
CShooterBrush::~CShooterBrush()
{
    delete m_pShotTemplate;
    delete m_pWaitingShot;
}

// Each fired shot is a copy of this template. The texture id goes to the billboard and to both
// effect parameters.
void CShooterBrush::MakeShot(int textureId, const D3DXCOLOR& colour, float size, int blendMode)
{
    delete m_pShotTemplate;
    m_pShotTemplate = new CItem(kItemShot, blendMode);
    m_pShotTemplate->SetBillboard(size, colour, textureId);
    m_pShotTemplate->SetEffectParam(textureId, textureId);
}

// Drops any untaken shot and opens with a pause, so after a Reset the first burst comes only once
// m_pause has run out.
void CShooterBrush::RestartShots(int textureId, float size)
{
    MakeShot(textureId, kShotColour, size, kShotBlendMode);
    delete m_pWaitingShot;
    m_pWaitingShot = nullptr;
    m_shotsLeft = 0;
    StartPause();
}

void CShooterBrush::Reset(int textureId, int textureBase)
{
    CBrushEntity::Reset(textureId, textureBase);
    RestartShots(textureId, kShooterShotSize);
}

void CShooterBrush::StartPause()
{
    m_state = kStateShut;
    m_timer.Start(m_pause);
}

// Fire keeps shooting while m_shotsLeft >= 0, so a burst holds m_burstCount + 1 shots. With 2,
// shots go out at 2, 1 and 0; the count then reaches -1 and Update starts the pause.
void CShooterBrush::StartBurst()
{
    m_state = kStateOpen;
    m_shotsLeft = m_burstCount;
    Fire(kSpawnFirst);
}

// Shoots only when the interval has run out, the last shot has been taken, shots remain and a
// template exists. Otherwise it only marks the state open. The shot starts distance units along
// the direction from the box centre and moves at m_shotSpeed.
void CShooterBrush::Fire(float distance)
{
    m_state = kStateOpen;
    if (!RunOut(m_timer) || m_pWaitingShot || m_shotsLeft < 0 || !m_pShotTemplate)
        return;
    --m_shotsLeft;
    m_timer.Start(m_shotInterval);
    m_pWaitingShot = new CItem(*m_pShotTemplate);
    m_pWaitingShot->MoveTo(m_box.centre + m_direction * distance);
    m_pWaitingShot->SetVelocity(m_direction * m_shotSpeed);
}

// Passes ownership to the caller. Until this is called, Fire makes no new shot and the burst
// stalls.
CItem* CShooterBrush::TakeShot()
{
    CItem* shot = m_pWaitingShot;
    m_pWaitingShot = nullptr;
    return shot;
}

// Open tries the next shot and starts the pause once the burst is spent. Shut starts a burst when
// the pause runs out. Other states, such as the one set by the constructor, do nothing until Reset
// or ReadTypeData set a state.
void CShooterBrush::Update(const float& dt)
{
    m_timer.Advance(dt);
    if (m_state == kStateOpen) {
        Fire(kSpawnFirst);
        if (m_shotsLeft < 0)
            StartPause();
    } else if (m_state == kStateShut) {
        if (RunOut(m_timer))
            StartBurst();
    }
}

std::ostream& CShooterBrush::WriteTypeData(std::ostream& os) const
{
    // The velocity is rebuilt from direction times speed. The field order matches ReadTypeData.
    os << m_direction * m_shotSpeed << ' ' << m_burstCount << ' ';
    WriteFloat(os, m_shotInterval) << ' ';
    return WriteFloat(os, m_pause) << std::endl;
}

std::istream& CShooterBrush::ReadTypeData(std::istream& is)
{
    D3DXVECTOR3 velocity;
    int burstCount = 0;
    float interval = 0.0f;
    float pause = 0.0f;
    // Reads into locals, so a failed or out-of-range field leaves the brush untouched. The burst
    // count must lie in 0..INT_MAX.
    if (!ReadBounded(is, velocity) || !ReadInt(is, burstCount, 0, std::numeric_limits<int>::max()) ||
        !ReadBounded(is, interval) || !ReadBounded(is, pause))
        return is;
    NormalizeVecLen(velocity, m_direction, m_shotSpeed);
    m_burstCount = burstCount;
    m_shotInterval = interval;
    m_pause = pause;
    delete m_pWaitingShot;
    m_pWaitingShot = nullptr;
    // The brush starts mid-burst with a full count and fires once the timer, which is left as it
    // was, runs out.
    m_state = kStateOpen;
    m_shotsLeft = m_burstCount;
    return is;
}

// ---- turret ----

CSweepingShooterBrush::CSweepingShooterBrush(float startAngle, float range, float turnRate, float shotInterval,
                                             float pause, int burstCount)
    : CShooterBrush(g_vZero, static_cast<float>(burstCount), shotInterval, pause), m_startAngle(startAngle),
      m_range(range), m_turnRate(turnRate), m_currentTurnRate(turnRate), m_angleLeft(kQuarterTurn),
      m_turnTime(0.0f), m_quarterTurns(1), m_turnsDone(0)
{
    // The zero velocity gives no direction; SetupSweep sets the direction from the start angle and
    // the speed from kTurretShotSpeed.
    m_type = kEntityTurret;
    m_state = kEntityStateBuilt;
    SetupSweep();
}

void CSweepingShooterBrush::SetupSweep()
{
    // A zero rate would make the turn time infinite, so it becomes 1. Rate 45 gives a turn time of
    // 2.
    if (m_turnRate == 0.0f)
        m_turnRate = 1.0f;
    m_turnTime = std::fabs(kQuarterTurn / m_turnRate);
    m_currentTurnRate = m_turnRate;
    // A range built beyond +-2^30 degrees is taken at that limit (the reader
    // refuses far smaller ones).
    const float range = m_range > kRangeLimit ? kRangeLimit : (m_range < -kRangeLimit ? -kRangeLimit : m_range);
    // NaN fails the self-comparison and gives 0 turns. Range 270 gives 3 quarter turns; 100, 45 or
    // 0 all give 1 after the floor.
    const int turns = range == range ? static_cast<int>(range) / 90 : 0;
    m_quarterTurns = turns < 1 ? 1 : turns;
    m_turnsDone = 0;
    m_angleLeft = kQuarterTurn;
    m_shotSpeed = kTurretShotSpeed;
    m_direction = g_vAxisZ;
    // The firing direction starts on the Z axis, turned about Y by the start angle with no clamp.
    RotateAroundY(m_direction, m_startAngle, -kAnyAngle, kAnyAngle);
}

void CSweepingShooterBrush::Reset(int textureId, int textureBase)
{
    CBrushEntity::Reset(textureId, textureBase);
    RestartShots(textureId, kTurretShotSize);
    // Runs after RestartShots so the turn count, angle and direction also start over.
    SetupSweep();
}

void CSweepingShooterBrush::StartTurn()
{
    m_state = kTurretStateTurning;
    m_timer.Start(m_turnTime);
}

// The cycle is pause, then burst, then quarter turn, then pause again. Only the turning state
// moves the brush.
void CSweepingShooterBrush::Update(const float& dt)
{
    const float elapsed = dt;
    m_timer.Advance(elapsed);
    if (m_state == kStateOpen) {
        Fire(kSpawnTurret);
        if (m_shotsLeft < 0)
            StartTurn();
        return;
    }
    if (m_state == kStateShut) {
        if (RunOut(m_timer))
            StartBurst();
        return;
    }
    if (m_state != kTurretStateTurning)
        return;
    // A negative rate gives a negative step; its size is compared with the angle still to turn.
    float step = m_currentTurnRate * elapsed;
    const float a = std::fabs(step);
    // With rate 45 and dt 0.5, the step of 22.5 leaves 67.5 of a fresh 90. If 10 is left instead,
    // the step is cut to 10.
    if (a < m_angleLeft) {
        m_angleLeft -= a;
    } else {
        // The quarter turn ends on its angle, whatever the timer says.
        step = step < 0.0f ? -m_angleLeft : m_angleLeft;
        // With 3 quarter turns, the sign flips after the third one, so the turret sweeps 270 one
        // way and then 270 back.
        if (++m_turnsDone == m_quarterTurns) {
            m_currentTurnRate = -m_currentTurnRate;
            m_turnsDone = 0;
        }
        m_angleLeft = kQuarterTurn;
        StartPause();
    }
    // The brush and its firing direction turn by the same step about the box centre, so they stay
    // aligned.
    RotateAroundY(m_direction, step, -kAnyAngle, kAnyAngle);
    RotateAboutPivot(m_box.centre, step, g_vAxisY);
}

std::ostream& CSweepingShooterBrush::WriteTypeData(std::ostream& os) const
{
    // Base fields come first, then start angle, range and turn rate, in the order ReadTypeData
    // expects.
    CShooterBrush::WriteTypeData(os) << ' ';
    WriteFloat(os, m_startAngle) << ' ';
    WriteFloat(os, m_range) << ' ';
    return WriteFloat(os, m_turnRate);
}

// The base fields are applied before the three sweep values are read. A failure among those three
// leaves the sweep fields unchanged. SetupSweep then replaces the direction and speed the base
// read set.
std::istream& CSweepingShooterBrush::ReadTypeData(std::istream& is)
{
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (!CShooterBrush::ReadTypeData(is))
        return is;
    for (float& v : values) {
        if (!ReadBounded(is, v))
            return is;
    }
    m_startAngle = values[0];
    m_range = values[1];
    m_turnRate = values[2];
    SetupSweep();
    return is;
}
