#pragma once

#include <cstring>
#include <utility>
#include <vector>

namespace ui
{
// What something shows, described as a list of numbers every frame, and whether that changed since the
// previous frame. The lists are compared bit for bit, so that keys holding NaN compare as well as any other.
class FrameKey
{
public:
    // The key of this frame, empty, to be filled before changed().
    std::vector<float>& beginKey()
    {
        next.clear();
        return next;
    }

    // Whether this frame's key differs from the previous frame's; it becomes the previous one.
    bool changed()
    {
        const bool same = next.size() == key.size() && std::memcmp (next.data(), key.data(), key.size() * sizeof (float)) == 0;
        if (! same)
            std::swap (key, next);
        return ! same;
    }

    // Drops the previous key: the next non-empty key counts as changed.
    void forget() { key.clear(); }

private:
    std::vector<float> key, next;
};
} // namespace ui
