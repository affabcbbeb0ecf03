#include "codec/BmpDecoder.h"

#include "tests/codec/CodecFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace mosaro::test {
namespace {

// Pixels written as 0xAARRGGBB, rows top first.
using TPixels = std::vector<std::vector<std::uint32_t>>;

constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Green = 0xFF00FF00;
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Clear = 0x00000000;

const std::vector<std::array<std::uint8_t, 3>> Rgb3 = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

TPixels PixelsOf(const TDecodedImage& image) {
    TPixels pixels(image.Height, std::vector<std::uint32_t>(image.Width));
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int x = 0; x < image.Width; ++x) {
            const std::uint8_t* p = row + x * 4;
            pixels[y][x] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                           std::uint32_t{p[1]} << 8 | p[0];
        }
    }
    return pixels;
}

struct TBmpCase {
    const char* Name;
    TBmpFixture Fixture;
    TPixels Expected;
};

class BmpDecodes : public testing::TestWithParam<TBmpCase> {};

TEST_P(BmpDecodes, PixelsMatchReference) {
    const TBmpCase& c = GetParam();
    const std::vector<std::uint8_t> file = WriteBmp(c.Fixture);
    TDecodedImage image;
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), image));
    EXPECT_EQ(PixelsOf(image), c.Expected);
    bool anyClear = false;
    for (const auto& row : c.Expected) {
        for (const std::uint32_t pixel : row) {
            anyClear = anyClear || pixel >> 24 != 0xFF;
        }
    }
    EXPECT_EQ(image.HasAlpha, anyClear);

    // Row by row, where the bitmap gives rows (not when its alpha needs the whole picture):
    // the same pixels, transparent ones only where it says it may have them.
    TVectorStream stream;
    stream.Bytes = file;
    const std::unique_ptr<TRowSource> rows = OpenBmpRows(stream);
    if (rows == nullptr) {
        return;
    }
    ASSERT_EQ(rows->Width(), image.Width);
    ASSERT_EQ(rows->Height(), image.Height);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = rows->NextRow();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(std::equal(row, row + std::size_t{4} * image.Width, image.Row(y)))
            << "row " << y;
    }
    EXPECT_EQ(rows->NextRow(), nullptr);
    EXPECT_TRUE(rows->MayHaveAlpha() || !anyClear);
}

TBmpFixture Fixture(std::uint32_t headerSize, int width, int height, int bits) {
    TBmpFixture f;
    f.HeaderSize = headerSize;
    f.Width = width;
    f.Height = height;
    f.BitsPerPixel = static_cast<std::uint16_t>(bits);
    return f;
}

