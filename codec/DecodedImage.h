#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaro {

// Pixels as the decoders deliver them: 8-bit blue, green, red, alpha, top row first, rows
// packed without padding (Width * 4 bytes each).
struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bgra;
    // True when some pixel is not fully opaque.
    bool HasAlpha = false;

    void Clear();
    // Sizes the pixel buffer; false (and the image left empty) when the size is not allowed.
    bool Allocate(std::int64_t width, std::int64_t height);
    std::uint8_t* Row(int y) { return Bgra.data() + static_cast<std::size_t>(y) * Width * 4; }
    const std::uint8_t* Row(int y) const {
        return Bgra.data() + static_cast<std::size_t>(y) * Width * 4;
    }
    // Sets HasAlpha from the pixels.
    void ScanAlpha();
};

// The most pixels a decoder will make for one picture; a header that claims more makes the
// picture unreadable. This bounds what any input file can make the program allocate.
constexpr std::uint64_t DefaultMaxPicturePixels = std::uint64_t{1} << 28;
std::uint64_t MaxPicturePixels();
// Lowers (or restores) the bound; the fuzz targets use it to keep each run small.
void SetMaxPicturePixels(std::uint64_t pixels);
// Whether a picture of this size may be decoded.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

} // namespace mosaro
