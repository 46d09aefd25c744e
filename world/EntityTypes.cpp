// Obstacle, trapdoor, falling slab, sliding block, slide floor and laser:
// construction, cycles and record data.
#include "world/EntityTypes.h"

#include <cctype>
#include <cmath>

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "media/TextureManager.h"
#include "models/BeamParticles.h"
#include "models/BurstParticles.h"
#include "world/EntityRecordIO.h"

using entity_record::ReadBounded;
using entity_record::ReadInt;
using entity_record::WriteFloat;

namespace {

// The fall offset is −400·t²: after 0.1 s it is −4, after 0.5 s −100.
constexpr float kFallGravity = 400.0f;   // the slab's drop: 400 t^2
// The falling state starts its countdown with this, so no landing ends the fall before 0.1 s have
// passed.
constexpr float kFallAtLeast = 0.1f;     // s of fall before a landing counts
constexpr float kBeamSpacing = 32.0f;
// ReadWord refuses an empty word, so an empty name is written as this marker and read back as
// empty.
const char* const kNoWarningName = "-";  // an empty name in the record
const char* const kWarningArchive = "data.tex";

// Remaining ≤ 0 counts as out, so a wait of 0 or less ends on the first Update.
bool RunOut(const CCountdown& timer) { return timer.remaining <= 0.0f; }

// Control characters (NUL included) never belong to a name.
bool IsControl(int c) { return (c >= 0 && c < 0x20) || c == 0x7F; }

// One word of at most max characters after any white space; a longer word
// or none at all fails the stream.
std::istream& ReadWord(std::istream& is, std::string& word, size_t max)
{
    std::string text;
    is >> std::ws;
    while (is.good()) {
        const int c = is.peek();
        // The word ends at white space or end of input; peek gives either eof or a value in
        // unsigned char range, which isspace accepts.
        if (c == std::char_traits<char>::eof() || std::isspace(c))
            break;
        // A character past max, or a control character, fails the stream without taking it.
        if (text.size() == max || IsControl(c)) {
            is.setstate(std::ios::failbit);
            return is;
        }
        text.push_back(static_cast<char>(is.get()));
    }
    if (text.empty()) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Trailing blanks are skipped so the next value starts clean; at end of input the stream is
    // left as it is.
    if (is.good())
        is >> std::ws;
    word = text;
    return is;
}

// A name the reader would take back as it is: one word without control characters.
bool IsOneWord(const std::string& s)
{
    for (const char c : s) {
        // Widened through unsigned char because isspace is undefined for negative values other
        // than eof.
        const int u = static_cast<unsigned char>(c);
        if (std::isspace(u) || IsControl(u))
            return false;
    }
    return true;
}

}  // namespace

// ---- obstacle ----

CObstacleBrush::CObstacleBrush()
{
    m_type = kEntityObstacle;
    m_state = kEntityStateBuilt;
}

std::istream& CObstacleBrush::ReadTypeData(std::istream& is)
{
    m_state = kEntityStateBuilt;
    return is;
}

// ---- trapdoor ----

CRotatingBrush::CRotatingBrush(float openWait, float closedWait, float baseSpeed, const D3DXVECTOR3& hinge,
                               float angleLimit)
    : m_openWait(openWait), m_closedWait(closedWait), m_speed(baseSpeed), m_baseSpeed(baseSpeed), m_angle(0.0f),
      m_angleLimit(angleLimit), m_axis(hinge), m_pivot(m_box.max), m_hinge{0, 0, 0}
{
    m_type = kEntityTrapdoor;
    // Each hinge part becomes a selector: at least 1 gives +1, at most −1 gives −1, anything
    // between gives 0.
    const float parts[3] = {hinge.x, hinge.y, hinge.z};
    for (int a = 0; a < 3; ++a)
        m_hinge[a] = static_cast<signed char>(parts[a] >= 1.0f ? 1 : (parts[a] <= -1.0f ? -1 : 0));
    m_state = kStateShut;
    m_waitTimer.Start(closedWait);
}

