// What an application start in a test needs around it: an empty data folder
// (XDG_DATA_HOME, put back afterwards) and its message boxes kept in `boxes`
// instead of shown.
#pragma once

#include "platform/win32/messagebox.h"
#include "support/SavedEnvironmentVariable.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class AppStartEnvironment {
public:
    // The data folder is `name` in the test's temporary folder.
    explicit AppStartEnvironment(const std::string& name) : root(test_files::TempRoot() / name)
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    ~AppStartEnvironment() { SetMessageBoxHook(nullptr); }
    AppStartEnvironment(const AppStartEnvironment&) = delete;
    AppStartEnvironment& operator=(const AppStartEnvironment&) = delete;

    // The first box's text; empty when none was shown.
    std::string FirstBox() const { return boxes.empty() ? std::string() : boxes[0]; }

    const std::filesystem::path root;
    std::vector<std::string> boxes;

private:
    SavedEnvironmentVariable m_savedXdg{"XDG_DATA_HOME"};
};
