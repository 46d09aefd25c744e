// A fixture for tests of the made data folder: they run in it, as the game
// does, with the recording device and a texture manager of 255 slots.
#pragma once

#include "media/TextureManager.h"
#include "support/RecordingDeviceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

class DataFolderFixture : public RecordingDeviceFixture {
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(TORVIK_DATA_DIR) / ".content-stamp"))
            << "the content build has not run";
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(TORVIK_DATA_DIR);
        g_pTextureManager = new CTextureManager(255);
    }
    void TearDown() override
    {
        delete g_pTextureManager;
        g_pTextureManager = nullptr;
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous);
        RecordingDeviceFixture::TearDown();
    }

private:
    std::filesystem::path m_previous;
};
