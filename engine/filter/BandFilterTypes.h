#pragma once
// The band filter types (the band's "type" choice) and the questions asked of them, in one place for
// the filter design, the detectors and the editor alike.

// Filter type indices (the band's "type" choice).
namespace BandFilterType
{
enum : int
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    lowCut = 3,
    highCut = 4,
    notch = 5,
    bandPass = 6,
    tilt = 7
};
}

// The types that shape with a gain (Bell, the shelves and Tilt); the others ignore the band's gain.
inline bool bandTypeHasGain (int type) noexcept
{
    return type == BandFilterType::bell || type == BandFilterType::lowShelf || type == BandFilterType::highShelf
           || type == BandFilterType::tilt;
}

// The types without a gain that pick out a region: Low Cut, High Cut, Notch and Band Pass. Their node
// sits on their own response and a vertical drag changes their Q.
inline bool isCutLikeType (int type) noexcept
{
    return type >= BandFilterType::lowCut && type <= BandFilterType::bandPass;
}

// Low Cut and High Cut, the types with a slope.
inline bool isCutType (int type) noexcept
{
    return type == BandFilterType::lowCut || type == BandFilterType::highCut;
}

// Low Shelf and High Shelf.
inline bool isShelfType (int type) noexcept
{
    return type == BandFilterType::lowShelf || type == BandFilterType::highShelf;
}
