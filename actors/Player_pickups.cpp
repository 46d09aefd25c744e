// Player: projectiles that hit, and the items taken with their effects.
#include "actors/Player.h"

#include "actors/GameState.h"
#include "core/Constants.h"
#include "world/Item.h"
#include "world/Level.h"

namespace {

// Runs on game-state timer 2 (kTimerSpeed).
constexpr float kShoesSeconds = 15.0f;
// The speed timer is set this much shorter than the protection timer. A 10 s vehicle gives 7 and
// 10, and in the last 3 s UpdatePowerUps shows the sparkles.
constexpr float kVehicleWarning = 3.0f;  // sparkles before a vehicle ends

// The vehicle kind is the offset from kItemRocket plus 1, so the rocket is kind 1.
bool IsVehicle(DWORD type) { return type >= kItemRocket && type <= kItemUfo; }

bool IsScoringBonus(DWORD type) { return type == kItemPoints || (type >= kItemApple && type <= kItemLamp); }

}  // namespace

void CPlayer::LoseLife(const CGameState* game)
{
    // A life is lost at most once per level start, and never below zero.
    if (m_caught || m_lives == 0)
        return;
    // A player leaving the level can no longer be caught.
    if (game && game->IsLeavingLevel())
        return;
    --m_lives;
    m_caught = 1;
}

void CPlayer::HandlePickups(float /*dt*/, CGameState* game)
{
    UpdatePowerUps(game);
    if (m_caught)
        return;

    // The projectile is used up even when no life is lost.
    if (CItem* projectile = FindTouchedProjectile()) {
        LoseLife(game);
        projectile->SetTaken(true);
    }

    // This is cleared every frame, so the HUD sees it only on the frame an item is taken.
    m_showInfo = 0;
    CItem* item = FindTouchedPickup();
    if (!item)
        return;

    const DWORD type = item->GetType();
    const bool exitOrTeleporter = type == kItemTeleporter || type == kItemExit;
    // Pellets are recorded for the HUD only while m_levelsPlayed is 0; every other item always is.
    if (type != kItemPellet || game->m_levelsPlayed == 0) {
        // A sprite index of 0 gives -1, the same as none.
        m_infoIndex = static_cast<int>(item->GetSpriteIndex()) - 1;
        m_lastItemType = type;
        if (!exitOrTeleporter)
            m_showInfo = 1;
    }
    // The teleporter and the exit stay in the level and can be used again.
    if (!exitOrTeleporter)
        item->SetTaken(true);

    ApplyItem(*item, game);
}

void CPlayer::ApplyItem(CItem& item, CGameState* game)
{
    const DWORD type = item.GetType();
    const float value = item.GetValue();
    const bool onFoot = !IsRiding();
    // The pellet count never goes below zero.
    const auto countDownPellets = [this]() {
        if (m_pLevel && m_pLevel->m_pelletsLeft > 0)
            --m_pLevel->m_pelletsLeft;
    };

    if (IsVehicle(type)) {
        // The target vector holds the speed factor in x, the seconds in y and a flame flag (1.0)
        // in z.
        const D3DXVECTOR3& vehicle = item.GetTarget();  // speed factor, seconds, flame
        m_moveFactor = vehicle.x;
        m_vehicleFlame = vehicle.z == 1.0f ? 1 : 0;
        // m_moveFactor and m_vehicleFlame are set before EnterVehicle, which reads both.
        EnterVehicle(static_cast<int>(type - (kItemRocket - 1)));
        game->SetTimer(vehicle.y - kVehicleWarning, kTimerSpeed);
        game->SetTimer(vehicle.y, kTimerProtection);
        m_score += 10;
        game->RequestSound(kSoundSpeed);
        return;
    }
    // On a bonus level, scoring bonuses also count down the pellets.
    if (IsScoringBonus(type)) {
        if (game->m_bonusLevel)
            countDownPellets();
        // These points are queued with the game state instead of being added to m_score here.
        game->QueueScore(value, static_cast<float>(m_score));
        m_lastBonusPoints = static_cast<int>(value);
        game->RequestSound(kSoundPoints);
        return;
    }

    switch (type) {
    case kItemPellet:
        countDownPellets();
        m_score += 1;
        game->RequestSound(kSoundPellet);
        break;
    case kItemBomb: {
        m_score += 2;
        // In bomb mode a further bomb gives only points and a sound.
        if (game->m_powerMode == kPowerBomb) {
            game->RequestSound(kSoundBoing);
            break;
        }
        const int power = static_cast<int>(value);
        // A value outside 0..2 gives only the 2 points.
        if (power < 0 || power > 2)
            break;
        game->SetPowerMode(kPowerBomb0 + power);
        if (power < 2)
            item.ApplyEffectParam();
        game->RequestSound(power < 2 ? kSoundBomb : kSoundFirework);
        break;
    }
    case kItemFreeze:
        // Freeze never replaces bomb mode.
        if (game->m_powerMode != kPowerBomb)
            game->SetPowerMode(kPowerFreeze);
        m_score += 1;
        game->RequestSound(kSoundBoing);
        break;
    case kItemDentures:
        game->SetPowerMode(kPowerFlee);
        m_score += 1;
        game->RequestSound(kSoundCrunch);
        break;
    case kItemSpeed:
        m_score += 1;
        // While riding, shoes give only the point; the vehicle keeps its speed and timer.
        if (onFoot) {
            m_moveFactor = value;
            SetFeetTexture(kShoesTexture, true);
            game->SetTimer(kShoesSeconds, kTimerSpeed);
            game->RequestSound(kSoundSpeed);
        }
        break;
    case kItemTeleporter:
        // SnapToWaypoint puts the target cell at the destination, so the next walk starts there.
        if (game->m_playerSequence != kSequenceTeleport && IsStanding()) {
            const D3DXVECTOR3 destination = item.GetTarget();
            game->StartPlayerSequence(kSequenceTeleport, destination);
            SnapToWaypoint(destination);
            m_showInfo = 1;
            game->RequestSound(kSoundTeleport);
        }
        break;
    case kItemExit:
        // The exit works only once every pellet has been counted down, while playing and standing.
        if (m_pLevel && m_pLevel->m_pelletsLeft == 0 && game->m_state == kStatePlaying && IsStanding()) {
            game->StartPlayerSequence(kSequenceLeave, g_vZero);
            game->SetState(kStateLevelDone);
            m_showInfo = 1;
            game->RequestSound(kSoundTeleport);
        }
        break;
    case kItemLife:
        if (m_lives < 255)
            ++m_lives;
        game->RequestSound(kSoundLife);
        break;
    case kItemStar:
        ++m_shotCount;
        game->RequestSound(kSoundStars);
        break;
    case kItemStars:
        m_shotCount += static_cast<int>(value);
        game->RequestSound(kSoundStars);
        break;
    case kItemShield:
        m_score += 2;
        // While riding, the vehicle already protects, so the shield adds only points.
        if (onFoot) {
            ShieldOn();
            game->SetTimer(value, kTimerProtection);
            game->RequestSound(kSoundSpeed);
        }
        break;
    default:
        break;
    }
}
