#pragma once

#include "codec/DecodedImage.h"

#include <cstdint>
#include <vector>

namespace mosaro {

// Eight-bit grey pixels, top row first, rows packed; what recognition reads.
struct TGreyImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    // Pixels per inch; 0 when the picture does not say.
    int Resolution = 0;
};

// The picture in grey, shown over white where it is transparent, and turned or mirrored as
// Exif orientation 1..8 says so that it stands as a viewer shows it (any other value: as
// stored). Width and height are swapped for 5..8.
TGreyImage UprightGrey(const TDecodedImage& picture, int orientation);

} // namespace mosaro
