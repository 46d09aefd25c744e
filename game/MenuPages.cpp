// The menu pages: main page, level select, high scores, help, options, key
// configuration and the quit confirmation.
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/TextTables.h"

#include "actors/GameState.h"
#include "media/TextureManager.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Arrow colours on the level page: after a move, the arrow for that direction turns red and the
// other goes back to white.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF0000;
// Levels are numbered from 0, so the level page keeps its index within 0..kLastLevelIndex and
// loads the preview file numbered one higher.
constexpr int kLastLevelIndex = kLevelCount - 1;
// Rows of the key page: rows 1 to kKeyBindingCount each bind action row - 1, row 7 restores the
// default keys and row 8 goes back to the options page.
constexpr int kKeysDefaultsRow = 7;
constexpr int kKeysBackRow = 8;

// The text column width in pixels, cut to whole pixels.
int ColumnPixels(const CMyD3DApplication& app)
{
    // The cell size is laid out for a 640-pixel-wide screen and scaled to the back buffer; for
    // example, a cell of 10 on a 1000-pixel buffer gives 15.625, which is cut to 15.
    return static_cast<int>(static_cast<float>(app.m_spriteText.m_cellSize) *
                            static_cast<float>(app.backBufferDesc.Width) / 640.0f);
}

// Loads the preview of level index levelIndex into texture id from screenshots\level_<levelIndex +
// 1>.jpg, so index 0 reads level_1.jpg. It answers false when there is no texture manager or when
// the load fails.
bool LoadPreview(std::uint32_t id, int levelIndex)
{
    if (!g_pTextureManager)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "%slevel_%d.jpg", "screenshots\\", levelIndex + 1);
    return g_pTextureManager->LoadTexture(path, id, nullptr, nullptr);
}

} // namespace

HRESULT CMyD3DApplication::UpdateMenu(float dt)
{
    // The layout is set before every page update, and again whenever the page changes, so each
    // page works with its own layout from the frame it opens.
    SetMenuLayout();
    switch (m_menuPage) {
    case kPageMain: {
        // This is reset on every frame the main page runs, so the level page starts from this
        // value rather than whatever it held on an earlier visit.
        m_levelStep = 2;
        const bool ok = SelectMenuItem(&m_menuItem, 4, true);
        // Escape only moves the selection to the quit item; the quit page opens only when
        // SelectMenuItem also reports a choice in the same frame.
        if (m_input.escape)
            m_menuItem = kPageQuit;
        if (ok) {
            // The item index doubles as the page number, so item N opens page N.
            m_menuPage = m_menuItem;
            if (m_menuPage == kPageQuit)
                m_quitChoice = 0;  // the question opens on "stay"
            SetMenuLayout();
        }
        break;
    }
    case kPageLevelSelect:
        UpdateLevelSelect(dt);
        break;
    case kPageHighScores:
    case kPageHelp: {
        // Both calls run every frame, since neither is skipped when the other is true, and either
        // one answering true leaves the page.
        const bool first = AnyKeyOrClick(dt);
        const bool second = AnyKeyOrClick(dt);
        if (first || second)
            ReturnToMainMenu(m_menuPage);
        break;
    }
    case kPageOptions:
        UpdateOptionsPage(dt);
        break;
    case kPageQuit: {
        // Choice 0 stays and choice 1 quits; escape leaves the page whatever the selection.
        const bool ok = SelectMenuItem(&m_quitChoice, 1, true);
        if (m_input.escape) {
            ReturnToMainMenu(kPageQuit);
        } else if (ok) {
            if (m_quitChoice == 1) {
                // The record and the display mode are written before exitRequested is set; a save
                // that fails is reported inside SaveData::Write and does not stop the exit.
                Mix_FadeOutMusic(100);
                m_save.Write("data.sav");
                WriteDisplayConfig(currentMode, kUserDataFolder, 0);
                exitRequested = 1;
            } else {
                ReturnToMainMenu(kPageQuit);
            }
        }
        break;
    }
    case kPageKeys:
        UpdateKeysPage(dt);
        break;
    default:
        break;
    }
    return 0;
}

