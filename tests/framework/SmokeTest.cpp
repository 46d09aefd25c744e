// Create + Run of a minimal application on the OpenGL device: the window
// opens, frames are drawn and presented, and an exit request closes it.
#include "FrameworkTestSupport.h"
#include "support/AppStartEnvironment.h"
#include "framework/D3DApplication.h"
#include "platform/d3d8/gl/GlDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Smallest application: FrameMove counts frames, and Render clears to one colour, reads the back
// buffer on frame 3, asks to exit on frame 5, and FinalCleanup records that it ran.
class MinimalApp : public CD3DApplication {
public:
    MinimalApp()
        : CD3DApplication(FALSE)
    {
        windowTitle = "Torvik";
    }

    HRESULT FrameMove() override
    {
        ++frames;
        return S_OK;
    }
    HRESULT Render() override
    {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0x20, 0x60, 0xA0), 1.0f, 0);
        device->EndScene();
        if (frames == 3) {
            // The read-back exists only on the OpenGL device, hence the downcast; on any other
            // device width stays 0 and the check below fails.
            if (auto* gl = dynamic_cast<GlDevice*>(static_cast<d3d::Device*>(device))) {
                UINT w = 0, h = 0;
                gl->ReadBackBuffer(pixels, &w, &h);
                width = w;
                height = h;
            }
        }
        if (frames == 5)
            exitRequested = 1;
        return S_OK;
    }
    HRESULT FinalCleanup() override
    {
        cleanedUp = true;
        return S_OK;
    }
    void UpdateScreenMetrics() override {}

    int frames = 0;
    bool cleanedUp = false;
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
};

TEST(SmokeTest, CreateAndRunOnTheOpenGLDevice)
{
    ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
    AppStartEnvironment env("framework-smoke");

    {
        MinimalApp app;
        // No "configmode.cfg" and no display for the dialog: the enumeration's
        // choice (a window on the desktop) stands.
        ASSERT_EQ(app.Create(nullptr, "Torvik"), S_OK) << env.FirstBox();
        ASSERT_NE(app.hWnd, nullptr);
        EXPECT_NE(dynamic_cast<GlDevice*>(static_cast<d3d::Device*>(app.device)), nullptr);
        EXPECT_TRUE(app.windowed);
        // The back buffer matches the creation size.
        EXPECT_EQ(app.backBufferDesc.Width, app.creationWidth);
        EXPECT_EQ(app.backBufferDesc.Height, app.creationHeight);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.frames, 5);
        EXPECT_TRUE(app.cleanedUp);
        EXPECT_EQ(app.device, nullptr);
        EXPECT_EQ(app.hWnd, nullptr);
        // One DWORD per pixel; the first and middle pixels, masked to their low 24 bits, must
        // equal the clear colour.
        ASSERT_EQ(app.pixels.size(), static_cast<size_t>(app.width) * app.height);
        ASSERT_GT(app.width, 0u);
        EXPECT_EQ(app.pixels[0] & 0x00FFFFFFu, 0x2060A0u);
        EXPECT_EQ(app.pixels[app.pixels.size() / 2] & 0x00FFFFFFu, 0x2060A0u);
    }
    // No message box appeared during the whole run.
    EXPECT_TRUE(env.boxes.empty());
}

} // namespace
