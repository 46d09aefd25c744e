// Shared by the benchmarks that run the game's own application class on the
// build's data folder: a scratch folder that links every entry of the data
// folder (the game writes "data.sav" into its working folder) and is the
// working folder while the application lives, and the application on a
// device of the benchmark, set up as the game sets itself up after the device
// is made (InitDeviceObjects, RestoreDeviceObjects) and then loaded the way
// the loading state does it (a frame in kStateLoading: the resources, the
// models of the player and the monsters, level `n`). Keys come from a
// keyboard of the benchmark's own; there is no mouse; sound goes to SDL's
// dummy audio driver unless SDL_AUDIODRIVER names another.
#pragma once

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"
#include "core/Random.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "media/TextureManager.h"
#include "platform/dinput/dinput.h"
#include "world/Item.h"
#include "tests/support/GameAppOnDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace bench {

// A keyboard whose state the benchmark sets: keys[code] & 0x80 held.
struct ScriptedKeyboard final : IDirectInputDevice8A {
    BYTE keys[256] = {};

    void Clear() { std::memset(keys, 0, sizeof keys); }
    void Hold(std::uint8_t code) { keys[code] = 0x80; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }  // lives with the benchmark
    HRESULT GetProperty(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
    HRESULT SetProperty(REFGUID, LPCDIPROPHEADER) override { return S_OK; }
    HRESULT Acquire() override { return S_OK; }
    HRESULT Unacquire() override { return S_OK; }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (!data || size != sizeof keys)
            return E_FAIL;
        std::memcpy(data, keys, sizeof keys);
        return S_OK;
    }
    HRESULT GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD inOut, DWORD) override
    {
        if (inOut)
            *inOut = 0;
        return S_OK;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT) override { return S_OK; }
    HRESULT SetEventNotification(HANDLE) override { return S_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return S_OK; }
    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
    HRESULT Poll() override { return S_OK; }
    HRESULT BuildActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT SetActionMap(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
};

// The data folder linked into a scratch folder that is the working folder
// while this lives.
class DataFolder {
public:
    explicit DataFolder(const std::string& dataDir)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!fs::exists(fs::path(dataDir) / "data.tex", ec)) {
            std::fprintf(stderr, "no data folder at %s\n", dataDir.c_str());
            return;
        }
        m_root = fs::temp_directory_path() / ("torvik-bench-" + std::to_string(::getpid()));
        fs::remove_all(m_root, ec);
        fs::create_directories(m_root / "data", ec);
        fs::create_directories(m_root / "home", ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(dataDir, ec))
            fs::create_symlink(entry.path(), m_root / "data" / entry.path().filename(), ec);
        ::setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        m_saved = fs::current_path(ec);
        fs::current_path(m_root / "data", ec);
        m_ok = !ec;
    }
    ~DataFolder()
    {
        std::error_code ec;
        if (!m_saved.empty())
            std::filesystem::current_path(m_saved, ec);
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    bool ok() const { return m_ok; }
    std::filesystem::path Path() const { return m_root / "data"; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_saved;
    bool m_ok = false;
};

// The game's application on `device` (640 x 480, windowed), tutorials off.
class BenchGameApp {
public:
    // Null when the device is null.
    explicit BenchGameApp(IDirect3DDevice8* device)
    {
        if (!device)
            return;
        RandomReset();
        ResetPickRandomNotLast();
        g_scoreFraction = 0.0f;
        app = MakeGameAppOnDevice(device);
        app->m_pKeyboard = &keyboard;
        app->InitAudio(nullptr);  // SDL's dummy driver unless one is set
        g_pd3dDevice = device;
    }
    ~BenchGameApp()
    {
        if (!app)
            return;
        app->InvalidateDeviceObjects();
        app->DeleteDeviceObjects();
        app->m_pKeyboard = nullptr;
        app.reset();
        Mix_CloseAudio();
        g_pd3dDevice = nullptr;
    }
    BenchGameApp(const BenchGameApp&) = delete;
    BenchGameApp& operator=(const BenchGameApp&) = delete;

    // The game's set-up and level `level` loaded; the game waits in get-ready.
    // False (naming why) when the level or a resource could not be loaded.
    bool Load(int level)
    {
        if (!app)
            return false;
        g_CurrentLevel = level - 1;  // the set-up takes it as the levels played
        if (FAILED(app->InitDeviceObjects()) || FAILED(app->RestoreDeviceObjects())) {
            std::fprintf(stderr, "the game's set-up failed\n");
            return false;
        }
        app->m_save.tutorial = 0;
        app->m_pGameState->m_levelsPlayed = level - 1;
        app->m_pGameState->SetState(kStateLoading);
        Frame(0.0f);
        if (!app->m_pMazeWorld || !app->m_pMazeWorld->m_pLevel || app->m_levelLoadFailed ||
            app->CurrentState() != kStateGetReady) {
            std::fprintf(stderr, "level %d of the data folder did not load\n", level);
            return false;
        }
        return true;
    }

    // From get-ready into play, as a key does it.
    bool EnterPlay()
    {
        app->Session().EnterPlay(app->CurrentState() == kStateGetReady);
        if (app->CurrentState() != kStatePlaying)
            std::fprintf(stderr, "the game did not enter play\n");
        return app->CurrentState() == kStatePlaying;
    }

    // The game's frame update, as the framework calls it.
    void Frame(float dt)
    {
        app->elapsedTime = dt;
        app->FrameMove();
    }

    CMyD3DApplication& App() { return *app; }
    CPlayer* Player() { return app->m_pMazeWorld ? app->m_pMazeWorld->Player(0) : nullptr; }

    std::unique_ptr<CMyD3DApplication> app;
    ScriptedKeyboard keyboard;
};

}  // namespace bench
