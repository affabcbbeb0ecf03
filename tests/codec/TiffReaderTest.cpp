#include "codec/TiffReader.h"

#include "base/FileSource.h"
#include "tests/support/ImageFiles.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace mosaro::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

void PutLittle(TBytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A TIFF page in old-style JPEG (compression 6) as such files were written: the whole JPEG
// file of the page (colour, sampled 2 x 2) stored in the TIFF, found through the
// JPEGInterchangeFormat tags, its one strip being that same data.
TBytes OldStyleJpegTiff(const TBytes& jpeg, int width, int height) {
    constexpr std::uint32_t JpegAt = 8;
    const auto ifdAt = static_cast<std::uint32_t>(JpegAt + jpeg.size() + jpeg.size() % 2);
    constexpr std::uint32_t Entries = 14;
    const std::uint32_t bitsAt = ifdAt + 2 + Entries * 12 + 4;
    const auto jpegBytes = static_cast<std::uint32_t>(jpeg.size());
    const std::vector<std::array<std::uint32_t, 4>> entries = {
        {256, 4, 1, static_cast<std::uint32_t>(width)},
        {257, 4, 1, static_cast<std::uint32_t>(height)},
        {258, 3, 3, bitsAt},
        {259, 3, 1, 6}, // old-style JPEG
        {262, 3, 1, 6}, // YCbCr
        {273, 4, 1, JpegAt},
        {277, 3, 1, 3},
        {278, 4, 1, static_cast<std::uint32_t>(height)},
        {279, 4, 1, jpegBytes},
        {284, 3, 1, 1},
        {513, 4, 1, JpegAt}, // JPEGInterchangeFormat
        {514, 4, 1, jpegBytes},
        {530, 3, 2, 2 | 2 << 16}, // YCbCrSubsampling 2, 2
        {531, 3, 1, 1},
    };
    TBytes tiff = {'I', 'I', 42, 0};
    PutLittle(tiff, ifdAt, 4);
    tiff.insert(tiff.end(), jpeg.begin(), jpeg.end());
    tiff.resize(ifdAt);
    PutLittle(tiff, Entries, 2);
    for (const auto& [tag, type, count, value] : entries) {
        PutLittle(tiff, tag, 2);
        PutLittle(tiff, type, 2);
        PutLittle(tiff, count, 4);
        PutLittle(tiff, value, 4);
    }
    PutLittle(tiff, 0, 4);
    for (int sample = 0; sample < 3; ++sample) {
        PutLittle(tiff, 8, 2);
    }
    return tiff;
}

// Old-style JPEG pages are decoded as libtiff reads them; their data cut short is still
// damage.
TEST(TiffReader, DecodesOldStyleJpegPages) {
    constexpr int Width = 64;
    constexpr int Height = 48;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const TRgb colour = x < Width / 2 ? Red : Blue;
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
    }
    TJpegFixtureOptions options;
    options.Width = Width;
    options.Height = Height;
    const TBytes jpeg = EncodeJpeg(options, rgb);
    const TBytes whole = OldStyleJpegTiff(jpeg, Width, Height);
    {
        TMemoryReader source(whole.data(), whole.size());
        TTiffReader tiff(source);
        ASSERT_TRUE(tiff.Open());
        TDecodedImage image;
        ASSERT_TRUE(tiff.Decode(image));
        ASSERT_EQ(image.Width, Width);
        ASSERT_EQ(image.Height, Height);
        // Blue, green, red in memory: red at the left, blue at the right.
        const std::uint8_t* left = image.Row(20) + 4 * 4;
        const std::uint8_t* right = image.Row(20) + 60 * 4;
        EXPECT_GT(left[2], 200);
        EXPECT_LT(left[0], 60);
        EXPECT_GT(right[0], 200);
        EXPECT_LT(right[2], 60);
    }
    {
        const TBytes cut =
            OldStyleJpegTiff(TBytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), Width, Height);
        TMemoryReader source(cut.data(), cut.size());
        TTiffReader tiff(source);
        TDecodedImage image;
        EXPECT_FALSE(tiff.Open() && tiff.Decode(image));
    }
}

// A grey page of width x height in one Deflate strip, all black, packed as tightly as zlib
// can; or, with storedBytes, the same tags over that many bytes of it.
TBytes DeflateTiff(int width, int height, std::size_t storedBytes = 0) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height, 0);
    uLongf packedSize = compressBound(rows.size());
    TBytes packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), rows.size(), 9);
    packed.resize(storedBytes != 0 ? std::min<std::size_t>(storedBytes, packedSize) : packedSize);
    const auto ifdAt = static_cast<std::uint32_t>(8 + packed.size() + packed.size() % 2);
    const std::vector<std::array<std::uint32_t, 4>> entries = {
        {256, 4, 1, static_cast<std::uint32_t>(width)},
        {257, 4, 1, static_cast<std::uint32_t>(height)},
        {258, 3, 1, 8},
        {259, 3, 1, 8}, // Deflate
        {262, 3, 1, 1},
        {273, 4, 1, 8},
        {277, 3, 1, 1},
        {278, 4, 1, static_cast<std::uint32_t>(height)},
        {279, 4, 1, static_cast<std::uint32_t>(packed.size())},
    };
    TBytes tiff = {'I', 'I', 42, 0};
    PutLittle(tiff, ifdAt, 4);
    tiff.insert(tiff.end(), packed.begin(), packed.end());
    tiff.resize(ifdAt);
    PutLittle(tiff, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& [tag, type, count, value] : entries) {
        PutLittle(tiff, tag, 2);
        PutLittle(tiff, type, 2);
        PutLittle(tiff, count, 4);
        PutLittle(tiff, value, 4);
    }
    PutLittle(tiff, 0, 4);
    return tiff;
}

// A page whose compressed data is too short to make its rows at the most its compression can
// pack is refused before its pixels are allocated; a page packed as tightly as zlib can still
// decodes.
TEST(TiffReader, RefusesAPageItsStoredDataCannotFill) {
    const TBytes tight = DeflateTiff(1024, 1024);
    {
        TMemoryReader source(tight.data(), tight.size());
        TTiffReader tiff(source);
        ASSERT_TRUE(tiff.Open());
        TDecodedImage image;
        EXPECT_TRUE(tiff.Decode(image));
    }
    const TBytes claiming = DeflateTiff(4096, 4096, 200);
    TMemoryReader source(claiming.data(), claiming.size());
    TTiffReader tiff(source);
    ASSERT_TRUE(tiff.Open());
    const std::uint64_t before = PixelBytesAllocatedOnThisThread();
    TDecodedImage image;
    EXPECT_EQ(tiff.OpenRows(), nullptr);
    EXPECT_FALSE(tiff.Decode(image));
    EXPECT_EQ(PixelBytesAllocatedOnThisThread(), before);
}

} // namespace
} // namespace mosaro::test
