// The model viewer's application (see ViewerApp.h).
#include "tools/viewer/ViewerApp.h"

#include "media/TextureManager.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Passed as the capacity of the texture manager created in InitDeviceObjects.
constexpr UINT kTextureCapacity = 255;
// The scan stops once this many pictures have been added.
constexpr int kMaxFolderPictures = 200;

// The extension is lowercased first, so ".PNG" matches as well.
bool IsPictureFile(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dds" || ext == ".tga" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

// Loads the pictures of the model's folder (and below) under their names
// relative to it, so that the model's texture names find them.
void LoadFolderPictures(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    // Makes the folder the working directory so entries come out relative to it. Any error before
    // the scan returns without loading anything, and the first iteration error ends the scan.
    std::error_code error;
    const fs::path previous = fs::current_path(error);
    if (error || !fs::is_directory(folder, error))
        return;
    fs::current_path(folder, error);
    if (error)
        return;
    int loaded = 0;
    for (fs::recursive_directory_iterator it(".", fs::directory_options::skip_permission_denied, error), end;
         !error && it != end && loaded < kMaxFolderPictures; it.increment(error)) {
        if (it->is_regular_file(error) && IsPictureFile(it->path())) {
            // A generic path relative to the folder, such as "skins/body.tga"; it is counted only
            // when AddTexture returns nonzero.
            const std::string name = it->path().lexically_relative(".").generic_string();
            if (g_pTextureManager->AddTexture(name.c_str(), nullptr) != 0)
                ++loaded;
        }
    }
    // Restored whether or not the scan ended early; an error here is not reported.
    fs::current_path(previous, error);
}

// The last key time of any animated frame, in ticks.
float LastKeyTime(const CSkinnedXModel& model)
{
    // Walks the linked list of animated frames and takes the time of the last key in each key
    // array; with no frames or keys the result is 0.
    DWORD last = 0;
    for (const SkinFrame* f = model.m_pAnimatedFrames; f; f = f->pNextAnimated) {
        if (f->numPositionKeys)
            last = std::max(last, f->pPositionKeys[f->numPositionKeys - 1].time);
        if (f->numRotationKeys)
            last = std::max(last, f->pRotationKeys[f->numRotationKeys - 1].time);
        if (f->numScaleKeys)
            last = std::max(last, f->pScaleKeys[f->numScaleKeys - 1].time);
        if (f->numMatrixKeys)
            last = std::max(last, f->pMatrixKeys[f->numMatrixKeys - 1].time);
    }
    return static_cast<float>(last);
}

} // namespace

// Opens a 640×480 window, starts windowed, and uses a depth buffer.
CViewerApp::CViewerApp(std::string path) : CD3DApplication(TRUE), m_path(std::move(path)), m_font("arial", 16, 0)
{
    windowTitle = "Torvik model viewer";
    creationWidth = 640;
    creationHeight = 480;
    useDepthBuffer = TRUE;
    startWindowed = TRUE;
    // "configmode.cfg" is the game's: the start reads it and leaves it as it is.
    writeConfig = 0;
}

HRESULT CViewerApp::InitDeviceObjects()
{
    // Pictures are loaded before the model, so the texture names the model asks for are already
    // registered.
    g_pd3dDevice = device;
    m_font.InitDeviceObjects(device);
    g_pTextureManager = new CTextureManager(kTextureCapacity);
    LoadFolderPictures(std::filesystem::path(m_path).parent_path());
    m_model = std::make_unique<CSkinnedXModel>();
    // Returns S_OK even when loading fails, so the window still opens and shows m_status; a null
    // m_model turns off drawing and the animation keys.
    if (FAILED(m_model->LoadXFile(m_path.c_str()))) {
        m_status = "Could not load " + m_path;
        if (m_path == kViewerDefaultModel)
            m_status += " (run from the data folder, or name a model)";
        m_model.reset();
        return S_OK;
    }
    // Swaps the extension, so "data/hero.x" reads "data/hero.dsc"; with no '.', the whole path is
    // used as the base.
    const std::string base = m_path.substr(0, m_path.find_last_of('.'));
    m_model->ReadDsc((base + ".dsc").c_str());
    // Noted before one range is synthesised, covering 0 to the last key time for files whose dsc
    // file gave no ranges. The flag then picks the default rate: 30 ticks per second when the dsc
    // file gave ranges, 4800 otherwise.
    const bool characterFile = m_model->m_animationCount > 0;
    if (m_model->m_animationCount == 0 && m_model->m_pAnimatedFrames) {
        m_model->m_pAnimations = std::make_unique<AnimRange[]>(1);
        m_model->m_pAnimations[0] = {0.0f, LastKeyTime(*m_model), true};
        m_model->m_animationCount = 1;
    }
    if (m_model->m_ticksPerSecond <= 0.0f)
        m_model->m_ticksPerSecond = characterFile ? 30.0f : 4800.0f;
    return S_OK;
}