// Per axis the pivot goes to the box's low side for −1, high side for +1 and centre for 0, and
// each 0 axis becomes the turning axis in X, Y, Z order, so the last one wins: selectors (1, 0, 0)
// pivot at max x and the centre in y and z, and turn about Z.
void CRotatingBrush::SetupHinge()
{
    const float low[3] = {m_box.min.x, m_box.min.y, m_box.min.z};
    const float mid[3] = {m_box.centre.x, m_box.centre.y, m_box.centre.z};
    const float high[3] = {m_box.max.x, m_box.max.y, m_box.max.z};
    const D3DXVECTOR3 axes[3] = {g_vAxisX, g_vAxisY, g_vAxisZ};
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a) {
        if (m_hinge[a] < 0) {
            pivot[a] = low[a];
        } else if (m_hinge[a] > 0) {
            pivot[a] = high[a];
        } else {
            pivot[a] = mid[a];
            m_axis = axes[a];
        }
    }
    m_pivot = D3DXVECTOR3(pivot[0], pivot[1], pivot[2]);
}

void CRotatingBrush::Reset(int textureId, int textureBase)
{
    CBrushEntity::Reset(textureId, textureBase);
    // After the base Reset, so the pivot is taken from the box back at rest.
    SetupHinge();
    m_state = kStateShut;
    m_waitTimer.Start(m_closedWait);
    m_angle = 0.0f;
    m_speed = m_baseSpeed;
}

void CRotatingBrush::Update(const float& dt)
{
    const float elapsed = dt;
    // Shut and open both only wait; when the wait runs out the door swings, its direction set by
    // the sign of m_speed.
    if (m_state == kStateOpen || m_state == kStateShut) {
        m_waitTimer.Advance(elapsed);
        if (RunOut(m_waitTimer))
            m_state = kStateSwinging;
        return;
    }
    if (m_state != kStateSwinging)
        return;
    // Degrees this frame: speed 90 and dt 0.5 give 45.
    float step = elapsed * m_speed;
    const float previous = m_angle;
    m_angle += step;
    const float limit = m_angleLimit;
    // Swinging back across 0: angle and step are clamped so the door ends exactly shut. Previous
    // 10, speed −90 and dt 0.2 give −8, so the step becomes −10.
    if ((m_angle <= 0.0f && previous > 0.0f) || (m_angle >= 0.0f && previous < 0.0f)) {
        m_state = kStateShut;
        m_waitTimer.Start(m_closedWait);
        m_angle = 0.0f;
        m_speed = m_baseSpeed;
        step = -previous;
    } else if ((m_angle <= limit && limit < previous) || (previous < limit && limit <= m_angle)) {
        m_state = kStateOpen;
        m_waitTimer.Start(m_openWait);
        m_angle = limit;
        m_speed = -m_baseSpeed;
        step = limit - previous;
    }
    RotateAboutPivot(m_pivot, step, m_axis);
}

std::ostream& CRotatingBrush::WriteTypeData(std::ostream& os) const
{
    WriteFloat(os, m_openWait) << ' ';
    WriteFloat(os, m_closedWait) << ' ';
    WriteFloat(os, m_baseSpeed) << ' ';
    // The hinge is written as its −1/0/+1 selectors, which read back unchanged.
    os << D3DXVECTOR3(m_hinge[0], m_hinge[1], m_hinge[2]) << ' ';
    return WriteFloat(os, m_angleLimit);
}

std::istream& CRotatingBrush::ReadTypeData(std::istream& is)
{
    float openWait = 0.0f;
    float closedWait = 0.0f;
    float baseSpeed = 0.0f;
    float limit = 0.0f;
    D3DXVECTOR3 hinge;
    if (!ReadBounded(is, openWait) || !ReadBounded(is, closedWait) || !ReadBounded(is, baseSpeed) ||
        !ReadBounded(is, hinge) || !ReadBounded(is, limit))
        return is;
    // Each selector truncates to -1, 0 or +1, and one of them names the axis.
    const float parts[3] = {hinge.x, hinge.y, hinge.z};
    signed char selectors[3] = {0, 0, 0};
    bool hasAxis = false;
    for (int a = 0; a < 3; ++a) {
        // Strictly inside (−2, 2) so truncation gives only −1, 0 or +1; −1.5 becomes −1 and 0.9
        // becomes 0.
        if (!(parts[a] > -2.0f && parts[a] < 2.0f)) {
            is.setstate(std::ios::failbit);
            return is;
        }
        selectors[a] = static_cast<signed char>(std::trunc(parts[a]));
        hasAxis = hasAxis || selectors[a] == 0;
    }
    // With no 0 selector SetupHinge would set no turning axis.
    if (!hasAxis) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Members change only after every check has passed.
    m_openWait = openWait;
    m_closedWait = closedWait;
    m_baseSpeed = baseSpeed;
    m_angleLimit = limit;
    for (int a = 0; a < 3; ++a)
        m_hinge[a] = selectors[a];
    // ReadFrom has already run the base Read, which resets the box, so the pivot comes from the
    // rest box.
    SetupHinge();
    m_state = kStateShut;
    m_waitTimer.Start(m_closedWait);
    m_angle = 0.0f;
    m_speed = m_baseSpeed;
    return is;
}

