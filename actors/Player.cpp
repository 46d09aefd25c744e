// Player: object, level reset, snapping onto waypoints.
#include "actors/Player.h"

#include "core/Constants.h"
#include "core/VectorMath.h"
#include "media/TextureManager.h"
#include "world/Level.h"

// The set-up loads the shoes picture under this name; an alias finds its
// source by the exact name.
const char* const kShoesTexture = "bonus/shoes.dds";
const char* const kFeetTexture = "persos\\pied2.dds";

// m_feetAlias must be 0 before Reset, which reads it to decide whether to clear a texture alias.
// Reset runs without a level, and the wall probe is cleared after it.
CPlayer::CPlayer(WORD modelCount, float x, float y, float z, BYTE lives)
    : CCharacter(nullptr, modelCount, x, y, z), m_feetAlias(0), m_score(0), m_lives(lives), m_moveFactor(1.0f),
      m_heading(0.0f), m_wantedHeading(-1.0f), m_targetCellX(kCellUnset), m_targetCellZ(kCellUnset),
      m_jumpLanding(g_vZero), m_jumpPoint(g_vZero), m_chasePoint(g_vZero), m_shotKind(0), m_shotCount(0),
      m_vehicle(kVehicleNone), m_infoIndex(-1), m_lastBonusPoints(0), m_moveDir(-1), m_lastItemType(DWORD(-1)),
      m_caught(0), m_open{}, m_moveRequested(0), m_moveRequestedBefore(0), m_showInfo(0), m_jumpOverEntity(0),
      m_standingJump(0), m_protected(0), m_vehicleFlame(0)
{
    Reset(nullptr, lives, 0);
    m_wallProbe = 0;
}

void CPlayer::Reset(CLevel* level, BYTE lives, int shots)
{
    CCharacter::Reset();

    m_shotKind = 0;
    m_lives = lives;
    m_caught = 0;
    m_moveFactor = 1.0f;
    m_moveRequested = 0;
    m_moveRequestedBefore = 0;
    m_lastItemType = DWORD(-1);
    m_heading = 0.0f;
    m_wantedHeading = -1.0f;
    m_targetCellX = kCellUnset;
    m_targetCellZ = kCellUnset;
    m_shotCount = shots;
    m_jumpPoint = g_vZero;
    m_showInfo = 0;
    m_turnDelay.Start(0.0f);
    m_infoIndex = -1;
    m_jumpOverEntity = 0;
    m_standingJump = 0;
    // The alias is released only while a texture manager exists, but the stored id is cleared
    // either way.
    if (m_feetAlias != 0 && g_pTextureManager)
        g_pTextureManager->ClearAlias(m_feetAlias);
    m_feetAlias = 0;

    m_pLevel = level;
    m_volume.probeHeight = 0.2f;
    SelectModelForState();
    m_cameraPitch = 0.0f;
    D3DXMatrixRotationX(&m_pitchMatrix, m_cameraPitch);
    SetYaw(0.0f, true);
    m_moveDir = -1;
    // Only the first player start is used; without one the yaw stays 0 and m_moveDir stays -1.
    if (level && level->m_playerStartCount > 0) {
        const float yaw = level->m_playerStarts[0].yaw;
        SetYaw(yaw, true);
        m_moveDir = AngleToDirection(yaw);
    }

    ShiftRequests(0);
    SetAnimState(kPlayerIdle);
    m_jumpState = kJumpLanded;
    m_animSpeed = 1.0f;

    EndSpeedBonus();
    ShieldOff();
    m_vehicle = kVehicleNone;
    for (BYTE& open : m_open)
        open = 0;
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
        DisableEffect(slot);
}

void CPlayer::SnapToWaypoint(const D3DXVECTOR3& p)
{
    m_jumpState = kJumpLanded;
    m_animSpeed = 1.0f;
    ShiftRequests(0);
    SetAnimState(kPlayerIdle);

    // The tolerance of 1e-9 asks for a waypoint at this exact point. Without a level, or with no
    // match, all four directions are closed.
    const int w = m_pLevel ? m_pLevel->FindNodeAt(p, 1e-9f) : -1;
    for (int d = 0; d < 4; ++d)
        m_open[d] = w >= 0 ? m_pLevel->m_pWaypoints[w].open[d] : 0;

    m_targetCellX = kCellUnset;
    m_targetCellZ = kCellUnset;
    if (w >= 0) {
        // Truncation snaps toward zero, not down. For example, x 150 gives 128, while x -10 gives
        // 0.
        m_targetCellX = static_cast<float>(static_cast<int>(p.x / 64.0f)) * 64.0f;
        m_targetCellZ = static_cast<float>(static_cast<int>(p.z / 64.0f)) * 64.0f;
        SetJumpPoint(-1);
    }
    // Copied after SetJumpPoint, so the chase point takes the jump point whether it was just
    // updated or left as it was.
    m_chasePoint = m_jumpPoint;
}

// Keeps one step of history: the previous request moves to m_moveRequestedBefore.
void CPlayer::ShiftRequests(BYTE now)
{
    m_moveRequestedBefore = m_moveRequested;
    m_moveRequested = now;
}

void CPlayer::SetAnimState(WORD state)
{
    if (m_state != state) {
        m_state = state;
        m_modelChanged = 1;
    }
}

// Opens the pair of directions sharing d's parity and closes the other pair. For example, d 1
// opens 1 and 3 and closes 0 and 2. A value outside 0-3 changes nothing.
void CPlayer::SetCorridorOpen(int d)
{
    if (d < 0 || d > 3)
        return;
    for (int i = 0; i < 4; ++i)
        m_open[i] = (i % 2 == d % 2) ? 1 : 0;
}
