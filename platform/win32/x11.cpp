#include "platform/win32/x11.h"
#include "platform/win32/windowmanager.h"

#include <SDL2/SDL.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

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

} // namespace win32
