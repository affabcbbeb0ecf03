/*
 * Tests picture loading, drawing and saving through TGdiPlusPicture and TJpegImage, using PNG,
 * JPEG and BMP files built in memory by fixture helpers. The format is found from the bytes rather
 * than the extension. An unreadable source leaves an empty picture that draws and writes nothing.
 * Alpha is blended over 24-, 32- and 8-bit targets, and drawing at the source size or at twice
 * that size reproduces each source pixel exactly. Saving gives back either the loaded bytes or a
 * fresh JPEG encoding whose size follows the quality setting.
 */
#include "codec/GdiPlusPicture.h"

#include "codec/Bitmap.h"
#include "codec/JpegCodec.h"
#include "codec/JpegImage.h"
#include "tests/codec/CodecFixtures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mosaro::test {
namespace {

// 3 x 1 RGBA: opaque red, half-transparent blue, fully transparent green.
std::vector<std::uint8_t> AlphaPng() {
    TPngFixture f;
    f.Width = 3;
    f.Height = 1;
    f.ColourType = PNG_COLOR_TYPE_RGB_ALPHA;
    // One row of four RGBA bytes per pixel: red with alpha 255, blue with alpha 128, and green
    // with alpha 0.
    f.Samples = {{255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0}};
    return WritePng(f);
}

std::vector<std::uint8_t> SmallJpeg() {
    TJpegFixtureOptions options;
    options.Width = 16;
    options.Height = 8;
    options.Quality = 95;
    // 16 * 8 * 3 = 384 bytes, all 200, give a flat grey RGB frame.
    return EncodeJpeg(options, std::vector<std::uint8_t>(16 * 8 * 3, 200));
}

// A 24-bit bitmap file of width x height whose every pixel differs from its neighbours.
std::vector<std::uint8_t> PatternBmp(int width, int height) {
    TBmpFixture f;
    f.Width = width;
    // In the BMP format a negative height marks a top-down bitmap, so rows[0] is the top line.
    f.Height = -height;
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x) {
            // Each pixel's bytes are x, y and x*3 + y*7 cut to 8 bits; for example, (2, 1) gives
            // 2, 1, 13.
            row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>(x * 3 + y * 7)});
        }
        rows.push_back(row);
    }
    f.Pixels = PadRows(rows);
    return WriteBmp(f);
}

TEST(GdiPlusPicture, DecoderIsChosenByContentNotName) {
    const TScratchFolder scratch;
    // Each file's extension names a different format from its content, so the expected formats can
    // only come from reading the bytes.
    const std::string png = scratch.WriteFile("png-named.jpg", AlphaPng());
    const std::string jpeg = scratch.WriteFile("jpeg-named.bmp", SmallJpeg());
    const std::string bmp = scratch.WriteFile("bmp-named.png", PatternBmp(5, 4));
    const struct {
        // A reference to the strings above, which outlive the loop.
        const std::string& Path;
        TPictureFormat Format;
        int Width;
        int Height;
    } cases[] = {{png, TPictureFormat::Png, 3, 1},
                 {jpeg, TPictureFormat::Jpeg, 16, 8},
                 {bmp, TPictureFormat::Bmp, 5, 4}};
    for (const auto& c : cases) {
        TGdiPlusPicture picture;
        picture.LoadFromFile(c.Path);
        EXPECT_EQ(picture.Format(), c.Format) << c.Path;
        EXPECT_EQ(picture.Width(), c.Width) << c.Path;
        EXPECT_EQ(picture.Height(), c.Height) << c.Path;
        EXPECT_FALSE(picture.Empty());
    }
}

