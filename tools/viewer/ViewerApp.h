// Model viewer: the application framework's window and device showing an
// animated .x model turning in front of the camera, with the texture font.
//
// - Without a model named it shows the player's model, kViewerDefaultModel,
//   which is found when run from the data folder.
// - A .dsc table beside the model names its animations, played at the 30
//   ticks per second of the game's character files; without one the whole
//   key timeline loops at 4800.
// - Textures come from the game's archive "data.tex" or, by their names in
//   the file, from the model's own folder.
// - It starts in the display mode the game saved in "configmode.cfg" (or asks
//   when there is none) and never writes that file: the game's choice stays.
// - Keys: space = next animation, Escape = quit, F2 = display settings.
#pragma once

#include "framework/D3DApplication.h"
#include "framework/D3DFont.h"
#include "models/SkinnedXModel.h"

#include <memory>
#include <string>

inline constexpr char kViewerDefaultModel[] = "3d_datas/greedys.x";

class CViewerApp : public CD3DApplication {
public:
    explicit CViewerApp(std::string path = kViewerDefaultModel);

    HRESULT InitDeviceObjects() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT FrameMove() override;
    HRESULT Render() override;
    HRESULT InvalidateDeviceObjects() override;
    HRESULT DeleteDeviceObjects() override;
    LRESULT MsgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateScreenMetrics() override {}

    const std::string& ModelPath() const { return m_path; }
    // The model shown; null when it did not load (Status says why).
    const CSkinnedXModel* Model() const { return m_model.get(); }
    const std::string& Status() const { return m_status; }

private:
    std::string m_path;
    std::string m_status;
    CD3DFont m_font;
    std::unique_ptr<CSkinnedXModel> m_model;
    float m_turn = 0.0f;
};