// ---- falling slab ----

CFallingBrush::CFallingBrush(float delay, const char* warningName, const D3DXVECTOR3& vector)
    : m_delay(delay), m_warningTextureId(0), m_vector(vector)
{
    m_type = kEntityFallingSlab;
    m_state = kEntityStateReset;
    // The landing burst is kept as child 0; EnsureBurst adds it only when there are no children.
    EnsureBurst();
    if (warningName) {
        m_warningName = warningName;
        // Here only an existing texture is looked up; reading a record also loads a missing one
        // from the archive.
        LookUpWarningTexture(false);
    }
}

void CFallingBrush::EnsureBurst()
{
    if (!m_children.empty())
        return;
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    m_children.push_back(new CBurstParticles(30, 64.0f, 160.0f, g_vZero, &white));
}

void CFallingBrush::LookUpWarningTexture(bool addWhenMissing)
{
    // Cleared first so an empty name, no manager or a failed lookup all leave 0.
    m_warningTextureId = 0;
    if (m_warningName.empty() || !g_pTextureManager)
        return;
    m_warningTextureId = g_pTextureManager->Find(m_warningName.c_str());
    if (m_warningTextureId == 0 && addWhenMissing)
        m_warningTextureId = g_pTextureManager->AddTexture(m_warningName.c_str(), kWarningArchive);
}

void CFallingBrush::Reset(int textureId, int textureBase)
{
    // Before the base Reset, so a burst added here also gets the texture and the box centre.
    EnsureBurst();
    CBrushEntity::Reset(textureId, textureBase);
}

void CFallingBrush::Update(const float& dt)
{
    const float elapsed = dt;
    // The countdown is advanced in every state before the state is looked at.
    m_timer.Advance(elapsed);
    switch (m_state) {
    case kEntityStateReset:
        // A body sweep that hit the slab starts the warning: half the delay, so a delay of 2 gives
        // 1 s before the drop.
        if (m_touched) {
            m_timer.Start(m_delay / 2.0f);
            m_state = kStateAboutToFall;
            m_landed = 0;
        }
        break;
    case kStateAboutToFall:
        if (RunOut(m_timer)) {
            m_timer.Start(kFallAtLeast);
            m_state = kStateFalling;
            // The fall clock and offset start from 0 for the landing test.
            m_box.fallOffset = 0.0f;
            m_box.fallTime = 0.0f;
        }
        break;
    case kStateFalling:
        // Falls on while the 0.1 s minimum runs or until the landing test has set m_landed.
        if (IsTimerRunning() || !m_landed) {
            m_box.fallTime += elapsed;
            m_box.fallOffset = -kFallGravity * m_box.fallTime * m_box.fallTime;
            Translate(D3DXVECTOR3(0.0f, m_box.fallOffset, 0.0f));
        } else {
            // On landing the burst is restarted and the slab leaves play; in state 4 Update only
            // moves the effects on.
            if (!m_children.empty())
                m_children[0]->Reset();
            m_state = kEntityStateOutOfPlay;
        }
        break;
    case kEntityStateOutOfPlay:
        UpdateChildren(elapsed);
        break;
    default:
        break;
    }
}

void CFallingBrush::RenderChildren(CCamera* camera)
{
    // Only the burst of a slab out of play is drawn.
    if (m_state == kEntityStateOutOfPlay && !m_children.empty() && !m_children[0]->IsFinished())
        m_children[0]->Render(camera);
}

std::ostream& CFallingBrush::WriteTypeData(std::ostream& os) const
{
    // A name with blanks or control characters, or one too long, could not be read back, so the
    // write fails instead.
    if (!IsOneWord(m_warningName) || m_warningName.size() > kMaxWarningNameLength) {
        os.setstate(std::ios::failbit);
        return os;
    }
    WriteFloat(os, m_delay) << ' ' << m_vector << ' ';
    if (m_warningName.empty())
        return os << kNoWarningName;
    return os << m_warningName;
}

