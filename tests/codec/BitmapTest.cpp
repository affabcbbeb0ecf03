#include "codec/Bitmap.h"

#include "base/MosaroError.h"

#include <gtest/gtest.h>

namespace mosaro::test {
namespace {

std::array<std::uint8_t, 4> PixelAt(const TBitmap& bitmap, int x, int y) {
    std::array<std::uint8_t, 4> bgra{};
    bitmap.ReadSpan(y, x, 1, bgra.data());
    return bgra;
}

constexpr std::array<std::uint8_t, 4> WhitePixel = {255, 255, 255, 255};

TEST(Bitmap, NewBitmapsAreWhiteWithPaddedRowsAndDefaultPalettes) {
    struct TCase {
        int Bits;
        int Width;
        std::size_t RowSize;
        int PaletteSize;
    };
    for (const TCase c : {TCase{1, 33, 8, 2}, TCase{4, 9, 8, 16}, TCase{8, 5, 8, 256},
                          TCase{24, 5, 16, 0}, TCase{32, 3, 12, 0}}) {
        SCOPED_TRACE(c.Bits);
        const TBitmap bitmap(c.Width, 3, c.Bits);
        EXPECT_EQ(bitmap.BitsPerPixel(), c.Bits);
        EXPECT_EQ(bitmap.RowSize(), c.RowSize);
        EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), static_cast<std::ptrdiff_t>(c.RowSize));
        std::vector<TPaletteEntry> entries(256);
        EXPECT_EQ(bitmap.GetPaletteEntries(0, 256, entries.data()), c.PaletteSize);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                ASSERT_EQ(PixelAt(bitmap, x, y), WhitePixel) << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, PaletteEntriesCountWhatThePaletteHolds) {
    TBitmap bitmap(2, 2, 8);
    std::vector<TPaletteEntry> sixteen(16, TPaletteEntry{10, 20, 30, 0});
    bitmap.SetPalette(sixteen);
    std::vector<TPaletteEntry> out(256, TPaletteEntry{1, 1, 1, 1});
    EXPECT_EQ(bitmap.GetPaletteEntries(0, 256, out.data()), 16);
    EXPECT_EQ(out[15].Blue, 30);
    EXPECT_EQ(out[16].Red, 1); // untouched past the palette
    EXPECT_EQ(bitmap.GetPaletteEntries(10, 256, out.data()), 6);
    EXPECT_EQ(bitmap.GetPaletteEntries(16, 1, out.data()), 0);

    bitmap.SetPalette(std::vector<TPaletteEntry>(300, TPaletteEntry{}));
    EXPECT_EQ(bitmap.GetPaletteEntries(0, 256, out.data()), 256);
    bitmap.SetPalette({});
    EXPECT_EQ(bitmap.GetPaletteEntries(0, 256, out.data()), 0);

    TBitmap trueColour(2, 2, 24);
    trueColour.SetPalette(sixteen);
    EXPECT_EQ(trueColour.GetPaletteEntries(0, 256, out.data()), 0);
}

TEST(Bitmap, RefusesUnsupportedDepthsAndSizes) {
    EXPECT_THROW(TBitmap(1, 1, 16), EMosaroError);
    EXPECT_THROW(TBitmap(-1, 1, 24), EMosaroError);
    EXPECT_THROW(TBitmap(20000, 20000, 24), EMosaroError);
    EXPECT_NO_THROW(TBitmap(0, 0, 24));
}

// A 4-bit bitmap with the 16-colour palette: index 9 is red, 12 blue, 7 light grey.
void PaintFourBitSource(TBitmap& source) {
    source.ScanLine(0)[0] = 0x9C;
    source.ScanLine(0)[1] = 0x70;
}

TEST(Bitmap, DrawsOntoEveryDepthWithNearestPaletteEntries) {
    TBitmap source(3, 1, 4);
    PaintFourBitSource(source);
    struct TCase {
        int Bits;
        std::array<std::array<std::uint8_t, 4>, 3> Expected; // blue, green, red, 255
    };
    for (const TCase& c : {TCase{24, {{{0, 0, 255, 255}, {255, 0, 0, 255}, {192, 192, 192, 255}}}},
                           TCase{32, {{{0, 0, 255, 255}, {255, 0, 0, 255}, {192, 192, 192, 255}}}},
                           TCase{8, {{{0, 0, 255, 255}, {255, 0, 0, 255}, {192, 192, 192, 255}}}},
                           TCase{1, {{{0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}}}}) {
        SCOPED_TRACE(c.Bits);
        TBitmap target(3, 1, c.Bits);
        source.Draw(target, {0, 0, 3, 1});
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(PixelAt(target, x, 0), c.Expected[x]) << x;
        }
    }
}

TEST(Bitmap, DrawScalesIntoTheRectangleAndClipsToTheTarget) {
    TBitmap source(2, 2, 24);
    const std::uint8_t colours[4] = {10, 20, 30, 40}; // blue byte of each source pixel
    for (int i = 0; i < 4; ++i) {
        source.ScanLine(i / 2)[(i % 2) * 3] = colours[i];
    }
    TBitmap target(4, 4, 24);
    source.Draw(target, {1, 1, 5, 5}); // twice the size, its last row and column cut off
    const int expected[4][4] = {
        {255, 255, 255, 255}, {255, 10, 10, 20}, {255, 10, 10, 20}, {255, 30, 30, 40}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(target.ScanLine(y)[x * 3], expected[y][x]) << x << "," << y;
        }
    }
    TBitmap untouched(4, 4, 24);
    source.Draw(untouched, {3, 3, 1, 1});
    source.Draw(untouched, {-9, -9, -1, -1});
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(PixelAt(untouched, 0, y), WhitePixel);
        EXPECT_EQ(PixelAt(untouched, 3, y), WhitePixel);
    }
}

} // namespace
} // namespace mosaro::test
