#pragma once

#include <cstdint>
#include <vector>

namespace mosaro::test {

enum class TJpegColour { Grey, Rgb, Cmyk, Ycck };

struct TJpegFixtureOptions {
    int Width = 16;
    int Height = 16;
    TJpegColour Colour = TJpegColour::Rgb;
    // CMYK and YCCK only: write Adobe's APP14 marker and, as Adobe's applications do, store
    // the ink values inverted.
    bool AdobeMarker = true;
    bool Progressive = false;
    bool Arithmetic = false;
    int RestartRows = 0;
    int Quality = 92;
};

// Components per pixel of the colour model: 1, 3 or 4.
int ComponentCount(TJpegColour colour);

// Encodes pixels (top row first, ComponentCount bytes each; for CMYK and YCCK ink amounts,
// 0 meaning no ink) as a JPEG file with libjpeg.
std::vector<std::uint8_t> EncodeJpeg(const TJpegFixtureOptions& options,
                                     const std::vector<std::uint8_t>& pixels);

// A smooth picture that survives JPEG compression with small errors: every component
// ramps in its own direction.
std::vector<std::uint8_t> GradientPixels(int width, int height, int components);

// A JPEG of the gradient, for tests that only need some valid file.
std::vector<std::uint8_t> GradientJpeg(const TJpegFixtureOptions& options);

} // namespace mosaro::test
