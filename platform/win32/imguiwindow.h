// Inside the win32 stand-in: a window of the platform's own (the drawn
// dialog, the drawn message box). An SDL window with a GL context and a Dear
// ImGui context of its own; whatever GL and ImGui contexts were current
// before are current again once it is gone. Not for the game's code.
#pragma once

#include "platform/win32/base.h"

#include <cstdint>

struct SDL_Window;
struct ImGuiContext;
struct ImFont;
union SDL_Event;

namespace win32 {

class ImGuiWindow {
public:
    // The ImGui context with its font built, so text can be measured before
    // the window is opened.
    ImGuiWindow();
    ~ImGuiWindow();
    ImGuiWindow(const ImGuiWindow&) = delete;
    ImGuiWindow& operator=(const ImGuiWindow&) = delete;

    ImFont* Font() const { return m_font; }

    // Makes the window, `width` x `height` pixels, centred on the display of
    // `owner` (the first display without one), and shows it. A top-level
    // `owner` owns it as a modal window: the window manager keeps it in
    // front of the owner, and the owner passes the keyboard on to it while
    // disabled. `sdlFlags` are added to SDL_WINDOW_OPENGL. False when it
    // cannot be made: no video, no GL.
    bool Open(const char* title, int width, int height, HWND owner, std::uint32_t sdlFlags);
    SDL_Window* Window() const { return m_window; }
    std::uint32_t Id() const { return m_id; }

    // An event of this window, for ImGui.
    void ProcessEvent(const SDL_Event& event);
    // ImGui::NewFrame for the window's size.
    void NewFrame();
    // Renders the frame on a cleared window and shows it.
    void Present();

private:
    ImGuiContext* m_previousImGui = nullptr;
    ImGuiContext* m_imgui = nullptr;
    ImFont* m_font = nullptr;
    SDL_Window* m_previousWindow = nullptr;
    void* m_previousContext = nullptr;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::uint32_t m_id = 0;
    bool m_backends = false;
};

// The window an event belongs to (0: none, such as SDL_QUIT).
std::uint32_t EventWindowId(const SDL_Event& event);

} // namespace win32
