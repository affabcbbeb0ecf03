#pragma once

#include "codec/Resolution.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mosaro {

class TFileSource;

// A calendar date and time as a camera writes it (its own clock, no time zone).
struct TExifDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    friend bool operator==(const TExifDateTime&, const TExifDateTime&) = default;
};

// What the Exif data of a photo says about showing and sorting it.
struct TExifInfo {
    // 1..8 as the Orientation tag defines them; 1 (stored upright) when there is no tag or
    // its value is unusable.
    int Orientation = 1;
    // DateTimeOriginal, when present and a real date.
    std::optional<TExifDateTime> DateTaken;
    // XResolution and YResolution in their ResolutionUnit (inch when absent); unknown when
    // either is missing or 0, or the unit is none.
    TResolution Resolution;
};

// Reads a TIFF-structured Exif block ("II*\0" or "MM\0*" first). Never reads outside the
// block: anything truncated, invalid or hostile leaves the defaults.
TExifInfo ParseExifBlock(const std::uint8_t* data, std::size_t size);

// Reads the data of a JPEG APP1 segment ("Exif", a zero byte and a pad byte before the TIFF
// block); none when the segment holds other data.
std::optional<TExifInfo> ParseExifSegment(const std::uint8_t* data, std::size_t size);

// Finds the Exif data of a JPEG file (the first APP1 "Exif" segment before the scan) or of a
// PNG file (an eXIf chunk before the image data) and reads it. Anything else, including a file
// cut short, gives the defaults.
TExifInfo ReadExifInfo(const std::uint8_t* data, std::size_t size);

// The same for a file, reading no more of it than the Exif data can occupy. A file that
// cannot be read gives the defaults.
TExifInfo ReadExifInfoFromFile(const std::string& path);
// The same for a file already open, read from its start; its read position is left as it is.
TExifInfo ReadExifInfo(TFileSource& file);

// True for the orientations whose displayed width is the stored height (5..8).
inline bool SwapsWidthAndHeight(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace mosaro
