// The game layer and the game class: construction, input and audio start,
// the window procedure, device objects, light presets and screen metrics.
#include "game/GameApp.h"
#include "game/Menu.h"

#include "actors/GameState.h"
#include "actors/GameWorld.h"
#include "core/BoundingBox.h"
#include "core/VectorMath.h"
#include "framework/D3DUtil.h"
#include "media/TextureManager.h"
#include "platform/d3dx8/d3dx8sprite.h"
#include "platform/win32/cursor.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/module.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Game-wide globals: current level, score, UI scales, aspect ratio and two texture handles.
int g_CurrentLevel = 0;
int g_Score = 0;
float g_UiScale[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
float g_AspectRatio = 4.0f / 3.0f;
DWORD g_texStarShot = 0;
DWORD g_texBall = 0;

namespace {

// DirectInput keeps up to this many buffered mouse events; InitInput sets it as DIPROP_BUFFERSIZE.
constexpr int kMouseBufferSize = 32;
constexpr int kAudioFrequency = 22050;
constexpr Uint16 kAudioFormat = 0x8010;  // signed 16-bit little-endian
constexpr int kAudioChannels = 2;
constexpr int kAudioChunkSize = 4096;

// Releases the object and nulls the pointer, so a second call on the same pointer does nothing.
template <typename T>
void ReleaseAndClear(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Game layer

CD3DGameApp::CD3DGameApp(const char* title, BOOL windowed) : CD3DApplication(windowed)
{
    // Creation size 640x480 with a depth buffer; startWindowed follows the windowed argument.
    windowTitle = title;
    creationWidth = 640;
    creationHeight = 480;
    useDepthBuffer = TRUE;
    startWindowed = windowed;

    m_fontHeight = 16;
    // Allocated without throwing, so m_pFont may be null; each use in this file checks it first.
    m_pFont = new (std::nothrow) CD3DFont("arial", static_cast<DWORD>(m_fontHeight), 0);
    g_pSprite = nullptr;
    m_hMouseEvent = nullptr;
    std::memset(&m_mouse, 0, sizeof(m_mouse));
    m_pointerSeen = {};
    m_pDI = nullptr;
    m_pKeyboard = nullptr;
    m_pMouse = nullptr;
    m_viewAngles[0] = m_viewAngles[1] = m_viewAngles[2] = 0.0f;
    m_pGameWorld = nullptr;
    m_pGameStateBase = nullptr;
    m_menuItem = 0;
    m_firstStart = 0;
    // The mouse starts wanted, so UpdateMouseAcquire acquires it until deactivation, a menu or a
    // move releases it.
    m_mouseWanted = 1;
    m_pImageSurface = nullptr;
}

// FinalCleanup does the same releases; each step nulls its pointer, so running both deletes
// nothing twice.
CD3DGameApp::~CD3DGameApp()
{
    delete m_pFont;
    m_pFont = nullptr;
    ReleaseInput();
    delete m_pGameStateBase;
    m_pGameStateBase = nullptr;
}

HRESULT CD3DGameApp::OneTimeSceneInit()
{
    InitInput(hWnd);
    InitAudio(hWnd);
    m_firstStart = 1;
    return S_OK;
}

// Creates the keyboard, then the mouse; the first failure returns its HRESULT, leaving what was
// made so far for ReleaseInput.
HRESULT CD3DGameApp::InitInput(HWND window)
{
    HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                    reinterpret_cast<LPVOID*>(&m_pDI), nullptr);
    if (FAILED(hr))
        return hr;

    hr = m_pDI->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, nullptr);
    if (FAILED(hr))
        return hr;
    hr = m_pKeyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr))
        return hr;
    hr = m_pKeyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
    if (FAILED(hr))
        return hr;
    // The keyboard is acquired at once; the mouse waits for UpdateMouseAcquire so it follows
    // m_mouseWanted.
    m_pKeyboard->Acquire();

    hr = m_pDI->CreateDevice(GUID_SysMouse, &m_pMouse, nullptr);
    if (FAILED(hr))
        return hr;
    hr = m_pMouse->SetDataFormat(&c_dfDIMouse);
    if (FAILED(hr))
        return hr;
    hr = m_pMouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr))
        return hr;

    // An auto-reset event, unsignalled at first, handed to the mouse for its event notification.
    m_hMouseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_pMouse->SetEventNotification(m_hMouseEvent);

    // The header sizes tell DirectInput which property struct this is; the buffer size is set
    // before UpdateMouseAcquire acquires the mouse.
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = kMouseBufferSize;
    hr = m_pMouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
    if (FAILED(hr))
        return hr;

    hr = UpdateMouseAcquire();
    // Width and height stay zero until UpdateScreenMetrics resets the mouse to the back buffer
    // size.
    ResetMouse(0, 0);
    return hr;
}

