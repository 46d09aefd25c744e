#include "platform/win32/x11.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window `window`'s _NET_SUPPORTING_WM_CHECK names, or None (also when
// `window` is gone: a window manager that ended may leave the root's behind).
Window SupportingWmCheck(Display* display, Atom check, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<const Window*>(data); // format 32 comes as longs
    if (data)
        XFree(data);
    return named;
}

// What a ping from the window manager is: WM_PROTOCOLS with _NET_WM_PING
// first, to one of the program's windows (an answer goes to the root).
struct PingMessage {
    Window root;
    Atom protocols;
    Atom ping;
};

Bool IsPing(Display*, XEvent* event, XPointer arg)
{
    const auto* ping = reinterpret_cast<const PingMessage*>(arg);
    if (event->type != ClientMessage)
        return False;
    const XClientMessageEvent& message = event->xclient;
    const bool isPing = message.message_type == ping->protocols && message.format == 32 &&
                        static_cast<Atom>(message.data.l[0]) == ping->ping && message.window != ping->root;
    return isPing ? True : False;
}

} // namespace

namespace win32 {

bool X11WithoutWindowManager()
{
    // SDL's connection first: were ours the server's last client, a bare
    // server would start over when it leaves and drop SDL's next connection.
    if (!EnsureVideo())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool withoutWm = true;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        // A stale window answers BadWindow, which must not end the program.
        XSync(display, False);
        XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
        const Window named = SupportingWmCheck(display, check, DefaultRootWindow(display));
        if (named != None && SupportingWmCheck(display, check, named) == named)
            withoutWm = false;
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return withoutWm;
}

void X11MarkModalDialog(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog),
                    1);

    // The states SDL set (on top, say) stay.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    std::vector<Atom> states;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xwindow, state, 0, 64, False, XA_ATOM, &actualType, &format, &count, &left, &data) ==
            Success &&
        actualType == XA_ATOM && format == 32 && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data); // format 32 comes as longs
        states.assign(atoms, atoms + count);
    }
    if (data)
        XFree(data);
    if (std::find(states.begin(), states.end(), modal) == states.end())
        states.push_back(modal);
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    XFlush(display);
}

std::function<void()> X11PingAnswer(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    // SDL's connection is shared with the caller's thread: SDL starts Xlib's
    // locking (XInitThreads) before it connects.
    Display* display = info.info.x11.display;
    const PingMessage ping{DefaultRootWindow(display), XInternAtom(display, "WM_PROTOCOLS", False),
                           XInternAtom(display, "_NET_WM_PING", False)};
    return [display, ping] {
        PingMessage wanted = ping;
        // As the EWMH asks: the same message back, to the root.
        XEvent event;
        bool answered = false;
        while (XCheckIfEvent(display, &event, IsPing, reinterpret_cast<XPointer>(&wanted))) {
            event.xclient.window = wanted.root;
            XSendEvent(display, wanted.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
            answered = true;
        }
        if (answered)
            XFlush(display);
    };
}

} // namespace win32
