// Player: speed shoes, shield, vehicles and the player's shots.
#include "actors/Player.h"

#include "actors/GameState.h"
#include "actors/Monster.h"
#include "core/Constants.h"
#include "media/TextureManager.h"
#include "models/ParticleSystem.h"
#include "world/Item.h"

namespace {

// Compared with the vehicle kind from EnterVehicle.
constexpr int kSkateVehicle = 3;         // its exhaust sits lower and further back

}  // namespace

void CPlayer::UpdatePowerUps(CGameState* game)
{
    D3DXMATRIX tilt;
    // Each flame matrix combines this -90° turn about X with the player's rotation.
    D3DXMatrixRotationX(&tilt, -kPi / 2.0f);

    if (game->m_timers[kTimerSpeed].remaining > 0.0f) {
        if (!IsRiding()) {
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, &tilt, &m_rotation);
            EnableEffectWithMatrix(kFlameSlot, m);
            DisableEffect(kSparkleSlot);
        } else if (m_vehicleFlame) {
            D3DXMATRIX offset;
            if (m_vehicle == kSkateVehicle)
                D3DXMatrixTranslation(&offset, 0.0f, 27.0f, -12.0f);
            else
                D3DXMatrixTranslation(&offset, 0.0f, 30.0f, -6.0f);
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, &offset, &tilt);
            D3DXMatrixMultiply(&m, &m, &m_rotation);
            EnableEffectWithMatrix(kFlameSlot, m);
        } else {
            DisableEffect(kFlameSlot);
        }
    } else {
        // When the speed timer runs out, the speed ends, and a rider sees the sparkles until the
        // protection timer also runs out.
        EndSpeedBonus();
        if (IsRiding())
            EnableEffect(kSparkleSlot);
        else
            DisableEffect(kSparkleSlot);
    }

    // When protection ends, the player leaves the vehicle when riding, and otherwise loses the
    // shield.
    if (game->m_timers[kTimerProtection].remaining <= 0.0f) {
        if (IsRiding())
            LeaveVehicle();
        else
            ShieldOff();
        DisableEffect(kSparkleSlot);
    }
}

void CPlayer::RestartEffect(int slot)
{
    // One restart either way: every restart draws from the generator.
    if (IsEffectRunning(slot) && m_effects[slot])
        m_effects[slot]->Reset();
    else
        EnableEffect(slot);
}

void CPlayer::SetFeetTexture(const char* texture, bool flame)
{
    // A factor of exactly 1.0 shows neither flame nor shoes; this holds for a vehicle of factor 1
    // too.
    if (m_moveFactor == 1.0f)
        return;
    if (flame)
        RestartEffect(kFlameSlot);
    // The alias id is kept so that EndSpeedBonus can clear it.
    if (texture && g_pTextureManager)
        m_feetAlias = g_pTextureManager->SetAlias(kFeetTexture, texture);
}

void CPlayer::EndSpeedBonus()
{
    if (m_feetAlias != 0) {
        if (g_pTextureManager)
            g_pTextureManager->ClearAlias(m_feetAlias);
        m_feetAlias = 0;
    }
    m_moveFactor = 1.0f;
    DisableEffect(kFlameSlot);
}

void CPlayer::ShieldOn()
{
    m_protected = 1;
    RestartEffect(kShieldSlot);
}

void CPlayer::ShieldOff()
{
    m_protected = 0;
    DisableEffect(kShieldSlot);
}

void CPlayer::EnterVehicle(int kind)
{
    // Entering while already riding keeps the kind and model, and only refreshes the flame and
    // sparkles.
    if (!IsRiding()) {
        m_vehicle = kind;
        m_protected = 1;
        // LeaveVehicle makes the same swap, which puts model 0 back.
        SwapModels(0, static_cast<WORD>(kind));
    }
    SetFeetTexture(nullptr, m_vehicleFlame != 0);
    // The sparkles live their default 3 s: the warning before the vehicle ends.
    if (CParticleSystem* sparkles = m_effects[kSparkleSlot])
        sparkles->Reset();
}

void CPlayer::LeaveVehicle()
{
    if (IsRiding()) {
        SwapModels(0, static_cast<WORD>(m_vehicle));
        m_vehicle = kVehicleNone;
        m_protected = 0;
        EndSpeedBonus();
    }
    DisableEffect(kSparkleSlot);
}

void CPlayer::Fire(const float* /*dt*/)
{
    m_shotKind = 0;
    // A shot is spent only when the base class fires.
    if (m_shotCount > 0 && CCharacter::Fire(-1))
        --m_shotCount;
}

void CPlayer::UpdateShots(std::list<CCharacter*>* actors)
{
    UpdateFiredObjects();
    if (!actors)
        return;
    for (CItem* shot : m_shots) {
        // Shots already spent are skipped.
        if (shot->IsTaken())
            continue;
        for (CCharacter* actor : *actors) {
            // Every actor of the world's list is a monster.
            CMonster* monster = static_cast<CMonster*>(actor);
            // Killed and waiting monsters cannot be hit.
            if (monster->m_state == kMonsterKilled || monster->m_state == kMonsterWaiting)
                continue;
            if (!monster->OverlapsItem(*shot))
                continue;
            monster->OnShot();
            shot->SetTaken(true);
            const D3DXVECTOR3& p = shot->GetPosition();
            shot->MoveEffect(p.x, p.y, p.z);
            // A shot hits at most one monster.
            break;
        }
    }
}