// Both devices are unacquired before release and the DirectInput object goes last; a second call
// finds only nulls and does nothing.
void CD3DGameApp::ReleaseInput()
{
    if (m_hMouseEvent) {
        CloseHandle(m_hMouseEvent);
        m_hMouseEvent = nullptr;
    }
    if (m_pKeyboard)
        m_pKeyboard->Unacquire();
    if (m_pMouse)
        m_pMouse->Unacquire();
    ReleaseAndClear(m_pMouse);
    ReleaseAndClear(m_pKeyboard);
    ReleaseAndClear(m_pDI);
}

// Answers 1, not S_OK, when no mouse was made; otherwise acquires or releases it to match
// m_mouseWanted and answers S_OK whatever that call returned.
HRESULT CD3DGameApp::UpdateMouseAcquire()
{
    if (!m_pMouse)
        return 1;
    if (m_mouseWanted)
        m_pMouse->Acquire();
    else
        m_pMouse->Unacquire();
    return S_OK;
}

HRESULT CD3DGameApp::InitAudio(HWND)
{
    Mix_OpenAudio(kAudioFrequency, kAudioFormat, kAudioChannels, kAudioChunkSize);
    return S_OK;
}

LRESULT CD3DGameApp::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        // wParam 0 is WA_INACTIVE: losing activation drops the mouse, any other activation takes
        // it back.
        m_mouseWanted = wParam == 0 ? 0 : 1;
        UpdateMouseAcquire();
        break;
    case WM_SETCURSOR:
        // While active and ready, both the system and device cursors are hidden, and in a window
        // the game pointer first follows the system one; answering TRUE skips the base handler.
        if (active && ready) {
            if (windowed)
                FollowSystemPointer(window);
            SetCursor(nullptr);
            if (device)
                device->ShowCursor(FALSE);
            return TRUE;
        }
        break;
    case WM_ENTERMENULOOP:
    case WM_CAPTURECHANGED:
    case WM_ENTERSIZEMOVE:
        // In a window, menus, capture changes and moving or sizing release the mouse; leaving a
        // menu or a move takes it back, in full screen too.
        if (windowed) {
            m_mouseWanted = 0;
            UpdateMouseAcquire();
        }
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        m_mouseWanted = 1;
        UpdateMouseAcquire();
        break;
    default:
        break;
    }
    // Every message not answered early reaches the framework's handler.
    return CD3DApplication::MsgProc(window, message, wParam, lParam);
}

void CD3DGameApp::Pause(BOOL pause)
{
    CD3DApplication::Pause(pause);
}

// InitGame's HRESULT becomes the result, after the font's device objects are made.
HRESULT CD3DGameApp::InitDeviceObjects()
{
    if (m_pFont)
        m_pFont->InitDeviceObjects(device);
    return InitGame();
}

// Releases what RestoreDeviceObjects recreates when null: font buffers, the image surface, the
// shared sprite and the world's objects.
HRESULT CD3DGameApp::InvalidateDeviceObjects()
{
    if (m_pFont)
        m_pFont->InvalidateDeviceObjects();
    ReleaseAndClear(m_pImageSurface);
    ReleaseAndClear(g_pSprite);
    if (m_pGameWorld)
        m_pGameWorld->InvalidateDeviceObjects();
    return S_OK;
}

HRESULT CD3DGameApp::DeleteDeviceObjects()
{
    if (m_pFont)
        m_pFont->DeleteDeviceObjects();
    ReleaseDebugBoxMesh();
    ReleaseGameObjects();
    return S_OK;
}

// Also frees the font and input and deletes the game state as the destructor does; audio is closed
// only here.
HRESULT CD3DGameApp::FinalCleanup()
{
    delete m_pFont;
    m_pFont = nullptr;
    ReleaseInput();
    Mix_CloseAudio();
    delete m_pGameStateBase;
    m_pGameStateBase = nullptr;
    return S_OK;
}

// Leading spaces are skipped only in the stderr line, where a null text prints as empty; the box
// shows the text as given, after ForceWindowed, and hr is answered unchanged.
HRESULT CD3DGameApp::ShowLoadError(const char* text, HRESULT hr, const char* cause)
{
    const char* shown = text ? text : "";
    while (*shown == ' ')
        ++shown;
    if (cause)
        std::fprintf(stderr, "Error loading file: %s (%s)\n", shown, cause);
    else
        std::fprintf(stderr, "Error loading file: %s\n", shown);
    ForceWindowed();
    MessageBoxA(hWnd, text, "Error loading file", MB_OK);
    return hr;
}