void CMyD3DApplication::UpdateLevelSelect(float dt)
{
    // This is the same column width as ColumnPixels but not cut to whole pixels; the two arrows
    // lie at columns 13 and 20.
    const float cw = static_cast<float>(m_spriteText.m_cellSize) * static_cast<float>(backBufferDesc.Width) / 640.0f;
    // ChooseLeftRight writes the move into m_levelStep and answers whether a choice was made.
    const bool ok = ChooseLeftRight(dt, 13.0f * cw, 20.0f * cw, &m_levelStep, true);
    // Any move except back is applied here; validate counts as a step of 0, which reloads the
    // current preview. The candidate is clamped, so a step of -1 at level 0 stays at 0.
    if (m_levelStep != 0 && m_levelStep != kChoiceBack) {
        const int step = m_levelStep == kChoiceValidate ? 0 : m_levelStep;
        const int candidate = std::clamp(g_CurrentLevel + step, 0, kLastLevelIndex);
        // The level changes only when its preview loads; otherwise the current level's preview is
        // loaded again, so the picture shown always belongs to g_CurrentLevel.
        if (LoadPreview(m_pictures[8], candidate))
            g_CurrentLevel = candidate;
        else
            LoadPreview(m_pictures[8], g_CurrentLevel);
        m_leftArrowColour = kWhite;
        m_rightArrowColour = kWhite;
        // A step of 0 lights the right arrow.
        if (step < 0)
            m_leftArrowColour = kRed;
        else
            m_rightArrowColour = kRed;
        // The step is cleared so that a single move is applied once and not again on later frames.
        m_levelStep = 0;
    }
    if (!ok)
        return;
    if (m_levelStep == kChoiceBack) {
        ReturnToMainMenu(0);
    } else if (g_CurrentLevel <= m_save.highestLevel && m_pGameState) {
        m_pGameState->m_levelsPlayed = g_CurrentLevel;
        m_pGameState->SetState(kStateLoading);
        m_pGameState->SetMonsterSpeedFactor(0);
    }
}

// m_menuRow picks the row. Each row passes HandleOptionsRow the pixel bounds of its left and right
// arrows, gets a choice back, and may have its row moved. Back on rows 0 and 4 leaves at once,
// while rows 1 to 3 also need the row to report a completed choice.
void CMyD3DApplication::UpdateOptionsPage(float dt)
{
    const float ox = g_MenuOriginX;
    const float col = static_cast<float>(ColumnPixels(*this));
    int choice = 0;
    switch (m_menuRow) {
    case 0:
        HandleOptionsRow(dt, ox, ox + 8.0f * col, &choice, &m_menuRow);
        if (choice == kChoiceValidate) {
            writeConfig = 1;
            // The application is paused only around ChangeSettings, and writeConfig is raised
            // first.
            Pause(TRUE);
            ChangeSettings();
            Pause(FALSE);
        } else if (choice == kChoiceBack) {
            ReturnToMainMenu(kPageOptions);
        }
        break;
    case 1:
    case 2: {
        const bool music = m_menuRow == 1;
        const float left = ox + col * static_cast<float>(std::strlen(g_szOptionLines[music ? 2 : 3]));
        const bool ok = HandleOptionsRow(dt, left, left + 6.0f * col, &choice, &m_menuRow);
        if (choice == kChoiceLeft || choice == kChoiceRight) {
            std::int32_t& volume = music ? m_save.musicVolume : m_save.soundVolume;
            // The volume moves by ten times the choice value and is held to 0..100.
            volume = std::clamp(volume + 10 * choice, 0, 100);
            if (music && m_pMusic) {
                // The new music volume is applied to the mixer only while music is loaded;
                // otherwise it is just stored in the player object.
                m_pMusic->volume = std::clamp(static_cast<int>(volume), 0, 100);
                if (m_pMusic->music)
                    Mix_VolumeMusic(m_pMusic->volume);
            }
        }
        if (ok && choice == kChoiceBack)
            ReturnToMainMenu(kPageOptions);
        break;
    }
    case 3: {
        const bool ok = HandleOptionsRow(dt, ox + 11.0f * col, ox + 14.0f * col, &choice, &m_menuRow);
        // Left, right and validate all flip the tutorial flag between 0 and 1.
        if (choice == kChoiceLeft || choice == kChoiceRight || choice == kChoiceValidate)
            m_save.tutorial = m_save.tutorial ? 0 : 1;
        if (ok && choice == kChoiceBack)
            ReturnToMainMenu(kPageOptions);
        break;
    }
    case 4:
        HandleOptionsRow(dt, ox, ox + 8.0f * col, &choice, &m_menuRow);
        if (choice == kChoiceValidate) {
            m_menuPage = kPageKeys;
            // The key page opens on row 1, the first action, and does not wait for a key yet.
            m_menuRow = 1;
            m_waitingForKey = 0;
            SetMenuLayout();
        } else if (choice == kChoiceBack) {
            ReturnToMainMenu(kPageOptions);
        }
        break;
    default:
        HandleOptionsRow(dt, ox + 11.0f * col, ox + 14.0f * col, &choice, &m_menuRow);
        if (choice == kChoiceValidate || choice == kChoiceBack)
            ReturnToMainMenu(kPageOptions);
        break;
    }
}

