/*
 * Checks the platform message box, from its pure parts to the drawn window. The pure parts are the
 * buttons, default and Escape answer each type yields, the answer and standard-error report given
 * without a display or with a hook set, and the layout's bounds. The drawn cases check the answers
 * that SDL key, click and window events produce. They push their events before RunMessageBoxWindow
 * starts, aimed at the window ID SDL hands out next, so the box finds them already queued. Each
 * case also checks that the box leaves no ImGui context behind and restores the current GL window.
 */
#include "support/KeepGlLoaded.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/windowmanager.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

// ---- the buttons of each type ----

struct TypeCase {
    UINT type;
    std::vector<int> answers; // left to right
    // Index into answers of the button that Return presses while the focus has not moved.
    size_t defaultButton;
    int escapeAnswer;
};

TEST(MessageBoxButtonsTest, EachTypeItsButtonsDefaultAndEscapeAnswer)
{
    // A MB_DEFBUTTON past the last button falls back to index 0, as with MB_OK and MB_YESNO |
    // MB_DEFBUTTON4, and icon bits leave the buttons unchanged. The Escape answer does not follow
    // the default: Yes/No answers IDNO with either default, and Abort/Retry/Ignore answers
    // IDABORT.
    const TypeCase cases[] = {
        {MB_OK, {IDOK}, 0, IDOK},
        {MB_OK | MB_DEFBUTTON2, {IDOK}, 0, IDOK}, // past the last button: the first
        {MB_OKCANCEL | MB_ICONERROR, {IDOK, IDCANCEL}, 0, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, 1, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, 2, IDABORT},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, 2, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, 0, IDNO},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDYES, IDNO}, 1, IDNO},
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, 0, IDNO},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, 0, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 1, IDCANCEL},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        win32::MessageBoxButtons b;
        ASSERT_TRUE(win32::ButtonsOfMessageBox(c.type, &b));
        std::vector<int> answers;
        for (const win32::MessageBoxButton& button : b.buttons)
            answers.push_back(button.answer);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(b.defaultButton, c.defaultButton);
        EXPECT_EQ(b.escapeAnswer, c.escapeAnswer);
    }
    win32::MessageBoxButtons b;
    // 0x7 and 0xF have no button set, so ButtonsOfMessageBox must refuse them.
    EXPECT_FALSE(win32::ButtonsOfMessageBox(0x7, &b));
    EXPECT_FALSE(win32::ButtonsOfMessageBox(0xF, &b));
}

// ---- no display: standard error and the safe answer ----

// The test programs run on SDL's offscreen driver: no display.
TEST(MessageBoxTest, WithoutADisplayEveryTypeGivesItsSafeAnswerOnStandardError)
{
    // The expected answers hold only when there is no display, so the test stops at once if one is
    // present.
    ASSERT_FALSE(HasDisplay());
    // Each answer equals that type's escape answer in the first test. A plain OK box prints only
    // the caption, a colon and the text; boxes with a choice also say which answer was given; an
    // unknown type answers 0.
    const struct {
        UINT type;
        int answer;
        const char* said; // after the text, for boxes with a choice
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK, nullptr},
        {MB_OKCANCEL, IDCANCEL, "answered Cancel"},
        {MB_YESNO | MB_DEFBUTTON1, IDNO, "answered No"},
        {MB_YESNOCANCEL, IDCANCEL, "answered Cancel"},
        {MB_RETRYCANCEL, IDCANCEL, "answered Cancel"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT, "answered Abort"},
        {0x9, 0, "unknown type 0x9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        // Standard error is captured around each call alone, so each case reads only its own
        // report.
        testing::internal::CaptureStderr();
        const int answer = MessageBoxA(nullptr, "Cannot open caf\xE9.s3d", "Error loading file", c.type);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        // Windows-1252 text comes out as UTF-8.
        EXPECT_NE(said.find("Error loading file: Cannot open caf\xC3\xA9.s3d"), std::string::npos) << said;
        if (c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "Error loading file: Cannot open caf\xC3\xA9.s3d\n");
    }
}

