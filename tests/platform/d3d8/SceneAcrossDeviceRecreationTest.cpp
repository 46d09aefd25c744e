// A device released while its scene is open (an error box that re-creates
// the device from inside a frame's drawing) leaves nothing behind: the next
// device on the same window draws and presents normally.
#include "support/GlTestDevice.h"
#include "support/RecordingTestDevice.h"

#include <gtest/gtest.h>

TEST(SceneAcrossDeviceRecreation, OpenGlDeviceReleasedInsideItsScene)
{
    GlTestDevice gpu;
    ASSERT_NO_FATAL_FAILURE(gpu.Open(64, 64));
    ASSERT_EQ(gpu.device->BeginScene(), D3D_OK);
    ASSERT_EQ(gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(gpu.device->Release(), 0u);
    gpu.device = nullptr;
    gpu.gl = nullptr;

    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    ASSERT_EQ(gpu.d3d->CreateDevice(0, D3DDEVTYPE_HAL, gpu.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &gpu.device),
              D3D_OK);
    gpu.gl = dynamic_cast<GlDevice*>(gpu.device);
    ASSERT_NE(gpu.gl, nullptr);
    EXPECT_EQ(gpu.device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(gpu.device->BeginScene(), D3D_OK);
    EXPECT_EQ(gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(gpu.device->EndScene(), D3D_OK);
    EXPECT_TRUE(NearRgb(gpu.Pixel(10, 10), 0x00FF00, 1)) << std::hex << gpu.Pixel(10, 10);
    EXPECT_EQ(gpu.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(SceneAcrossDeviceRecreation, RecordingDeviceReleasedInsideItsScene)
{
    RecordingTestDevice first;
    ASSERT_NO_FATAL_FAILURE(first.Open());
    ASSERT_EQ(first.device->BeginScene(), D3D_OK);
    first.Close();

    RecordingTestDevice second;
    ASSERT_NO_FATAL_FAILURE(second.Open());
    EXPECT_EQ(second.device->BeginScene(), D3D_OK);
    EXPECT_EQ(second.device->EndScene(), D3D_OK);
    EXPECT_EQ(second.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}
