/*
 * Opens its own connection to the X server and puts a plain window on it that can take the
 * keyboard and tell whether it has it. A failed connection leaves both members empty, and the
 * focus methods then do nothing or answer false.
 */
#include "support/OtherXWindow.h"

#include <X11/Xlib.h>

namespace testing_support
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

OtherXWindow::OtherXWindow()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;

    const int screen = DefaultScreen (d);
    const auto w = XCreateSimpleWindow (d, RootWindow (d, screen), 1400, 900, 200, 120, 0, BlackPixel (d, screen),
                                        WhitePixel (d, screen));
    // Must precede the mapping, or the MapNotify awaited below might never be delivered.
    XSelectInput (d, w, StructureNotifyMask);
    XMapWindow (d, w);

    // Focus can only go to a window that is viewable.
    XEvent event;
    do
        XWindowEvent (d, w, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    window = w;
}

OtherXWindow::~OtherXWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

void OtherXWindow::takeKeyboardFocus()
{
    if (! isOpen())
        return;
    XSetInputFocus (asDisplay (display), window, RevertToParent, CurrentTime);
    // Returns once the server has handled the focus request.
    XSync (asDisplay (display), False);
}

bool OtherXWindow::hasKeyboardFocus() const
{
    if (! isOpen())
        return false;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (asDisplay (display), &focused, &revert);
    return focused == window;
}
} // namespace testing_support
