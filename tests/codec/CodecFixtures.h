#pragma once

// Fixture makers for the codec tests: BMP bytes put together by hand and PNG files of every
// colour type and depth through libpng, so every case shows the bytes it decodes. Plain JPEG,
// PNG and BMP files come from tests/support/ImageFiles.h.

#include "base/Stream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mosaro::test {

// A TStream over a byte vector.
class TVectorStream : public TStream {
public:
    std::vector<std::uint8_t> Bytes;

    void Write(const void* data, std::size_t count) override;
    std::size_t Read(void* data, std::size_t count) override;
    std::int64_t Position() const override { return FPosition; }
    void Seek(std::int64_t position) override { FPosition = position; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(Bytes.size()); }

private:
    std::int64_t FPosition = 0;
};

struct TPngFixture {
    int Width = 0;
    int Height = 0;
    int ColourType = 0; // PNG_COLOR_TYPE_*
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> Palette; // red, green, blue
    std::vector<std::uint8_t> PaletteAlpha;           // tRNS for palette images
    bool HasTransparentColour = false;                // tRNS for grey and RGB images
    std::array<std::uint16_t, 3> TransparentColour{}; // grey in [0], or red, green, blue
    // Samples per row, one value per channel per pixel, packed by the writer.
    std::vector<std::vector<std::uint16_t>> Samples;
};
std::vector<std::uint8_t> WritePng(const TPngFixture& fixture);
// Samples per pixel of a PNG colour type.
int PngChannelCount(int colourType);

// A Windows bitmap file put together field by field.
struct TBmpFixture {
    std::uint32_t HeaderSize = 40; // 12 (core), 40, 56, 108 or 124
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t BitsPerPixel = 24;
    std::uint32_t Compression = 0;
    std::uint32_t ColoursUsed = 0;
    // Red, green, blue (and alpha) masks: written after a 40-byte header, inside larger ones.
    std::vector<std::uint32_t> Masks;
    std::vector<std::array<std::uint8_t, 3>> Palette; // red, green, blue
    std::vector<std::uint8_t> Pixels;                 // exactly as stored in the file
    std::int64_t PixelOffset = -1;                    // -1: right after the palette
};
std::vector<std::uint8_t> WriteBmp(const TBmpFixture& fixture);

// Rows of bytes padded to 4, as uncompressed BMP rows are.
std::vector<std::uint8_t> PadRows(const std::vector<std::vector<std::uint8_t>>& rows);

} // namespace mosaro::test
