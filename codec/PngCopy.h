#pragma once

#include "base/Stream.h"

#include <cstdint>
#include <vector>

namespace mosaro {

// What a PNG file whose compressed pixel data can be copied as it is holds besides that data.
struct TPngCopyInfo {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // 1, 2, 4 or 8 bits per sample.
    std::int32_t BitsPerComponent = 8;
    // Samples per pixel: 1 (grey or palette index) or 3 (red, green, blue).
    std::int32_t Colours = 1;
    // A palette picture's entries, red, green and blue each. Entries the file does not define
    // but its pixels use are black, as a decoder shows them.
    std::vector<std::uint8_t> Palette;
    // A picture of one bit per pixel (grey, or a palette of two entries at most): its rows
    // with the PNG filters undone, (Width + 7) / 8 bytes each, so that another coding can be
    // tried without decoding the file again. Empty for every other picture.
    std::vector<std::uint8_t> OneBitRows;
    // Dots per inch from the physical pixel size; 0 when the file gives none in metres.
    double ResolutionX = 0;
    double ResolutionY = 0;
};

enum class TPngCopyCheck {
    // The joined IDAT data is whole and may be copied.
    Copyable,
    // A readable form that the copy does not serve (interlace, alpha, transparency, 16 bits,
    // a gamma that a decoder corrects, unusual chunks): decode it instead.
    Decode,
    // Damaged or cut short: an unreadable picture.
    Damaged,
};

// Reads a PNG file from the stream's position and decides whether its pixel data can go into
// a document unchanged: a non-interlaced grey (1, 2, 4 or 8 bits), RGB (8 bits) or palette
// (1 to 8 bits) picture without transparency, whose file gamma, if any, needs no correction.
// Such a file is then checked whole: the CRC of every chunk, a zlib stream that ends exactly
// where the IDAT data ends and inflates to exactly the rows the header announces (nothing
// more), each row starting with a filter type from 0 to 4. The inflated rows are thrown away.
// The header is held to the pixel bound before anything is sized from it. The joined IDAT
// data is written to idat as it is read, a piece at a time and no more than the rows could
// need; it and info are only meaningful for Copyable.
TPngCopyCheck CheckPngCopy(TStream& source, TStream& idat, TPngCopyInfo& info);

} // namespace mosaro
