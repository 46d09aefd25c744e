/*
 * Gives each platform-drawn window its own SDL window, GL context and Dear ImGui context, and
 * makes the ImGui and GL contexts that were current before current again once the object is
 * destroyed. The constructor makes its ImGui context current and builds the font; Open then
 * creates the window and GL context and starts the SDL and OpenGL2 backends. A frame is NewFrame,
 * the ImGui calls, then Present; only NewFrame makes this context current, so ProcessEvent and
 * Present rely on it having been called. EventWindowId lets a caller route SDL events to a window
 * by its Id.
 */
#include "platform/win32/imguiwindow.h"
#include "platform/win32/windowmanager.h"
#include "platform/win32/x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

namespace win32 {

ImGuiWindow::ImGuiWindow()
{
    m_previousImGui = ImGui::GetCurrentContext();
    m_imgui = ImGui::CreateContext();
    // The new context stays current after construction; the previous one comes back only in the
    // destructor.
    ImGui::SetCurrentContext(m_imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    m_font = io.Fonts->AddFontDefault();
    io.Fonts->Build();
}

ImGuiWindow::~ImGuiWindow()
{
    ImGui::SetCurrentContext(m_imgui);
    // Set only once Open got through both backend inits, so a failed Open shuts down nothing it
    // never started.
    if (m_backends) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(m_imgui);
    ImGui::SetCurrentContext(m_previousImGui);
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window) {
        RemoveModalWindow(m_window);
        SDL_DestroyWindow(m_window);
    }
    if (m_previousWindow)
        SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
}

bool ImGuiWindow::Open(const char* title, int width, int height, HWND owner, std::uint32_t sdlFlags)
{
    // A second Open on the same object fails, as does a failed Open's retry, because m_window
    // stays set until destruction.
    if (m_window || !EnsureVideo())
        return false;
    m_previousWindow = SDL_GL_GetCurrentWindow();
    m_previousContext = SDL_GL_GetCurrentContext();

    // Owned by a top-level window: it stays in front of it.
    SDL_Window* ownerWindow = IsWindow(owner) && !(owner->style & WS_CHILD) ? owner->sdlWindow : nullptr;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (ownerWindow) {
        const int display = SDL_GetWindowDisplayIndex(ownerWindow);
        // A negative index is an SDL error; the window then stays centred on the first display.
        if (display >= 0)
            x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    PrepareGlWindowAttributes();
    m_window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | sdlFlags);
    if (!m_window)
        return false;
    if (ownerWindow) {
        // The window manager learns it before the window is mapped.
        SDL_SetWindowModalFor(m_window, ownerWindow);
        X11MarkModalDialog(m_window);
        AddModalWindow(owner, m_window);
    }
    SDL_ShowWindow(m_window);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context)
        return false;
    SDL_GL_MakeCurrent(m_window, m_context);
    // An interval of 1 makes SDL_GL_SwapWindow in Present wait for the vertical refresh.
    SDL_GL_SetSwapInterval(1);
    m_id = SDL_GetWindowID(m_window);

    ImGui::SetCurrentContext(m_imgui);
    ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
    ImGui_ImplOpenGL2_Init();
    m_backends = true;
    return true;
}

void ImGuiWindow::ProcessEvent(const SDL_Event& event) { ImGui_ImplSDL2_ProcessEvent(&event); }

void ImGuiWindow::NewFrame()
{
    ImGui::SetCurrentContext(m_imgui);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiWindow::Present()
{
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    // Alpha is forced to 1 so the cleared window is opaque whatever the style colour's alpha.
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(m_window);
}

std::uint32_t EventWindowId(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

} // namespace win32