TBmpFixture With(TBmpFixture f, std::uint32_t compression,
                 std::vector<std::array<std::uint8_t, 3>> palette, std::vector<std::uint8_t> pixels,
                 std::vector<std::uint32_t> masks = {}, std::uint32_t coloursUsed = 0) {
    f.Compression = compression;
    f.Palette = std::move(palette);
    f.Pixels = std::move(pixels);
    f.Masks = std::move(masks);
    f.ColoursUsed = coloursUsed;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BmpDecodes,
    testing::Values(
        // Bits packed from the top bit, rows bottom-up and padded to 4 bytes.
        TBmpCase{"OneBitBottomUp",
                 With(Fixture(40, 9, 2, 1), 0, {{255, 0, 0}, {0, 0, 255}},
                      PadRows({{0x61, 0x80}, {0xAA, 0x80}})),
                 {{Blue, Red, Blue, Red, Blue, Red, Blue, Red, Blue},
                  {Red, Blue, Blue, Red, Red, Red, Red, Blue, Blue}}},
        // Only two palette entries lie before the pixels; index 5 points past them.
        TBmpCase{"FourBitShortPalette",
                 With(Fixture(40, 3, 1, 4), 0, {{255, 0, 0}, {0, 255, 0}}, PadRows({{0x01, 0x50}})),
                 {{Red, Green, Black}}},
        TBmpCase{"EightBitTopDown",
                 With(Fixture(40, 2, -2, 8), 0, Rgb3, PadRows({{0, 1}, {2, 0}})),
                 {{Red, Green}, {Blue, Red}}},
        TBmpCase{"CoreHeaderEightBit",
                 With(Fixture(12, 2, 1, 8), 0, Rgb3, PadRows({{2, 1}})),
                 {{Blue, Green}}},
        TBmpCase{
            "TwentyFourBitRowPadding",
            With(Fixture(40, 3, 2, 24), 0, {},
                 PadRows({{0, 0, 0, 255, 255, 255, 1, 2, 3}, {0, 0, 255, 0, 255, 0, 255, 0, 0}})),
            {{Red, Green, Blue}, {Black, White, 0xFF030201}}},
        TBmpCase{"SixteenBit555",
                 With(Fixture(40, 2, 1, 16), 0, {}, PadRows({{0x00, 0x7C, 0x1F, 0x00}})),
                 {{Red, Blue}}},
        TBmpCase{"SixteenBit565BitFields",
                 With(Fixture(40, 2, 1, 16), 3, {}, PadRows({{0xE0, 0x07, 0x10, 0x84}}),
                      {0xF800, 0x07E0, 0x001F}),
                 {{Green, 0xFF848284}}},
        // Without a declared alpha mask the fourth byte is padding, whatever it holds.
        TBmpCase{"ThirtyTwoBitIgnoresFourthByte",
                 With(Fixture(40, 2, 1, 32), 0, {}, {0, 0, 255, 0, 255, 0, 0, 77}),
                 {{Red, Blue}}},
        TBmpCase{"ThirtyTwoBitV5AlphaMask",
                 With(Fixture(124, 2, 1, 32), 3, {}, {0, 0, 255, 0x80, 255, 0, 0, 0xFF},
                      {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                 {{0x80FF0000, Blue}}},
        TBmpCase{"ThirtyTwoBitV4AlphaAllZeroIsOpaque",
                 With(Fixture(108, 2, 1, 32), 3, {}, {0, 0, 255, 0, 255, 0, 0, 0},
                      {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                 {{Red, Blue}}},
        // Bottom row: run of three 1s, end of line. Middle: absolute 2 0 1 (padded), a run of
        // one 2, end of line. Top: a move two to the right, a run of two 0s, end of bitmap.
        TBmpCase{
            "Rle8RunsAbsoluteAndDelta",
            With(Fixture(40, 4, 3, 8), 1, Rgb3,
                 {3, 1, 0, 0, 0, 3, 2, 0, 1, 0, 1, 2, 0, 0, 0, 2, 2, 0, 2, 0, 0, 1}),
            {{Clear, Clear, Red, Red}, {Blue, Red, Green, Blue}, {Green, Green, Green, Clear}}},
        TBmpCase{"Rle4RunAndAbsolute",
                 With(Fixture(40, 8, 1, 4), 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                      {5, 0x12, 0, 3, 0x12, 0x30, 0, 1}),
                 {{Red, Green, Red, Green, Red, Red, Green, Blue}}},
        // Runs past the row's end are clipped instead of spilling into the next row.
        TBmpCase{"Rle8OverlongRunClipped",
                 With(Fixture(40, 2, 2, 8), 1, Rgb3, {9, 1, 0, 0, 9, 2, 0, 1}),
                 {{Blue, Blue}, {Green, Green}}}),
    [](const testing::TestParamInfo<TBmpCase>& info) { return std::string(info.param.Name); });

struct TBadBmpCase {
    const char* Name;
    std::vector<std::uint8_t> File;
};

class BmpRejects : public testing::TestWithParam<TBadBmpCase> {};

TEST_P(BmpRejects, GivesEmptyImage) {
    const auto& file = GetParam().File;
    TDecodedImage image;
    EXPECT_FALSE(DecodeBmp(file.data(), file.size(), image));
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 0);
    EXPECT_TRUE(image.Bgra.empty());
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

const TBmpFixture Valid24 =
    With(Fixture(40, 3, 2, 24), 0, {},
         PadRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}));

std::vector<std::uint8_t> WithPixelOffset(std::vector<std::uint8_t> bytes, std::uint32_t offset) {
    for (int i = 0; i < 4; ++i) {
        bytes[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Corrupt, BmpRejects,
    testing::Values(
        // The last row may lack its padding, not its pixels.
        TBadBmpCase{"TruncatedPixels", Cut(WriteBmp(Valid24), 4)},
        TBadBmpCase{"TruncatedHeader", Cut(WriteBmp(Valid24), WriteBmp(Valid24).size() - 30)},
        TBadBmpCase{"SignatureOnly", {'B', 'M'}},
        TBadBmpCase{"ZeroWidth", WriteBmp(With(Fixture(40, 0, 2, 24), 0, {}, {}))},
        TBadBmpCase{"ZeroHeight", WriteBmp(With(Fixture(40, 3, 0, 24), 0, {}, {}))},
        // 20000 x 20000 is beyond 2^28 pixels: refused from the header, nothing allocated.
        TBadBmpCase{"TooManyPixels", WriteBmp(With(Fixture(40, 20000, 20000, 24), 0, {}, {}))},
        TBadBmpCase{"TooManyPixelsRle",
                    WriteBmp(With(Fixture(40, 20000, 20000, 8), 1, Rgb3, {0, 1}))},
        TBadBmpCase{"UnsupportedDepth", WriteBmp(With(Fixture(40, 1, 1, 7), 0, {}, {0, 0, 0, 0}))},
        TBadBmpCase{"UnknownHeaderSize",
                    WriteBmp(With(Fixture(20, 1, 1, 24), 0, {}, {0, 0, 0, 0}))},
        TBadBmpCase{"EmbeddedJpegCompression",
                    WriteBmp(With(Fixture(40, 1, 1, 24), 4, {}, {0, 0, 0, 0}))},
        TBadBmpCase{
            "BitFieldsOnTwentyFourBits",
            WriteBmp(With(Fixture(40, 1, 1, 24), 3, {}, {0, 0, 0, 0}, {0xFF0000, 0xFF00, 0xFF}))},
        TBadBmpCase{"RleTopDown", WriteBmp(With(Fixture(40, 2, -2, 8), 1, Rgb3, {2, 1, 0, 1}))},
        TBadBmpCase{"RleEndsEarly", WriteBmp(With(Fixture(40, 2, 3, 8), 1, Rgb3, {2, 1, 0, 0}))},
        TBadBmpCase{"RleAbsoluteRunCut",
                    WriteBmp(With(Fixture(40, 8, 1, 8), 1, Rgb3, {0, 8, 1, 2}))},
        TBadBmpCase{"PixelOffsetPastEnd", WithPixelOffset(WriteBmp(Valid24), 100000)}),
    [](const testing::TestParamInfo<TBadBmpCase>& info) { return std::string(info.param.Name); });

// A few bytes may claim a picture of a gigabyte: run-length data cut short is refused before
// any pixel buffer is sized, whether it ends at once or after codes that move far.
TEST(BmpDecoder, CutRunLengthAllocatesNothing) {
    std::vector<std::uint8_t> deltas;
    for (int i = 0; i < 60; ++i) {
        deltas.insert(deltas.end(), {0, 2, 255, 255});
    }
    const struct {
        const char* Name;
        std::uint32_t Compression;
        int Bits;
        std::vector<std::uint8_t> Pixels;
    } cases[] = {
        {"Rle8EndsAtOnce", 1, 8, {0, 0}},
        {"Rle8OneRun", 1, 8, {255, 1}},
        {"Rle8Deltas", 1, 8, deltas},
        {"Rle4EndsAtOnce", 2, 4, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto file =
            WriteBmp(With(Fixture(40, 16384, 16384, c.Bits), c.Compression, Rgb3, c.Pixels));
        const std::uint64_t before = PixelBytesAllocatedOnThisThread();
        TDecodedImage image;
        EXPECT_FALSE(DecodeBmp(file.data(), file.size(), image)) << c.Name;
        EXPECT_EQ(PixelBytesAllocatedOnThisThread(), before) << c.Name;
    }
}

// The pixel bound is a limit on width times height, not on either side alone.
TEST(BmpDecoder, PixelBoundIsInclusive) {
    SetMaxPicturePixels(100);
    const auto fits =
        WriteBmp(With(Fixture(40, 10, 10, 24), 0, {}, std::vector<std::uint8_t>(320, 0)));
    const auto over =
        WriteBmp(With(Fixture(40, 10, 11, 24), 0, {}, std::vector<std::uint8_t>(352, 0)));
    TDecodedImage image;
    const bool fitsDecoded = DecodeBmp(fits.data(), fits.size(), image);
    const bool overDecoded = DecodeBmp(over.data(), over.size(), image);
    SetMaxPicturePixels(DefaultMaxPicturePixels);
    EXPECT_TRUE(fitsDecoded);
    EXPECT_FALSE(overDecoded);
}

} // namespace
} // namespace mosaro::test
