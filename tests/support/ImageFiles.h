#pragma once

// Pictures made on the spot for the tests and benchmarks: pixel patterns, and JPEG, PNG and
// 24-bit BMP files of them written with libjpeg, libpng and by hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mosaro::test {

struct TRgb {
    std::uint8_t Red, Green, Blue;
};

// Colours far from each other and from white, so that a rendered page shows which it holds.
inline constexpr TRgb Red{220, 30, 30};
inline constexpr TRgb Green{30, 200, 60};
inline constexpr TRgb Blue{40, 60, 210};

// Red, green, blue pixels (top row first) of one colour.
std::vector<std::uint8_t> SolidPixels(int width, int height, TRgb colour);

// A smooth picture that survives JPEG compression with small errors: every component
// ramps in its own direction.
std::vector<std::uint8_t> GradientPixels(int width, int height, int components);

// Red, green, blue pixels (top row first) that compress roughly as a photo does: broad colour
// areas, medium detail and sensor-like grain, the same for the same seed.
std::vector<std::uint8_t> PhotoLikePixels(int width, int height, std::uint64_t seed);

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
    int RestartInterval = 0; // in MCUs; RestartRows wins when both are set
    int Quality = 92;
    // An APP1 segment of this many 0xFF bytes after the frame's own markers.
    std::size_t AppSegmentBytes = 0;
};

// Components per pixel of the colour model: 1, 3 or 4.
int ComponentCount(TJpegColour colour);

// Encodes pixels (top row first, ComponentCount bytes each; for CMYK and YCCK ink amounts,
// 0 meaning no ink) as a JPEG file with libjpeg.
std::vector<std::uint8_t> EncodeJpeg(const TJpegFixtureOptions& options,
                                     const std::vector<std::uint8_t>& pixels);

// A JPEG of the gradient, for tests that only need some valid file.
std::vector<std::uint8_t> GradientJpeg(const TJpegFixtureOptions& options);

// Encodes red, green, blue, alpha pixels (top row first) as a PNG file with libpng.
std::vector<std::uint8_t> EncodePngRgba(int width, int height,
                                        const std::vector<std::uint8_t>& rgba);

// The same for red, green, blue pixels without alpha.
std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb);

// A bottom-up 24-bit BI_RGB Windows bitmap file of red, green, blue pixels (top row first).
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb);

// What a picture with alpha looks like drawn over white, rounded to the nearest value.
std::vector<std::uint8_t> OverWhite(const std::vector<std::uint8_t>& rgba);

// Files of one colour: a JPEG (grey takes the red value), a PNG with an optional transparent
// left half, and a 24-bit BMP.
void WriteSolidJpeg(const std::string& path, int width, int height, TRgb colour, int quality = 90,
                    bool grey = false);
void WriteSolidPng(const std::string& path, int width, int height, TRgb colour,
                   bool transparentLeftHalf = false);
void WriteSolidBmp(const std::string& path, int width, int height, TRgb colour);
// A TIFF of that many uncompressed 8-bit grey pages, page n filled with grey value 40 * n.
void WriteGreyTiffPages(const std::string& path, int pages, int width, int height);
// A grey TIFF file of one page per size given (width, height), in order.
void WriteGreyTiffPageSizes(const std::string& path, const std::vector<std::pair<int, int>>& sizes);

} // namespace mosaro::test