// A null caption reaches the hook as "Error", and the type arrives as passed (MB_RETRYCANCEL is
// 5). Whatever the hook returns is the box's answer.
TEST(MessageBoxTest, TheHookSeesEveryBoxAndAnswersIt)
{
    std::string seen;
    SetMessageBoxHook([&](HWND, const char* text, const char* caption, UINT type) {
        seen = std::string(caption) + "|" + text + "|" + std::to_string(type);
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", nullptr, MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(seen, "Error|t|5");
    // Clearing the hook lets later tests reach the no-display path again.
    SetMessageBoxHook(nullptr);
}

// ---- the drawn box's layout ----

TEST(MessageBoxLayoutTest, ButtonsAndTextInsideTheWindowForShortAndLongTexts)
{
    // 5000 characters with no break, and 200 short lines, both exceed the box's caps, so both must
    // scroll instead of growing the window.
    const std::string longText(5000, 'w');
    std::string manyLines;
    for (int i = 0; i < 200; ++i)
        manyLines += "line\n";
    const struct {
        UINT type;
        std::string text;
        bool scrolls;
    } cases[] = {
        {MB_OK, "", false},
        {MB_OK | MB_ICONERROR, "short", false},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING, "Retry?", false},
        {MB_CANCELTRYCONTINUE, longText, true},
        {MB_YESNOCANCEL | MB_ICONQUESTION, manyLines, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << ", " << std::dec << c.text.size()
                                        << " characters");
        // This test sets up no SDL video for the layout, and the layout must leave no ImGui
        // context behind, which the last check confirms.
        const win32::MessageBoxLayout l = win32::LayOutMessageBox(c.text.c_str(), "Caption", c.type);
        win32::MessageBoxButtons b;
        ASSERT_TRUE(win32::ButtonsOfMessageBox(c.type, &b));
        ASSERT_EQ(l.buttonX.size(), b.buttons.size());
        EXPECT_EQ(l.textScrolls, c.scrolls);
        // The window stays within 640 x 560, whatever the length of the text.
        EXPECT_LE(l.width, 640);
        EXPECT_LE(l.height, 560);
        EXPECT_GE(l.textX, 0.0f);
        EXPECT_LE(l.textX + l.textWidth, static_cast<float>(l.width));
        // The text sits below the title bar and ends above the row of buttons.
        EXPECT_GE(l.textY, l.titleHeight);
        EXPECT_LE(l.textY + l.textHeight, l.buttonY);
        for (size_t i = 0; i < l.buttonX.size(); ++i) {
            EXPECT_GE(l.buttonX[i], 0.0f);
            EXPECT_LE(l.buttonX[i] + l.buttonWidth, static_cast<float>(l.width));
            if (i > 0) {
                // Buttons run left to right in answer order without overlapping.
                EXPECT_GE(l.buttonX[i], l.buttonX[i - 1] + l.buttonWidth);
            }
        }
        EXPECT_LE(l.buttonY + l.buttonHeight, static_cast<float>(l.height));
    }
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

// ---- the drawn box: keys and clicks ----

struct DrawnCase {
    const char* name;
    UINT type;
    // Events turns each character into one or two SDL events; any unlisted character is sent as a
    // key with that character as its keycode.
    const char* steps; // R Return, E Escape, T Tab, S Shift+Tab, r a repeated Return,
                       // y a letter, 0-2 a click on that button, d down on 0 up on 1,
                       // C the close box, Q a request to quit
    int answer;
};

class DrawnMessageBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Video is started for each test; without a driver the fixture's tests are skipped rather
        // than failed.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no video driver: " << SDL_GetError();
        ASSERT_TRUE(win32::EnsureVideo()) << SDL_GetError();
        ASSERT_TRUE(KeepGlLoaded()) << SDL_GetError();
    }

    // The steps' events for the box's window, which SDL numbers next.
    std::vector<SDL_Event> Events(const DrawnCase& c, const char* text)
    {
        std::vector<SDL_Event> events;
        // Events uses a throwaway window's ID plus one as the ID it expects the box's window to
        // get, so no other window may be made between this call and the box.
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
        EXPECT_NE(probe, nullptr);
        const Uint32 next = SDL_GetWindowID(probe) + 1;
        SDL_DestroyWindow(probe);
        // Pumping and flushing drop the probe's own window events, so the box receives only the
        // steps.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        // The layout uses the same text, caption and type the box will use, so the click points
        // land on its real buttons.
        const win32::MessageBoxLayout l = win32::LayOutMessageBox(text, "Caption", c.type);
        auto key = [&](SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = next;
            e.key.state = SDL_PRESSED;
            e.key.repeat = repeat;
            e.key.keysym.sym = sym;
            e.key.keysym.mod = mod;
            events.push_back(e);
        };
        auto mouse = [&](Uint32 type, size_t button) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = next;
            e.button.button = SDL_BUTTON_LEFT;
            // Clicks land at the centre of the button; for example, buttonX 100 and width 80 give
            // x 140.
            e.button.x = static_cast<Sint32>(l.buttonX.at(button) + l.buttonWidth * 0.5f);
            e.button.y = static_cast<Sint32>(l.buttonY + l.buttonHeight * 0.5f);
            events.push_back(e);
        };
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'R': key(SDLK_RETURN); break;
            // repeat 1 marks a held key, which the box must not take as an answer.
            case 'r': key(SDLK_RETURN, 0, 1); break;
            case 'E': key(SDLK_ESCAPE); break;
            case 'T': key(SDLK_TAB); break;
            case 'S': key(SDLK_TAB, KMOD_LSHIFT); break;
            case '0':
            case '1':
            case '2':
                mouse(SDL_MOUSEBUTTONDOWN, static_cast<size_t>(*s - '0'));
                mouse(SDL_MOUSEBUTTONUP, static_cast<size_t>(*s - '0'));
                break;
            case 'd':
                // Pressed on button 0 and released on button 1: the box gives no answer and keeps
                // waiting.
                mouse(SDL_MOUSEBUTTONDOWN, 0);
                mouse(SDL_MOUSEBUTTONUP, 1);
                break;
            case 'C': {
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                e.window.windowID = next;
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                events.push_back(e);
                break;
            }
            case 'Q': {
                SDL_Event e{};
                e.type = SDL_QUIT;
                events.push_back(e);
                break;
            }
            default: key(static_cast<SDL_Keycode>(*s)); break; // a letter
            }
        }
        return events;
    }

    // Static, so the captureless timer callback below can call it.
    static void Push(const std::vector<SDL_Event>& events)
    {
        for (SDL_Event e : events)
            SDL_PushEvent(&e);
    }
};