void CMyD3DApplication::UpdateKeysPage(float dt)
{
    const float ox = g_MenuOriginX;
    const float col = static_cast<float>(ColumnPixels(*this));
    int choice = 0;
    bool ok = false;
    if (!m_waitingForKey) {
        // Arrow navigation runs only while no key is awaited, so ok stays false during a wait and
        // nothing below acts.
        ok = HandleKeysRow(dt, ox, ox + 12.0f * col, &choice, &m_menuRow);
    } else {
        // The first key down ends the wait; it is bound when it can be.
        for (int code = kFirstBindableKey; code <= kLastBindableKey; ++code) {
            // Return is skipped, and a code counts as pressed when the high bit of its state byte
            // is set, as in DirectInput keyboard state.
            if (code == DIK_RETURN || !(m_input.keys[code] & 0x80))
                continue;
            char name[kKeyNameSize];
            // The scan stops at the lowest pressed code, but only a key that can be bound and has
            // a display name ends the wait.
            if (KeyCanBeBound(code) && KeyDisplayName(code, name, sizeof name)) {
                std::memcpy(m_input.keyName, name, sizeof m_input.keyName);
                m_waitingForKey = 0;
                const int action = m_menuRow - 1;
                if (action >= 0 && action < kKeyBindingCount) {
                    const std::uint8_t key = static_cast<std::uint8_t>(code);
                    for (int other = 0; other < kKeyBindingCount; ++other) {
                        // Another action already holding this key takes over the current action's
                        // old key, so the six bindings stay distinct. For example, if up holds A
                        // and jump holds B, binding B to up gives jump the key A.
                        if (other != action && m_save.keyBindings[other] == key) {
                            m_save.keyBindings[other] = m_save.keyBindings[action];
                            break;
                        }
                    }
                    m_save.keyBindings[action] = key;
                }
            }
            break;
        }
    }
    if (ok && choice == kChoiceValidate) {
        // Restoring the defaults keeps the page open on the same row.
        if (m_menuRow == kKeysDefaultsRow) {
            for (int i = 0; i < kKeyBindingCount; ++i)
                m_save.SetKeyBinding(static_cast<std::uint8_t>(i), g_DefaultKeys[i]);
            return;
        }
        if (m_menuRow == kKeysBackRow)
            choice = kChoiceBack;
        else if (m_menuRow >= 1 && m_menuRow <= kKeyBindingCount)
            m_waitingForKey = 1;
        // Any other row (the band above the first action) binds nothing.
    }
    if (ok && choice == kChoiceBack) {
        m_menuPage = kPageOptions;
        SetMenuLayout();
    }
}
