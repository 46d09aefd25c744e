// A scratch common documents folder (docs/) and a scratch working directory
// (work/) for tests of the files the game keeps.
#pragma once

#include "support/ScratchFolder.h"
#include "support/XdgDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class GameFilesTest : public ::testing::Test {
protected:
    GameFilesTest()
    {
        std::filesystem::create_directories(WorkDir());
        std::filesystem::current_path(WorkDir());
    }
    ~GameFilesTest() override { std::filesystem::current_path(m_savedDir); }

    std::filesystem::path DocsDir() const { return m_root.Path() / "docs"; }
    std::filesystem::path AppDir() const { return DocsDir() / "Torvik"; }
    std::filesystem::path WorkDir() const { return m_root.Path() / "work"; }

private:
    std::filesystem::path m_savedDir = std::filesystem::current_path();
    testsupport::ScratchFolder m_root{"game-files"};
    testsupport::XdgDataHome m_xdg{(m_root.Path() / "docs").string()};
};
