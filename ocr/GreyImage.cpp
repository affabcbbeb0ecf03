/*
 * Turns a decoded BGRA picture into the upright eight-bit grey image that text recognition reads.
 * Each pixel's colour is weighted to grey, blended over white by its alpha, and written where
 * ShownPosition places it for the orientation.
 */
#include "ocr/GreyImage.h"

#include "codec/PictureTransform.h"

#include <cmath>

namespace mosaro {

namespace {

std::uint8_t GreyOf(const std::uint8_t* bgra) {
    // Rec. 601 weights in fixed point; alpha blends toward white.
    const unsigned grey = (bgra[0] * 29U + bgra[1] * 150U + bgra[2] * 77U + 128U) >> 8;
    const unsigned alpha = bgra[3];
    // Alpha 0 gives 255 and alpha 255 keeps the grey; grey 100 at alpha 128 gives (12800 + 32385 +
    // 127) / 255 = 177.
    return static_cast<std::uint8_t>((grey * alpha + 255U * (255U - alpha) + 127U) / 255U);
}

} // namespace

TGreyImage UprightGrey(const TDecodedImage& picture, int orientation) {
    TGreyImage grey;
    const int w = picture.Width;
    const int h = picture.Height;
    const bool turned = orientation >= 5 && orientation <= 8;
    grey.Width = turned ? h : w;
    grey.Height = turned ? w : h;
    grey.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // When turned, the stored x axis becomes the shown vertical axis, so its resolution is the one
    // reported.
    const double resolution = turned ? picture.Resolution.X : picture.Resolution.Y;
    grey.Resolution = picture.Resolution.Known() ? static_cast<int>(std::lround(resolution)) : 0;
    // Each stored pixel (x, y) goes to where a viewer shows it.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = 0; x < w; ++x) {
            const TShownPosition shown = ShownPosition(orientation, x, y, w, h);
            grey.Pixels[static_cast<std::size_t>(shown.Y) * static_cast<std::size_t>(grey.Width) +
                        static_cast<std::size_t>(shown.X)] =
                GreyOf(row + static_cast<std::size_t>(x) * 4);
        }
    }
    return grey;
}

} // namespace mosaro
