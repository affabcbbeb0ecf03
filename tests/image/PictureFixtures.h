#pragma once

#include <cstdint>
#include <vector>

namespace mosaro::test {

// Encodes red, green, blue, alpha pixels (top row first) as a PNG file with libpng.
std::vector<std::uint8_t> EncodePngRgba(int width, int height,
                                        const std::vector<std::uint8_t>& rgba);

// The same for red, green, blue pixels without alpha.
std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb);

// A bottom-up 24-bit BI_RGB Windows bitmap file of red, green, blue pixels (top row first).
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb);

// What a picture with alpha looks like drawn over white, rounded to the nearest value.
std::vector<std::uint8_t> OverWhite(const std::vector<std::uint8_t>& rgba);

} // namespace mosaro::test
