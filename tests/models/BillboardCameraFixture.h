// The recording-device fixture with a free camera at the origin that has made
// its billboard buffer (the call log cleared after it).
#pragma once

#include "models/Camera.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <memory>

class BillboardCameraFixture : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecordingDeviceFixture::SetUp());
        camera = std::make_unique<CCamera>(CCamera::kFree);
        camera->Update();
        ASSERT_EQ(camera->CreateBillboardBuffer(), D3D_OK);
        log().Clear();
    }
    void TearDown() override
    {
        camera.reset();
        RecordingDeviceFixture::TearDown();
    }

    std::unique_ptr<CCamera> camera;
};
