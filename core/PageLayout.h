#pragma once

#include "codec/Resolution.h"
#include "core/ConversionOptions.h"

#include <cstdint>

namespace mosaro {

// Where an image lands in the printable area, in whole points relative to the area's corner.
struct TFitRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TFitRect&, const TFitRect&) = default;
};

// True when the image is strictly smaller than the area in both directions.
bool FitsInside(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                std::int32_t areaHeight);

// Centres an image in the area: at its natural size when it fits inside and stretching is off,
// otherwise scaled with its proportions kept until it touches the area.
TFitRect FitImage(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                  std::int32_t areaHeight, bool stretch);

// What the page rule needs of a picture: its size in pixels and its resolution as stored, and
// how it is turned to be shown (1: as stored).
struct TPictureGeometry {
    std::int32_t PixelWidth = 0;
    std::int32_t PixelHeight = 0;
    TResolution Resolution;
    int Orientation = 1;
};

// The sides a page may have, in points: what PDF readers take (200 inches at most).
inline constexpr std::int64_t SmallestPageSide = 3;
inline constexpr std::int64_t LargestPageSide = 14400;

// A page and where its picture goes, in whole points from the page's lower-left corner, y up.
struct TPageLayout {
    std::int64_t PageWidth = 0;
    std::int64_t PageHeight = 0;
    // The printable area: the page less the margins. Width or Height is 0 or less when the
    // margins leave no room.
    std::int64_t AreaLeft = 0;
    std::int64_t AreaBottom = 0;
    std::int64_t AreaWidth = 0;
    std::int64_t AreaHeight = 0;
    // The picture as it is shown (turned upright): its lower-left corner and size.
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    // With "image" paper, the page the picture's size asked for when a side of it lay outside
    // SmallestPageSide..LargestPageSide (the page above was brought within them); 0 otherwise.
    std::int64_t AskedWidth = 0;
    std::int64_t AskedHeight = 0;

    bool Limited() const { return AskedWidth != 0; }
};

// A resolution a picture can be printed at: both directions known, from 10 to 10,000 dpi.
bool PlausibleResolution(const TResolution& resolution);

// The page rule, for the job and anything that shows or prints a page. The page: the paper,
// turned for landscape; with "image" paper the picture's size at its resolution (72 dpi
// without a plausible one) plus the margins, whatever the orientation, brought within
// SmallestPageSide..LargestPageSide: a picture too large for that is drawn smaller with its
// proportions kept, and a page too small grows around it (see Limited). The picture: with
// "image" paper it fills the printable area; at ActualSize with a plausible resolution it is
// drawn at that size where it fits within the margins; otherwise it is fitted as FitImage
// does. Pixels whose resolution differs across and down keep the proportions of their
// printed size in every case. A paper the options do not take counts as A4.
TPageLayout LayOutPage(const TConversionOptions& options, const TPictureGeometry& picture);

// A page of width x height points and its printable area (the picture's members stay 0).
TPageLayout WithMargins(const TConversionOptions& options, std::int64_t width, std::int64_t height);

// The page before any picture is known: its size and printable area (the picture's members
// stay 0). With "image" paper the page and the area have no size of their own (0).
TPageLayout LayOutEmptyPage(const TConversionOptions& options);

} // namespace mosaro