TEST_F(DrawnMessageBoxTest, KeysAndClicksAnswerTheButtonPressed)
{
    const DrawnCase cases[] = {
        {"Return on OK", MB_OK | MB_ICONERROR, "R", IDOK},
        {"Escape on OK", MB_OK, "E", IDOK},
        {"Escape on Yes/No declines", MB_YESNO, "E", IDNO},
        {"Return: the first button", MB_YESNO, "R", IDYES},
        {"Return: the second button by default", MB_YESNO | MB_DEFBUTTON2, "R", IDNO},
        {"Return: the third by default", MB_YESNOCANCEL | MB_DEFBUTTON3, "R", IDCANCEL},
        {"Escape on Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, "E", IDABORT},
        {"Tab moves the focus", MB_ABORTRETRYIGNORE, "TTR", IDIGNORE},
        {"Shift+Tab wraps round", MB_RETRYCANCEL, "SR", IDCANCEL},
        {"a held Return does not answer", MB_OKCANCEL, "rE", IDCANCEL},
        {"the letter of a button", MB_YESNOCANCEL, "n", IDNO},
        {"a click", MB_OKCANCEL, "1", IDCANCEL},
        {"a click on the third", MB_ABORTRETRYIGNORE, "2", IDIGNORE},
        {"released off the button pressed", MB_YESNO, "dE", IDNO},
        {"the close box", MB_RETRYCANCEL, "C", IDCANCEL},
        {"a request to quit", MB_YESNO | MB_DEFBUTTON1, "Q", IDNO},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Push(Events(c, "Text"));
        // The GL window that is current before the box must be current again afterwards.
        SDL_Window* const glWindow = SDL_GL_GetCurrentWindow();
        const int answer = win32::RunMessageBoxWindow(nullptr, "Text", "Caption", c.type);
        // 0 means the box could not be shown; it is not an answer.
        ASSERT_NE(answer, 0) << "the box was not shown: " << SDL_GetError();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), glWindow);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Frames drawn before the answer: a long text that scrolls, an icon, the
// underlined letters (ImGui asserts on unbalanced pushes and pops).
TEST_F(DrawnMessageBoxTest, DrawsFramesUntilAnswered)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "A line of a long report that wraps round the edge of the box.\n";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    // Static, so the captureless lambda that SDL_AddTimer needs can reach it.
    static std::vector<SDL_Event> later;
    // Tab moves the focus from Abort to Retry, then Return answers Retry.
    later = Events({"later", MB_ABORTRETRYIGNORE | MB_ICONWARNING, "TR", 0}, text.c_str());
    // The timer fires once, since its callback returns 0, after 300 ms. The box must therefore
    // keep running its own loop while it waits, and an answer sooner than 250 ms would mean it did
    // not wait for these events.
    const SDL_TimerID timer = SDL_AddTimer(
        300,
        [](Uint32, void*) -> Uint32 {
            Push(later);
            return 0;
        },
        nullptr);
    ASSERT_NE(timer, 0) << SDL_GetError();
    const Uint32 start = SDL_GetTicks();
    const int answer = win32::RunMessageBoxWindow(nullptr, text.c_str(), "Caption", MB_ABORTRETRYIGNORE | MB_ICONWARNING);
    ASSERT_NE(answer, 0) << "the box was not shown: " << SDL_GetError();
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_GE(SDL_GetTicks() - start, 250u);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

} // namespace
