#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace ui
{
// A text made from one value and kept until the value changes, so that a paint showing the same value again
// builds no string. Values are compared bit for bit (a NaN matches itself).
class CachedText
{
public:
    template <typename Make>
    const juce::String& get (float value, Make&& make)
    {
        if (! valid || std::memcmp (&value, &last, sizeof (float)) != 0)
        {
            text = make (value);
            last = value;
            valid = true;
        }
        return text;
    }

private:
    juce::String text;
    float last = 0.0f;
    bool valid = false;
};
} // namespace ui
