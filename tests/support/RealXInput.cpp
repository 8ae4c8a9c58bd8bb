/*
 * Holds one connection to the X server and sends fake pointer and key events through it. The
 * connection is kept only if the server offers XTest; otherwise the public methods return without
 * doing anything. Each of them ends in a sync, so the server has processed the requests by the
 * time the caller goes on.
 */
#include "support/RealXInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdint>

namespace testing_support
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

RealXInput::RealXInput()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }
    display = d;
}

RealXInput::~RealXInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void RealXInput::sync()
{
    XSync (asDisplay (display), False);
}

void RealXInput::move (int screenX, int screenY)
{
    if (! isOpen())
        return;
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent (asDisplay (display), -1, screenX, screenY, CurrentTime);
    sync();
}

void RealXInput::button (int button, bool down)
{
    if (! isOpen())
        return;
    XTestFakeButtonEvent (asDisplay (display), (unsigned) button, down ? True : False, CurrentTime);
    sync();
}

void RealXInput::key (const char* keysymName, bool ctrl, bool shift)
{
    if (! isOpen())
        return;
    auto* d = asDisplay (display);
    const auto code = [d] (const char* name) { return XKeysymToKeycode (d, XStringToKeysym (name)); };

    // Modifiers go down before the key and come up after it, in reverse order, so none stays held
    // for the next stroke.
    if (ctrl)
        XTestFakeKeyEvent (d, code ("Control_L"), True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, code ("Shift_L"), True, CurrentTime);
    XTestFakeKeyEvent (d, code (keysymName), True, CurrentTime);
    XTestFakeKeyEvent (d, code (keysymName), False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, code ("Shift_L"), False, CurrentTime);
    if (ctrl)
        XTestFakeKeyEvent (d, code ("Control_L"), False, CurrentTime);
    sync();
}

void RealXInput::type (const char* text)
{
    for (const char* c = text; *c != 0; ++c)
    {
        // For letters and digits the keysym name is the character itself. No Shift is sent, so "A"
        // presses the same key as "a".
        const char name[2] = { *c, 0 };
        key (name);
    }
}
} // namespace testing_support

namespace testing_support
{
void RealXInput::giveKeyboardTo (void* nativeWindow)
{
    if (! isOpen())
        return;
    XSetInputFocus (asDisplay (display), (Window) reinterpret_cast<uintptr_t> (nativeWindow), RevertToParent, CurrentTime);
    sync();
}
} // namespace testing_support