void CD3DGameApp::DrawTextLines(float x, float y, const char* text, int pieceLength, const D3DCOLOR& colour)
{
    if (!text || pieceLength <= 0)
        return;
    // Lines are a quarter line apart beyond the scaled cell: cell 16 at scale 1.5 gives lineHeight
    // 24 and step 30.
    const int lineHeight = static_cast<int>(static_cast<float>(m_spriteText.m_cellSize) * m_spriteText.m_scaleY);
    const int step = lineHeight + lineHeight / 4;
    // One line per pieceLength characters: 25 characters with pieceLength 10 give 3 pieces, at
    // offsets 0, 10 and 20.
    const int pieces = static_cast<int>(std::strlen(text)) / pieceLength + 1;
    for (int i = 0; i < pieces; ++i)
        m_spriteText.DrawChars(x, y + static_cast<float>(i * step), text + i * pieceLength, pieceLength, colour);
}

// Clears clicks, holds, deltas and steering but keeps the pointer position and screen size.
void CD3DGameApp::ClearMouseButtons()
{
    for (int b = 0; b < kMouseButtonCount; ++b) {
        m_mouse.click[b] = 0;
        m_mouse.held[b] = 0;
    }
    m_mouse.dx = 0;
    m_mouse.dy = 0;
    m_mouse.steered = 0;
}

void CD3DGameApp::ResetMouse(int width, int height)
{
    ClearMouseButtons();
    m_mouse.width = width;
    m_mouse.centreX = width / 2;
    m_mouse.x = m_mouse.centreX;
    m_mouse.height = height;
    m_mouse.centreY = height / 2;
    // x starts at the centre and y at 80% of the centre height: 640x480 gives (320, 192).
    m_mouse.y = m_mouse.centreY * 80 / 100;
    m_mouse.windowed = windowed;
    // Recording the system pointer now lets FollowSystemPointer move the game pointer only once
    // the real one moves.
    GetCursorPos(&m_pointerSeen);
}

// Takes the system pointer into client coordinates only when it moved since last seen, so
// positions the game set are kept while it stays still.
void CD3DGameApp::FollowSystemPointer(HWND window)
{
    POINT point{};
    GetCursorPos(&point);
    if (point.x == m_pointerSeen.x && point.y == m_pointerSeen.y)
        return;
    m_pointerSeen = point;
    ScreenToClient(window, &point);
    m_mouse.x = point.x;
    m_mouse.y = point.y;
}

// ---------------------------------------------------------------------------
// Game class

CMyD3DApplication::CMyD3DApplication(const char* title) : CD3DGameApp(title, FALSE)
{
    std::memset(&m_input, 0, sizeof(m_input));
    // m_pGameStateBase owns the state and the base layer deletes it; m_pGameState is a typed view
    // that this class only clears.
    m_pGameState = new CGameState();
    m_pGameStateBase = m_pGameState;
    m_session.SetCameraMode(0);
    m_pMazeWorld = nullptr;
    m_pGameWorld = nullptr;
    m_pMusic = nullptr;
    g_pTextureManager = nullptr;
    std::memset(&m_save, 0, sizeof(m_save));
    std::memset(m_pictures, 0, sizeof(m_pictures));
    std::memset(m_tutorialPictures, 0, sizeof(m_tutorialPictures));
    // Every monster model slot starts at -1.
    for (int& model : m_monsterModels)
        model = -1;
    m_menuPage = kPageMain;
    m_tutorialPage = kNoTutorialPage;
    m_highScoreRank = -1;
    m_theme = 0;
    m_introIndex = 0;
    std::memset(m_playerName, 0, sizeof(m_playerName));
    m_nameLength = 0;
    std::memset(m_introPending, 0, sizeof(m_introPending));
    std::memset(m_tutorialUnseen, 0, sizeof(m_tutorialUnseen));
    std::memset(m_tutorialUnseenNext, 0, sizeof(m_tutorialUnseenNext));
    std::memset(m_bonusUnseen, 0, sizeof(m_bonusUnseen));
    std::memset(m_bonusUnseenNext, 0, sizeof(m_bonusUnseenNext));
    m_waitingForKey = 0;
    m_textFilePath[0] = '\0';
}

// Music is freed here and in FinalCleanup; each nulls m_pMusic, so the later one finds nothing.
CMyD3DApplication::~CMyD3DApplication()
{
    if (m_pMusic) {
        if (m_pMusic->music)
            Mix_FreeMusic(m_pMusic->music);
        delete m_pMusic;
        m_pMusic = nullptr;
    }
    m_pGameState = nullptr;
}

HRESULT CMyD3DApplication::FinalCleanup()
{
    if (m_pMusic) {
        if (m_pMusic->music)
            Mix_FreeMusic(m_pMusic->music);
        delete m_pMusic;
        m_pMusic = nullptr;
    }
    // The music is freed before the base cleanup closes the audio.
    const HRESULT hr = CD3DGameApp::FinalCleanup();
    m_pGameState = nullptr;
    return hr;
}

