// The game starting on SDL's offscreen driver, running a few frames of the
// splash screen and quitting; and the program refusing to start without a
// display.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "media/TextureManager.h"
#include "support/AppStartEnvironment.h"
#include "support/KeepGlLoaded.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The application records its state after each FrameMove and asks to exit once five frames have
// run, so `states` ends with exactly five entries.
class FewFramesApp : public CMyD3DApplication {
public:
    FewFramesApp() : CMyD3DApplication("Torvik") {}
    HRESULT FrameMove() override
    {
        const HRESULT hr = CMyD3DApplication::FrameMove();
        states.push_back(CurrentState());
        if (states.size() == 5)
            exitRequested = 1;
        return hr;
    }
    std::vector<int> states;
};

TEST(GameAppStartTest, StartsOnTheOffscreenDriverAndQuits)
{
    ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
    AppStartEnvironment env("game-start");

    {
        FewFramesApp app;
        // If creation fails, the first message box's text explains why.
        ASSERT_EQ(app.Create(nullptr, kUserDataFolder), S_OK) << env.FirstBox();
        EXPECT_NE(app.m_pKeyboard, nullptr);
        EXPECT_NE(app.m_pMouse, nullptr);
        EXPECT_NE(g_pSprite, nullptr);
        EXPECT_NE(g_pTextureManager, nullptr);
        EXPECT_EQ(app.m_mouse.width, static_cast<int>(app.backBufferDesc.Width));
        EXPECT_EQ(app.Run(), 0);
        // All five frames stay on the splash screen, since no key is pressed.
        EXPECT_EQ(app.states, std::vector<int>(5, kStateSplash));
        // Closed in order: device objects, input, audio and the game state gone.
        EXPECT_EQ(app.device, nullptr);
        EXPECT_EQ(app.m_pDI, nullptr);
        EXPECT_EQ(app.m_pGameStateBase, nullptr);
        EXPECT_EQ(g_pSprite, nullptr);
        EXPECT_EQ(g_pTextureManager, nullptr);
    }
    EXPECT_TRUE(env.boxes.empty()) << env.FirstBox();
}

// The program next to this test program's build folder.
std::filesystem::path ProgramPath()
{
    // The program path is two folders above TORVIK_TEST_TMP, then game/torvik.
    return std::filesystem::path(TORVIK_TEST_TMP).parent_path().parent_path() / "game" / "torvik";
}

TEST(GameAppStartTest, ProgramWithoutDisplaySaysSoAndFails)
{
    const std::filesystem::path program = ProgramPath();
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << program << " not built";
    // env -u removes the display variables, the dummy audio driver avoids a sound device, timeout
    // limits the run to 20 seconds, and 2>&1 sends the error message into the pipe.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 20 '" + program.string() +
        "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    // A run ended by timeout or a signal does not count as an exit and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("needs a display"), std::string::npos) << output;
}

}  // namespace
