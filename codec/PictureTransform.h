#pragma once

#include "codec/DecodedImage.h"

namespace mosaro {

// The picture scaled down to fit a square of side pixels, keeping its proportions, each new
// pixel the average of the pixels it covers (colours weighted by their alpha, so transparent
// pixels lend no colour). A picture that fits already is copied as it is.
TDecodedImage ShrinkToFit(const TDecodedImage& picture, int side);

// Where the stored pixel (x, y) of a width x height picture is shown for an Exif orientation
// (1 to 8; anything else is taken as 1), in the shown picture (width and height swapped for
// 5 to 8).
struct TShownPosition {
    int X = 0;
    int Y = 0;
};
TShownPosition ShownPosition(int orientation, int x, int y, int width, int height);

// The picture as it is shown for an Exif orientation (1 to 8; anything else is taken as 1):
// turned and mirrored, width and height swapped for 5 to 8.
TDecodedImage TurnUpright(const TDecodedImage& picture, int orientation);

} // namespace mosaro
