// The level start: the next level of the game read from its level file, or
// the level in memory started again after a lost life (eaten pellets stay
// eaten). Either way the music restarts, "data.sav" is written, the brush
// entities reset, the monsters spawn afresh, the player stands on the start
// and the game waits in the get-ready state.
//
// The world's part is the game session's level start (actors/GameSession.h);
// the music, the save, the light, the mouse and the tutorial pages are the
// application's. A level file that cannot be read shows the load error;
// m_levelLoadFailed then tells the state machine to go back to the menus
// rather than end the run.
#include "game/GameApp.h"
#include "game/Menu.h"

#include "actors/GameSession.h"
#include "actors/MazeWorld.h"
#include "media/MediaGlobals.h"

#include <algorithm>
#include <string>

HRESULT CMyD3DApplication::LoadLevel(bool newLevel)
{
    m_levelLoadFailed = 0;
    if (!m_pMazeWorld || !Player0())
        return E_FAIL;
    m_menuPage = kPageLevelSelect;

    // Mouse: re-centred; the left button follows the button while held, the
    // others report single presses.
    ResetMouse(static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height));
    m_mouse.continuous[kMouseLeft] = 1;
    m_mouse.continuous[kMouseRight] = 0;
    m_mouse.continuous[kMouseMiddle] = 0;

    if (m_pMusic) {
        m_pMusic->volume = std::clamp(static_cast<int>(m_save.musicVolume), 0, 100);
        if (m_pMusic->music)
            Mix_VolumeMusic(m_pMusic->volume);
        Mix_RewindMusic();
        if (m_pMusic->music)
            Mix_FadeInMusic(m_pMusic->music, -1, 1000);
    }

    SaveProgress();

    g_AspectRatio = backBufferDesc.Height ? static_cast<float>(backBufferDesc.Width) /
                                                static_cast<float>(backBufferDesc.Height)
                                          : 4.0f / 3.0f;
    CGameSession& session = Session();
    g_CurrentLevel = session.NextLevelNumber();
    m_theme = 0;
    SetupLight(GetLevelTheme(m_theme).lightPreset);

    // The world's part: the level loaded and prepared, entities, monsters,
    // the player on the start, the game state in get-ready.
    LevelStartSetup& setup = session.Setup();
    setup.aspectRatio = g_AspectRatio;
    setup.particleTexture = g_texParticle;
    setup.starTexture = g_texStar;
    setup.starShotTexture = g_texStarShot;
    setup.ballTexture = g_texBall;
    std::copy(std::begin(m_monsterModels), std::end(m_monsterModels), setup.monsterModels);
    setup.theme = m_theme;
    const LevelStartResult start = session.StartLevel(newLevel);
    if (!start.loaded) {
        m_levelLoadFailed = 1;
        const std::string text = "Can't load level " + start.loadError;
        return ShowLoadError(text.c_str(), E_FAIL);
    }
    StartLevelTutorial(newLevel);

    m_viewAngles[0] = 0.0f;
    m_viewAngles[1] = start.startYaw;
    m_hudTimerRestart = 1;
    m_menuItem = 0;
    exitRequested = 0;
    m_mouse.heading = start.startYaw + 180.0f;
    if (m_mouse.heading >= 360.0f)
        m_mouse.heading -= 360.0f;
    return S_OK;
}