HRESULT CMyD3DApplication::ConfirmDevice(const D3DCAPS8* caps, DWORD, D3DFORMAT)
{
    // A null caps pointer or a device without alpha texture support is refused.
    if (!caps || !(caps->TextureCaps & D3DPTEXTURECAPS_ALPHA))
        return E_FAIL;
    return S_OK;
}

HRESULT CMyD3DApplication::RestoreDeviceObjects()
{
    // Set first, since SetupLight below uses g_pd3dDevice rather than device.
    g_pd3dDevice = device;
    if (m_pFont)
        m_pFont->RestoreDeviceObjects();

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Ambient 0x11111111 gives each channel 0x11 of 0xFF, about 7%.
    device->SetRenderState(D3DRS_AMBIENT, 0x11111111);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Alpha test would pass alpha of at least 1, but stays off here.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_ZBIAS, 0);

    SetupLight(m_theme);

    D3DMATERIAL8 material;
    InitMaterial(material, 1.0f, 0.0f, 0.0f, 1.0f);
    device->SetMaterial(&material);

    // The 640x480 image surface, in the back buffer's format, is made only in full screen and only
    // while null; InvalidateDeviceObjects releases it so the next restore makes it again.
    if (!windowed && !m_pImageSurface) {
        const HRESULT hr = device->CreateImageSurface(640, 480, backBufferDesc.Format, &m_pImageSurface);
        if (FAILED(hr))
            return hr;
    }

    if (m_pGameWorld)
        m_pGameWorld->RestoreDeviceObjects();

    CreateDebugBoxMesh();

    // The shared sprite is made only while null.
    if (!g_pSprite) {
        const HRESULT hr = D3DXCreateSprite(device, &g_pSprite);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void CMyD3DApplication::SetupLight(int preset)
{
    struct LightPreset {
        D3DCOLORVALUE diffuse;
        D3DCOLORVALUE ambient;
        D3DXVECTOR3 direction;
    };
    static const LightPreset kPresets[4] = {
        {{1.0f, 1.0f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, D3DXVECTOR3(-1.0f, -1.0f, 0.0f)},
        {{1.0f, 0.95f, 0.75f, 1.0f}, {0.7f, 0.5f, 0.2f, 1.0f}, D3DXVECTOR3(-1.0f, -1.0f, 0.0f)},
        {{1.0f, 1.0f, 1.0f, 1.0f}, {0.6f, 0.75f, 0.75f, 1.0f}, D3DXVECTOR3(-1.0f, -1.0f, -1.0f)},
        {{1.0f, 1.0f, 1.0f, 1.0f}, {0.4f, 0.5f, 0.5f, 1.0f}, D3DXVECTOR3(1.0f, -1.0f, -0.8f)},
    };
    // Presets outside 0..3 are clamped: 5 uses preset 3, -2 preset 0.
    if (preset < 0)
        preset = 0;
    if (preset > 3)
        preset = 3;
    const LightPreset& p = kPresets[preset];

    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = p.diffuse;
    light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Ambient = p.ambient;
    light.Position = {0.0f, 0.0f, 0.0f};
    // Directions are normalised: (-1,-1,0) becomes about (-0.707,-0.707,0).
    const D3DXVECTOR3 direction = NormalizeVec(p.direction);
    light.Direction = {direction.x, direction.y, direction.z};
    // sqrt(FLT_MAX) is the largest range Direct3D allows.
    light.Range = std::sqrt(FLT_MAX);
    light.Attenuation0 = 1.0f;

    g_pd3dDevice->SetLight(0, &light);
    g_pd3dDevice->LightEnable(0, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CMyD3DApplication::UpdateScreenMetrics()
{
    const int w = static_cast<int>(backBufferDesc.Width);
    const int h = static_cast<int>(backBufferDesc.Height);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // Each scale divides the back buffer by a reference size: at 1280x960 they are 2.5, 1.875,
    // about 2.45, 2 and 2.
    g_UiScale[0] = fw / 512.0f;
    g_UiScale[1] = fh / 512.0f;
    g_UiScale[2] = fh / 392.0f;
    g_UiScale[3] = fw / 640.0f;
    g_UiScale[4] = fh / 480.0f;
    // Sprite text scales against 640x480, and the mouse is reset to the new size, recentring the
    // pointer.
    m_spriteText.m_scaleX = fw / 640.0f;
    m_spriteText.m_scaleY = fh / 480.0f;
    m_spriteText.m_screenWidth = w;
    ResetMouse(w, h);
}

HRESULT CMyD3DApplication::ReservedHook()
{
    return S_OK;
}