std::istream& CFallingBrush::ReadTypeData(std::istream& is)
{
    float delay = 0.0f;
    D3DXVECTOR3 vector;
    std::string name;
    if (!ReadBounded(is, delay) || !ReadBounded(is, vector) || !ReadWord(is, name, kMaxWarningNameLength))
        return is;
    m_delay = delay;
    m_vector = vector;
    // The marker comes back as an empty name, so a texture named exactly "-" cannot be recorded.
    m_warningName = name == kNoWarningName ? std::string() : name;
    m_type = kEntityFallingSlab;
    m_state = kEntityStateReset;
    LookUpWarningTexture(true);
    return is;
}

// ---- sliding block ----

CSlidingBrush::CSlidingBrush(const D3DXVECTOR3& move, float moveTime, float startWait, float farWait, int kind)
    : m_startWait(startWait), m_farWait(farWait), m_moveTime(moveTime),
      m_velocity(moveTime != 0.0f ? move / moveTime : g_vZero), m_kind(kind)
{
    // The initializer stores the velocity: move (0, 0, 64) over 2 s gives (0, 0, 32) per second; a
    // move time of 0 gives zero.
    m_type = kEntitySlidingBlock;
    m_state = kStateAtStart;
    m_waitTimer.Start(startWait);
}

void CSlidingBrush::Slide(float sign, int endState, float wait)
{
    // The last step is dt while the move runs, and what was left of the
    // move time at its end, so each move covers velocity x move time.
    Translate(m_velocity * (sign * m_waitTimer.lastStep));
    if (RunOut(m_waitTimer)) {
        m_state = endState;
        m_waitTimer.Start(wait);
    }
}

void CSlidingBrush::Update(const float& dt)
{
    // Advanced before the switch so Slide sees this frame's step.
    m_waitTimer.Advance(dt);
    switch (m_state) {
    case kEntityStateReset:
        // A reset block first waits at its start again.
        m_state = kStateAtStart;
        m_waitTimer.Start(m_startWait);
        break;
    case kStateAtStart:
        if (RunOut(m_waitTimer)) {
            m_state = kStateMovingOut;
            m_waitTimer.Start(m_moveTime);
        }
        break;
    case kStateMovingOut:
        // Out along the velocity, then a wait of m_farWait at the far end.
        Slide(1.0f, kStateAtFarEnd, m_farWait);
        break;
    case kStateAtFarEnd:
        if (RunOut(m_waitTimer)) {
            m_state = kStateMovingBack;
            m_waitTimer.Start(m_moveTime);
        }
        break;
    case kStateMovingBack:
        // Back with the sign reversed, ending at the start with m_startWait.
        Slide(-1.0f, kStateAtStart, m_startWait);
        break;
    default:
        break;
    }
}

std::ostream& CSlidingBrush::WriteTypeData(std::ostream& os) const
{
    // The velocity is stored rather than the move; Read takes it back as is.
    os << m_velocity << ' ';
    WriteFloat(os, m_startWait) << ' ';
    WriteFloat(os, m_farWait) << ' ';
    WriteFloat(os, m_moveTime) << ' ';
    return os << m_kind;
}

std::istream& CSlidingBrush::ReadTypeData(std::istream& is)
{
    D3DXVECTOR3 velocity;
    float startWait = 0.0f;
    float farWait = 0.0f;
    float moveTime = 0.0f;
    int kind = 0;
    if (!ReadBounded(is, velocity) || !ReadBounded(is, startWait) || !ReadBounded(is, farWait) ||
        !ReadBounded(is, moveTime) || !ReadValue(is, kind))
        return is;
    m_velocity = velocity;
    m_startWait = startWait;
    m_farWait = farWait;
    m_moveTime = moveTime;
    m_kind = kind;
    m_state = kStateAtStart;
    m_waitTimer.Start(m_startWait);
    return is;
}

// ---- slide floor ----

CSlideBrush::CSlideBrush(float angle, float speedFactor, float secondFactor)
    : m_angle(angle), m_speedFactor(speedFactor), m_secondFactor(secondFactor)
{
    m_type = kEntitySlideFloor;
    m_state = kEntityStateBuilt;
}

std::ostream& CSlideBrush::WriteTypeData(std::ostream& os) const
{
    WriteFloat(os, m_angle) << ' ';
    WriteFloat(os, m_speedFactor) << ' ';
    return WriteFloat(os, m_secondFactor);
}

std::istream& CSlideBrush::ReadTypeData(std::istream& is)
{
    float values[3] = {0.0f, 0.0f, 0.0f};
    for (float& v : values) {
        if (!ReadBounded(is, v))
            return is;
    }
    m_angle = values[0];
    m_speedFactor = values[1];
    m_secondFactor = values[2];
    m_state = kEntityStateBuilt;
    return is;
}

// ---- laser ----

