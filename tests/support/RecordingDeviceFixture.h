// A test fixture with a recording device (see RecordingTestDevice) installed
// as g_pd3dDevice for the duration of each test.
#pragma once

#include "support/RecordingTestDevice.h"

#include <gtest/gtest.h>

class RecordingDeviceFixture : public ::testing::Test, public RecordingTestDevice {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        g_pd3dDevice = device;
    }
    void TearDown() override
    {
        g_pd3dDevice = nullptr;
        Close();
    }
};
