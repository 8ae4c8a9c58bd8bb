#pragma once

namespace testing_support
{
// Mouse clicks and key strokes sent through the X server's test extension (XTest): they reach whichever
// window the server gives them to, exactly as a user's would, keyboard focus and all. Xlib stays inside the
// source file (its macros clash with JUCE's names).
class RealXInput
{
public:
    RealXInput();
    ~RealXInput();

    bool isOpen() const noexcept { return display != nullptr; }

    // The mouse to a point of the screen, and a button (1 left, 3 right) down or up where it is.
    void move (int screenX, int screenY);
    void button (int button, bool down);

    // A key stroke: keysym names as X spells them ("5", "z", "Return", "Escape"), with Ctrl and Shift held.
    void key (const char* keysymName, bool ctrl = false, bool shift = false);
    void type (const char* text); // letters and digits, one stroke each

    // What a window manager does on a click into a window it manages, or when a window goes away: it gives
    // the keyboard to a top-level window (of the host, say).
    void giveKeyboardTo (void* nativeWindow);

private:
    void sync();

    void* display = nullptr;

    RealXInput (const RealXInput&) = delete;
    RealXInput& operator= (const RealXInput&) = delete;
};
} // namespace testing_support
