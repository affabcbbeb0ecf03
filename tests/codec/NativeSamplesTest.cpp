/*
 * Tests that ChooseSampleForm gives each picture its smallest sample form: 1-, 2-, 4- or 8-bit
 * grey, an indexed palette of up to 256 sorted colours, or 8-bit RGB. It also tests that the
 * packed samples show the same colours as drawing the picture over white. Picture builds test
 * images from an ARGB function. Shown unpacks TSamplePacker's rows back to red, green, blue, and
 * Drawn renders the same picture with DrawScaled into a 24-bit bitmap, so the two can be compared
 * byte for byte. PackedRowByRow feeds TSampleRows one row at a time and must reach the same form
 * and bytes as packing the whole picture with Packed.
 */
#include "codec/NativeSamples.h"

#include "codec/Bitmap.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace mosaro::test {
namespace {

// A picture given pixel by pixel as 0xAARRGGBB.
TDecodedImage Picture(int width, int height, const std::function<std::uint32_t(int, int)>& at) {
    TDecodedImage image;
    EXPECT_TRUE(image.Allocate(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = at(x, y);
            std::uint8_t* pixel = image.Row(y) + static_cast<std::size_t>(x) * 4;
            // Bytes are stored from the low end of the ARGB value, so each pixel is blue, green,
            // red, alpha in memory.
            pixel[0] = static_cast<std::uint8_t>(argb);
            pixel[1] = static_cast<std::uint8_t>(argb >> 8);
            pixel[2] = static_cast<std::uint8_t>(argb >> 16);
            pixel[3] = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    // This runs after every pixel is written, so whatever alpha state it derives matches the final
    // pixels read through HasAlpha.
    image.ScanAlpha();
    return image;
}

// Adapts a decoded image to the span source DrawScaled reads. It keeps a reference, so the image
// must outlive it, and it hands out rows in place without using the scratch buffer.
class TPictureSource : public TSpanSource {
public:
    explicit TPictureSource(const TDecodedImage& image) : FImage(image) {}
    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    bool Opaque() const override { return !FImage.HasAlpha; }
    const std::uint8_t* Row(int y, std::uint8_t* /*scratch*/) const override {
        return FImage.Row(y);
    }

private:
    const TDecodedImage& FImage;
};

// What the samples of a form show, as red, green, blue per pixel.
std::vector<std::uint8_t> Shown(const TDecodedImage& image, const TSampleForm& form) {
    TSamplePacker packer(image, form);
    EXPECT_EQ(packer.RowBytes(), form.RowBytes(image.Width));
    // The extra final byte holds the guard value 0xAB, which shows whether PackRow wrote beyond
    // RowBytes.
    std::vector<std::uint8_t> row(packer.RowBytes() + 1, 0xAB);
    std::vector<std::uint8_t> shown;
    const int bits = form.BitsPerComponent;
    for (int y = 0; y < image.Height; ++y) {
        packer.PackRow(y, row.data());
        EXPECT_EQ(row.back(), 0xAB) << "row " << y << " written past its end";
        if (form.Colour == TSampleColour::Rgb) {
            // RGB rows are already red, green, blue per pixel, so they are copied without the
            // guard byte.
            shown.insert(shown.end(), row.begin(), row.end() - 1);
            continue;
        }
        for (int x = 0; x < image.Width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            // Samples are read from the most significant bit. With 2 bits and x = 3, bit 6 is in
            // byte 0, shifted right by 8 - 2 - 6 = 0.
            const int sample = row[bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1);
            std::uint32_t rgb = 0;
            if (form.Colour == TSampleColour::Grey) {
                // Grey samples are spread over 0 to 255, so 2-bit sample 2 gives 2 * 255 / 3 = 170
                // in each channel.
                rgb = static_cast<std::uint32_t>(sample * 255 / ((1 << bits) - 1)) * 0x010101U;
            } else {
                EXPECT_LT(static_cast<std::size_t>(sample), form.Palette.size());
                // Palette entries hold 0xRRGGBB, which is split into bytes below.
                rgb = form.Palette.at(static_cast<std::size_t>(sample));
            }
            shown.insert(shown.end(),
                         {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                          static_cast<std::uint8_t>(rgb)});
        }
        // Padding bits after the last pixel are zero.
        const std::size_t usedBits = static_cast<std::size_t>(image.Width) * bits;
        if (usedBits % 8 != 0) {
            // A 13-pixel row at 1 bit uses 13 bits, so the low 3 bits of byte 1 (mask 0xFF >> 5)
            // must be zero.
            EXPECT_EQ(row[usedBits / 8] & (0xFF >> usedBits % 8), 0) << "row " << y;
        }
    }
    return shown;
}

// The picture drawn over a white 24-bit bitmap, as red, green, blue per pixel.
std::vector<std::uint8_t> Drawn(const TDecodedImage& image) {
    TBitmap bitmap(image.Width, image.Height, 24);
    DrawScaled(TPictureSource(image), bitmap, TRect{0, 0, image.Width, image.Height});
    std::vector<std::uint8_t> drawn;
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < image.Width; ++x, pixel += 3) {
            // Bitmap scan lines hold blue, green, red, so the bytes are reversed to match Shown's
            // order.
            drawn.insert(drawn.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return drawn;
}

// Every row packed by TSamplePacker in the form given.
std::vector<std::uint8_t> Packed(const TDecodedImage& image, const TSampleForm& form) {
    TSamplePacker packer(image, form);
    // Rows are laid end to end at exactly RowBytes each, the layout PackedRowByRow rebuilds for
    // comparison.
    std::vector<std::uint8_t> packed(packer.RowBytes() * static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y) {
        packer.PackRow(y, packed.data() + packer.RowBytes() * static_cast<std::size_t>(y));
    }
    return packed;
}

// The same picture given to TSampleRows a row at a time: its form, and its rows as they went to
// the RGB sink or as it packs them at the end.
std::vector<std::uint8_t> PackedRowByRow(const TDecodedImage& image, TSampleForm& form) {
    std::vector<std::uint8_t> packed;
    // The sink gets each row only while the form is RGB. Forms that end smaller are packed
    // afterwards by PackRow, so the sink must have received nothing for them.
    TSampleRows rows(image.Width, image.Height, image.HasAlpha,
                     [&](const std::uint8_t* row, std::size_t bytes) {
                         packed.insert(packed.end(), row, row + bytes);
                     });
    for (int y = 0; y < image.Height; ++y) {
        rows.Add(image.Row(y));
    }
    // Finish gives the final form only after the last row, which is why the form is passed back
    // through the reference.
    form = rows.Finish();
    if (form.Colour != TSampleColour::Rgb) {
        EXPECT_TRUE(packed.empty());
        const std::size_t rowBytes = form.RowBytes(image.Width);
        packed.resize(rowBytes * static_cast<std::size_t>(image.Height));
        for (int y = 0; y < image.Height; ++y) {
            rows.PackRow(y, packed.data() + rowBytes * static_cast<std::size_t>(y));
        }
    }
    return packed;
}

std::uint32_t Noise(int x, int y) {
    // Gives a colour for every pixel with little repetition, so the picture has far more than 256
    // colours.
    return static_cast<std::uint32_t>(x * 2654435761U ^ y * 40503U) * 2246822519U;
}

// A different colour for each number up to 511.
std::uint32_t Spread(int n) {
    const auto k = static_cast<std::uint32_t>(n);
    // Red is the low byte, green is 0 or 1 from bit 8, and blue is k * 7 in a byte. The red and
    // green pair alone differs for each k below 512.
    return (k & 0xFF) << 16 | (k >> 8) << 8 | ((k * 7) & 0xFF);
}

TEST(NativeSamples, EachPictureTakesItsSmallestFormAndShowsWhatDrawingItShows) {
    const std::uint32_t opaque = 0xFF000000U;
    const struct {
        std::string Name;
        TDecodedImage Image;
        TSampleColour Colour;
        int Bits;
        std::size_t PaletteSize;
    } cases[] = {
        {"black and white, odd width",
         Picture(13, 3, [&](int x, int y) { return opaque | ((x + y) % 3 ? 0xFFFFFF : 0); }),
         TSampleColour::Grey, 1, 0},
        {"all white", Picture(9, 2, [&](int, int) { return 0xFFFFFFFFU; }), TSampleColour::Grey, 1,
         0},
        {"four grey levels",
         Picture(7, 3, [&](int x, int) { return opaque | (x % 4) * 85 * 0x010101U; }),
         TSampleColour::Grey, 2, 0},
        {"sixteen grey levels",
         Picture(17, 2, [&](int x, int) { return opaque | (x % 16) * 17 * 0x010101U; }),
         TSampleColour::Grey, 4, 0},
        {"two greys off the 4-bit levels",
         Picture(5, 2, [&](int x, int) { return opaque | (x % 2 ? 0x808080U : 0x101010U); }),
         TSampleColour::Grey, 8, 0},
        {"every grey", Picture(256, 2, [&](int x, int) { return opaque | x * 0x010101U; }),
         TSampleColour::Grey, 8, 0},
        {"two colours",
         Picture(11, 2, [&](int x, int) { return opaque | (x % 2 ? 0x2040E0U : 0xFFFFFFU); }),
         TSampleColour::Indexed, 1, 2},
        {"three colours",
         Picture(6, 2, [&](int x, int) { return opaque | (0x100000U * (x % 3) + 0x33); }),
         TSampleColour::Indexed, 2, 3},
        {"greys then a colour",
         Picture(10, 3,
                 [&](int x, int y) {
                     // Eight greys from 0 to 0x777777 plus one red make 9 colours, which need
                     // 4-bit indices.
                     return opaque | (y == 2 && x == 9 ? 0xFF0000U : 0x111111U * (x % 8));
                 }),
         TSampleColour::Indexed, 4, 9},
        {"greys, then more than 256 colours in later rows",
         Picture(
             64, 7,
             [&](int x, int y) { return opaque | (y < 3 ? 0x040404U * x : Spread(y * 64 + x)); }),
         TSampleColour::Rgb, 8, 0},
        {"greys, then colours until the 257th within a row",
         Picture(
             300, 2,
             [&](int x, int y) { return opaque | (y == 0 ? 0x010101U * (x % 200) : Spread(x)); }),
         TSampleColour::Rgb, 8, 0},
        {"256 colours", Picture(16, 16, [&](int x, int y) { return opaque | Spread(y * 16 + x); }),
         TSampleColour::Indexed, 8, 256},
        {"257 colours", Picture(257, 1, [&](int x, int) { return opaque | Spread(x); }),
         TSampleColour::Rgb, 8, 0},
        {"photo-like noise", Picture(40, 30, [&](int x, int y) { return opaque | Noise(x, y); }),
         TSampleColour::Rgb, 8, 0},
        // Alpha is drawn over white; a picture without transparent pixels ignores the byte.
        {"black at every alpha",
         Picture(256, 1, [&](int x, int) { return static_cast<std::uint32_t>(x) << 24; }),
         TSampleColour::Grey, 8, 0},
        {"transparent and opaque black",
         Picture(9, 2, [&](int x, int) { return x % 2 ? 0xFF000000U : 0x00123456U; }),
         TSampleColour::Grey, 1, 0},
        {"colours at half alpha",
         Picture(8, 2, [&](int x, int) { return 0x80000000U | (x % 2 ? 0xFF0000U : 0x0000FFU); }),
         TSampleColour::Indexed, 1, 2},
        {"noise with alpha", Picture(40, 30, [&](int x, int y) { return Noise(x, y); }),
         TSampleColour::Rgb, 8, 0},
    };
    // For every case the form, sorted palette, bilevel flag and grey-over-white check must agree,
    // the samples must show what drawing shows, and the row-by-row path must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSampleForm form = ChooseSampleForm(c.Image);
        EXPECT_EQ(form.Colour, c.Colour);
        EXPECT_EQ(form.BitsPerComponent, c.Bits);
        EXPECT_EQ(form.Palette.size(), c.PaletteSize);
        EXPECT_TRUE(std::is_sorted(form.Palette.begin(), form.Palette.end()));
        EXPECT_EQ(form.Bilevel(), c.Colour == TSampleColour::Grey && c.Bits == 1);
        EXPECT_EQ(IsGreyOverWhite(c.Image), c.Colour == TSampleColour::Grey);
        EXPECT_EQ(Shown(c.Image, form), Drawn(c.Image));
        // Row by row, holding only what the form needs, the same form and samples.
        TSampleForm byRows;
        EXPECT_EQ(PackedRowByRow(c.Image, byRows), Packed(c.Image, form));
        EXPECT_EQ(byRows.Colour, form.Colour);
        EXPECT_EQ(byRows.BitsPerComponent, form.BitsPerComponent);
        EXPECT_EQ(byRows.Palette, form.Palette);
    }
}

TEST(NativeSamples, RowsArePackedFromTheMostSignificantBit) {
    // Black, white, white, black, white, then padding: 0110 1000.
    const TDecodedImage image =
        Picture(5, 1, [](int x, int) { return 0xFF000000U | (x == 0 || x == 3 ? 0 : 0xFFFFFFU); });
    const TSampleForm form = ChooseSampleForm(image);
    ASSERT_TRUE(form.Bilevel());
    TSamplePacker packer(image, form);
    // The byte starts as 0xFF, so the result of 0x68 also shows that the padding bits were
    // cleared.
    std::uint8_t row = 0xFF;
    packer.PackRow(0, &row);
    EXPECT_EQ(row, 0x68);
}

TEST(NativeSamples, AnEmptyPictureStaysRgb) {
    const TDecodedImage empty;
    // With no pixels to measure, the choice falls back to RGB instead of a smaller form.
    EXPECT_EQ(ChooseSampleForm(empty).Colour, TSampleColour::Rgb);
}

} // namespace
} // namespace mosaro::test