TEST(GdiPlusPicture, UnreadableSourcesGiveAnEmptyPictureThatWritesNothing) {
    const TScratchFolder scratch;
    const std::string text =
        scratch.WriteFile("text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const std::string empty = scratch.WriteFile("empty.bmp", {});
    std::vector<std::uint8_t> cut = AlphaPng();
    // Dropping the last 16 bytes cuts off the PNG's closing chunk, so decoding fails near the end
    // of otherwise valid data.
    cut.resize(cut.size() - 16);
    const std::string truncated = scratch.WriteFile("cut.png", cut);
    const std::string fifo = scratch / "fifo.jpg";
    // A named pipe with no writer: a blocking read would wait forever, so the test also needs the
    // load to give up with an empty picture.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = scratch / "folder.jpg";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

    for (const std::string& path :
         {text, empty, truncated, fifo, folder, scratch / "missing.jpg"}) {
        SCOPED_TRACE(path);
        TJpegImage picture;
        // A valid JPEG is loaded first, so the failed load below has an earlier picture to clear.
        picture.LoadFromMemory(SmallJpeg().data(), SmallJpeg().size());
        ASSERT_FALSE(picture.Empty());
        picture.LoadFromFile(path); // a failed load leaves nothing of the earlier picture
        EXPECT_TRUE(picture.Empty());
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_EQ(picture.Height(), 0);
        EXPECT_EQ(picture.Format(), TPictureFormat::None);
        TVectorStream stream;
        picture.SaveToStream(stream);
        picture.SaveOriginalToStream(stream);
        EXPECT_TRUE(stream.Bytes.empty());
        // Byte 0 still reading 255 after Draw shows the empty picture left the new 24-bit target's
        // initial bytes unchanged.
        TBitmap target(2, 2, 24);
        picture.Draw(target, {0, 0, 2, 2});
        EXPECT_EQ(target.ScanLine(0)[0], 255);
    }
}

TEST(GdiPlusPicture, DrawCompositesAlphaOverTheTarget) {
    TGdiPlusPicture picture;
    const auto png = AlphaPng();
    picture.LoadFromMemory(png.data(), png.size());
    ASSERT_TRUE(picture.HasAlpha());
    struct TCase {
        int Bits;
        std::uint8_t Under;                                  // grey level the target starts with
        // Listed in the B, G, R order that ReadSpan returns.
        std::array<std::array<std::uint8_t, 3>, 3> Expected; // blue, green, red
    };
    // Over white, half-alpha blue gives blue 255 and green and red 255 * 127 / 255 = 127. Over
    // black, the same pixel gives blue 128 and zeros. Opaque red gives (0, 0, 255) in both cases,
    // and transparent green leaves the target as it was.
    for (const TCase& c :
         {TCase{24, 255, {{{0, 0, 255}, {255, 127, 127}, {255, 255, 255}}}},
          TCase{32, 0, {{{0, 0, 255}, {128, 0, 0}, {0, 0, 0}}}},
          // Halftone palette: the blend (127, 127, 255) is nearest to (102, 102, 255).
          TCase{8, 255, {{{0, 0, 255}, {255, 102, 102}, {255, 255, 255}}}}}) {
        SCOPED_TRACE(c.Bits);
        TBitmap target(3, 1, c.Bits);
        // Only the 32-bit target is filled by hand; the 24- and 8-bit cases count on a new bitmap
        // starting white, which is why their Under is 255.
        if (c.Bits == 32) {
            std::fill_n(target.ScanLine(0), 12, c.Under);
        }
        picture.Draw(target, {0, 0, 3, 1});
        for (int x = 0; x < 3; ++x) {
            std::array<std::uint8_t, 4> bgra{};
            // One pixel at column x is read as four BGRA bytes whatever the target depth, and only
            // the first three are compared.
            target.ReadSpan(0, x, 1, bgra.data());
            EXPECT_EQ((std::array<std::uint8_t, 3>{bgra[0], bgra[1], bgra[2]}), c.Expected[x]) << x;
        }
    }
}

TEST(GdiPlusPicture, DrawAtOwnSizeAndScaledKeepsEveryPixel) {
    // 37 * 3 = 111 bytes, which is not a multiple of four, so the rows of the 24-bit target carry
    // padding.
    constexpr int Width = 37;
    constexpr int Height = 23;
    const auto bmp = PatternBmp(Width, Height);
    TGdiPlusPicture picture;
    picture.LoadFromMemory(bmp.data(), bmp.size());
    ASSERT_EQ(picture.Width(), Width);
    TBitmap same(Width, Height, 24);
    picture.Draw(same, {0, 0, Width, Height});
    TBitmap doubled(Width * 2, Height * 2, 32);
    picture.Draw(doubled, {0, 0, Width * 2, Height * 2});
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Pixels() holds four bytes per pixel, so source pixel x starts at byte x * 4.
            const std::uint8_t* want = picture.Pixels().Row(y) + x * 4;
            const std::uint8_t* got = same.ScanLine(y) + x * 3;
            ASSERT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
            for (const int dy : {0, 1}) {
                // At twice the size, source pixel (x, y) covers a 2 x 2 block; the right column,
                // 2x + 1, is checked on both rows 2y and 2y + 1.
                const std::uint8_t* big = doubled.ScanLine(y * 2 + dy) + (x * 2 + 1) * 4;
                ASSERT_TRUE(std::equal(want, want + 3, big)) << x << "," << y;
            }
        }
    }
}

TEST(GdiPlusPicture, SavingWritesTheOriginalBytesOrAJpegEncoding) {
    const auto jpeg = SmallJpeg();
    const auto png = AlphaPng();

    TGdiPlusPicture plain;
    plain.LoadFromMemory(png.data(), png.size());
    TVectorStream original;
    plain.SaveToStream(original);
    // A PNG picture is saved back byte for byte.
    EXPECT_EQ(original.Bytes, png);

    TJpegImage photo;
    // The quality is 80 before anything is loaded.
    EXPECT_EQ(photo.CompressionQuality(), 80);
    photo.LoadFromMemory(jpeg.data(), jpeg.size());
    TVectorStream kept;
    photo.SaveOriginalToStream(kept);
    EXPECT_EQ(kept.Bytes, jpeg);

    TVectorStream low;
    TVectorStream high;
    photo.SetCompressionQuality(5);
    photo.SaveToStream(low);
    photo.SetCompressionQuality(100);
    photo.SaveToStream(high);
    EXPECT_NE(low.Bytes, jpeg);
    // At quality 5 the encoding differs from the source file and is smaller than the encoding at
    // quality 100.
    EXPECT_LT(low.Bytes.size(), high.Bytes.size());
    for (const auto* encoded : {&low.Bytes, &high.Bytes}) {
        TDecodedImage decoded;
        ASSERT_TRUE(DecodeJpeg(encoded->data(), encoded->size(), decoded));
        EXPECT_EQ(decoded.Width, 16);
        // Byte 16 of row 4 is the first channel of pixel (4, 4), at four bytes per pixel.
        EXPECT_NEAR(decoded.Row(4)[4 * 4], 200, 12); // quality 5 shifts flat areas a little
    }

    // A JPEG picture loaded from a PNG has no JPEG original: its original is encoded, and
    // transparency comes out white.
    TJpegImage misnamed;
    misnamed.LoadFromMemory(png.data(), png.size());
    TVectorStream converted;
    misnamed.SaveOriginalToStream(converted);
    TDecodedImage decoded;
    ASSERT_TRUE(DecodeJpeg(converted.Bytes.data(), converted.Bytes.size(), decoded));
    // The width of 3 shows the encoding came from the PNG's pixels.
    EXPECT_EQ(decoded.Width, 3);
}

} // namespace
} // namespace mosaro::test
