#pragma once

// Choice indices of the band parameters the engine branches on (the filter types live with the filter
// design in BandFilterTypes.h).

namespace BandKind
{
enum : int { eq = 0, harmonics = 1, transient = 2, saturation = 3, width = 4, delay = 5, reverb = 6 };
}

namespace BandPlace
{
enum : int { stereo = 0, mid = 1, side = 2, left = 3, right = 4 };
}

namespace BandTarget
{
enum : int { all = 0, attack = 1, sustain = 2 };
}

namespace TransientMode
{
enum : int { shape = 0, punch = 1 };
}