CEmitterBrush::CEmitterBrush(float heading, float length, float baseHeight, float onTime, float offTime,
                             int beamCount)
    : m_beamCount(beamCount < 0 ? 0 : (beamCount > kMaxLaserBeams ? kMaxLaserBeams : beamCount)),
      m_beamVector(AngleToVector(heading) * length), m_heading(heading), m_length(length),
      m_baseHeight(baseHeight), m_onTime(onTime), m_offTime(offTime)
{
    // The beam count was clamped into [0, kMaxLaserBeams] in the initializer: −3 gives 0.
    m_type = kEntityLaser;
    m_state = kStateOpen;
    CreateBeams();
}

void CEmitterBrush::CreateBeams()
{
    // Every child is deleted and one beam made per count; beam i sits 32 lower than the one
    // before, so base height 100 gives 100, 68, 36.
    for (CParticleSystem* child : m_children)
        delete child;
    m_children.clear();
    const D3DXCOLOR green(0.3f, 1.0f, 0.3f, 1.0f);
    for (int i = 0; i < m_beamCount; ++i) {
        auto* beam = new CBeamParticles(30, m_baseHeight - kBeamSpacing * static_cast<float>(i), m_heading,
                                        m_length, 1.0f, m_box.centre);
        beam->colour = green;
        m_children.push_back(beam);
    }
}

void CEmitterBrush::ResetBeams()
{
    // Guarded by both counts in case they differ.
    for (int i = 0; i < m_beamCount && i < static_cast<int>(m_children.size()); ++i)
        m_children[static_cast<size_t>(i)]->Reset();
}

void CEmitterBrush::Reset(int textureId, int textureBase)
{
    // Rebuilt before the base Reset so new beams get the texture and move to the centre.
    if (static_cast<int>(m_children.size()) != m_beamCount)
        CreateBeams();
    CBrushEntity::Reset(textureId, textureBase);
}

void CEmitterBrush::Update(const float& dt)
{
    // After a reset the first Update turns the beams on for m_onTime and restarts them.
    if (m_state == kEntityStateReset) {
        m_state = kStateOpen;
        m_timer.Start(m_onTime);
        ResetBeams();
    }
    m_timer.Advance(dt);
    // Beams update only while on; when the on time runs out they go off for m_offTime, then
    // restart.
    if (m_state == kStateOpen) {
        UpdateChildren(dt);
        if (RunOut(m_timer)) {
            m_state = kLaserStateBeamsOff;
            m_timer.Start(m_offTime);
        }
    } else if (m_state == kLaserStateBeamsOff) {
        if (RunOut(m_timer)) {
            m_state = kStateOpen;
            m_timer.Start(m_onTime);
            ResetBeams();
        }
    }
}

void CEmitterBrush::RenderChildren(CCamera* camera)
{
    // Beams are drawn only in the on state.
    if (m_state != kStateOpen)
        return;
    for (int i = 0; i < m_beamCount && i < static_cast<int>(m_children.size()); ++i)
        m_children[static_cast<size_t>(i)]->Render(camera);
}

std::ostream& CEmitterBrush::WriteTypeData(std::ostream& os) const
{
    // The beam vector holds heading and length together; Read takes both back from it.
    os << m_beamVector << ' ';
    WriteFloat(os, m_baseHeight) << ' ';
    WriteFloat(os, m_onTime) << ' ';
    WriteFloat(os, m_offTime) << ' ';
    return os << m_beamCount;
}

std::istream& CEmitterBrush::ReadTypeData(std::istream& is)
{
    D3DXVECTOR3 beamVector;
    float baseHeight = 0.0f;
    float onTime = 0.0f;
    float offTime = 0.0f;
    int beamCount = 0;
    if (!ReadBounded(is, beamVector) || !ReadBounded(is, baseHeight) || !ReadBounded(is, onTime) ||
        !ReadBounded(is, offTime) || !ReadInt(is, beamCount, 0, kMaxLaserBeams))
        return is;
    m_beamVector = beamVector;
    m_baseHeight = baseHeight;
    m_onTime = onTime;
    m_offTime = offTime;
    m_beamCount = beamCount;
    m_state = kStateOpen;
    D3DXVECTOR3 direction;
    // The reverse of the constructor's AngleToVector(heading) * length: direction, length and
    // heading come from the stored vector.
    NormalizeVecLen(m_beamVector, direction, m_length);
    m_heading = HeadingDeg(direction);
    // Beams rebuilt from the values just read.
    CreateBeams();
    return is;
}
