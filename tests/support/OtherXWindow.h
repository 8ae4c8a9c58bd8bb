#pragma once

namespace testing_support
{
// A small window of another X client on the test display: another application, as far as the display
// and the editor can tell. Xlib stays inside its source file (its macros clash with JUCE's names).
class OtherXWindow
{
public:
    OtherXWindow();
    ~OtherXWindow();

    bool isOpen() const noexcept { return window != 0; }

    // The user clicks into it: the display gives it the keyboard.
    void takeKeyboardFocus();
    bool hasKeyboardFocus() const;

private:
    void* display = nullptr;
    unsigned long window = 0;

    OtherXWindow (const OtherXWindow&) = delete;
    OtherXWindow& operator= (const OtherXWindow&) = delete;
};
} // namespace testing_support