HRESULT CViewerApp::RestoreDeviceObjects()
{
    // Runs again after a device reset, so the light and render states are reapplied here: one
    // white directional light, a grey ambient level, and culling off so both sides of faces draw.
    g_pd3dDevice = device;
    m_font.RestoreDeviceObjects();
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.4f, -0.6f, 0.7f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return S_OK;
}

HRESULT CViewerApp::FrameMove()
{
    // Grows 0.6 radians per second. The animation time is app time × ticks per second; for
    // example, 2 s at 30 gives tick 60.
    m_turn += elapsedTime * 0.6f;
    if (m_model && m_model->m_animationCount)
        m_model->Animate(time * m_model->m_ticksPerSecond);
    return S_OK;
}

HRESULT CViewerApp::Render()
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    if (FAILED(device->BeginScene()))
        return S_OK;
    if (m_model) {
        // span is the largest extent, at least 1. The model is moved so its box centre sits at the
        // origin, then turned about y. The camera stays at 2 span back and 0.4 span up; span 10,
        // for example, puts the eye at (0, 4, -20) with clip planes at 0.5 and 100.
        const CBoundingBox& box = *m_model->ModelBox();
        const D3DXVECTOR3 extent = box.max - box.min;
        const float span = std::max({extent.x, extent.y, extent.z, 1.0f});
        D3DXMATRIX view;
        D3DXMATRIX projection;
        // Turns about the middle of its bounds, framed whole.
        const D3DXVECTOR3 centre = (box.max + box.min) * 0.5f;
        const D3DXVECTOR3 eye(0, 0.4f * span, -2.0f * span);
        const D3DXVECTOR3 at(0, 0, 0);
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The height is clamped to 1 so a zero-height back buffer cannot divide by zero.
        const float aspect = static_cast<float>(backBufferDesc.Width) / std::max<UINT>(backBufferDesc.Height, 1);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, aspect, 0.05f * span, 10.0f * span);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DXMATRIX toCentre;
        D3DXMatrixTranslation(&toCentre, -centre.x, -centre.y, -centre.z);
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, m_turn);
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &toCentre, &turn);
        m_model->Render(&world, false);
    }
    // Filled only when a model exists, and drawn only then.
    char line[128];
    if (m_model && m_model->m_animationCount == 0)
        std::snprintf(line, sizeof line, "no animations");
    else if (m_model)
        std::snprintf(line, sizeof line, "animation %u of %u", m_model->m_currentAnimation + 1u,
                      static_cast<unsigned>(m_model->m_animationCount));
    // Shows the path when a model loaded, otherwise the load failure message.
    m_font.DrawText(8, 8, 0xFFFFFF80, m_model ? m_path.c_str() : m_status.c_str());
    if (m_model)
        m_font.DrawText(8, 28, 0xFFFFFFFF, line);
    m_font.DrawText(8, 48, 0xFFC0C0C0, "space: next animation   F2: settings   Esc: quit");
    device->EndScene();
    return S_OK;
}

HRESULT CViewerApp::InvalidateDeviceObjects()
{
    m_font.InvalidateDeviceObjects();
    return S_OK;
}

// Releases the model before the texture manager and clears the globals set in InitDeviceObjects.
HRESULT CViewerApp::DeleteDeviceObjects()
{
    m_font.DeleteDeviceObjects();
    m_model.reset();
    delete g_pTextureManager;
    g_pTextureManager = nullptr;
    g_pd3dDevice = nullptr;
    return S_OK;
}

LRESULT CViewerApp::MsgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Esc requests exit. Space moves to the next animation and wraps, so with 3 animations index 2
    // goes back to 0. F2 pauses the app while the settings dialog is open. Everything else goes to
    // the base class.
    if (message == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            exitRequested = 1;
            return 0;
        }
        if (wParam == VK_SPACE && m_model && m_model->m_animationCount) {
            m_model->SetAnimation(static_cast<WORD>((m_model->m_currentAnimation + 1) % m_model->m_animationCount));
            return 0;
        }
        if (wParam == VK_F2) {
            Pause(TRUE);
            ChangeSettings();
            Pause(FALSE);
            return 0;
        }
    }
    return CD3DApplication::MsgProc(hWnd, message, wParam, lParam);
}
