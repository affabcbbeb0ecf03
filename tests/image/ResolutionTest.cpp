/*
 * Builds JPEG, PNG and BMP files whose density fields are patched in place, and checks that
 * TGdiPlusPicture reports each density in dots per inch, or 0 when the file states only an aspect
 * ratio or no unit. For JPEGs, ReadJpegInfo reads the same bytes from a stream and must report the
 * same resolution.
 */
#include "codec/GdiPlusPicture.h"
#include "pdf/JpegInfo.h"
#include "tests/image/BytesStream.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Writes the low size bytes of value most significant first, the order JFIF and PNG use for
// numbers: 300 at size 2 gives 0x01, 0x2C.
void PutBigEndian(TBytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
    }
}

// A libjpeg file (its JFIF segment right after SOI) with the density unit and values given,
// and an Exif segment when a block is given.
TBytes Jpeg(int unit, int x, int y, const TBytes& exif = {}) {
    TBytes file = test::GradientJpeg({.Width = 8, .Height = 8});
    // SOI, APP0 marker and length, "JFIF\0", version: the unit is at 13.
    file[13] = static_cast<std::uint8_t>(unit);
    // The horizontal and vertical densities follow the unit as two-byte numbers at offsets 14 and
    // 16.
    PutBigEndian(file, 14, static_cast<std::uint32_t>(x), 2);
    PutBigEndian(file, 16, static_cast<std::uint32_t>(y), 2);
    return exif.empty() ? file : test::WithExifSegment(file, exif);
}

TBytes Exif(std::uint32_t x, std::uint32_t y, std::optional<int> unit) {
    return test::ExifBlock({.Orientation = std::nullopt,
                            .DateTaken = std::nullopt,
                            .XResolution = x,
                            .YResolution = y,
                            .ResolutionUnit = unit});
}

// A PNG with a pHYs chunk after its header.
TBytes Png(std::uint32_t x, std::uint32_t y, int unit) {
    const TBytes png = test::EncodePngRgb(2, 2, test::SolidPixels(2, 2, test::Blue));
    // The 8-byte PNG signature plus the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4
    // of CRC.
    constexpr std::size_t AfterIhdr = 8 + 25;
    // Length, type, 9 bytes of data (two 4-byte densities and a unit byte) and the CRC.
    TBytes chunk(4 + 4 + 9 + 4);
    PutBigEndian(chunk, 0, 9, 4);
    std::copy_n("pHYs", 4, chunk.begin() + 4);
    PutBigEndian(chunk, 8, x, 4);
    PutBigEndian(chunk, 12, y, 4);
    chunk[16] = static_cast<std::uint8_t>(unit);
    // The CRC covers the type and the data, the 13 bytes from offset 4, as PNG requires.
    PutBigEndian(chunk, 17, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, 13)), 4);
    TBytes file(png.begin(), png.begin() + AfterIhdr);
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), png.begin() + AfterIhdr, png.end());
    return file;
}

TBytes Bmp(std::uint32_t x, std::uint32_t y) {
    TBytes file = test::EncodeBmp24(2, 2, test::SolidPixels(2, 2, test::Red));
    // Offsets 38 and 42 are the horizontal and vertical pixels per metre of the BMP info header,
    // stored little-endian.
    for (const auto& [at, value] : {std::pair{38, x}, std::pair{42, y}}) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    return file;
}

// Expected values are in dots per inch. Per centimetre multiplies by 2.54, so 118 gives 299.72,
// and per metre by 0.0254, so 11811 gives 299.9994. In Exif, unit 2 is inches, 3 is centimetres
// and 1 is none.
TEST(Resolution, EachFormatReportsWhatItsFileStates) {
    const struct {
        std::string Name;
        TBytes File;
        double X;
        double Y;
    } cases[] = {
        {"JFIF per inch", Jpeg(1, 300, 150), 300, 150},
        {"JFIF per centimetre", Jpeg(2, 118, 118), 299.72, 299.72},
        {"JFIF aspect ratio only", Jpeg(0, 1, 1), 0, 0},
        {"Exif per inch under a JFIF aspect ratio", Jpeg(0, 1, 1, Exif(200, 100, 2)), 200, 100},
        {"Exif without a unit means inches", Jpeg(0, 1, 1, Exif(240, 240, std::nullopt)), 240, 240},
        {"Exif per centimetre", Jpeg(0, 1, 1, Exif(100, 100, 3)), 254, 254},
        {"Exif stating no unit", Jpeg(0, 1, 1, Exif(72, 72, 1)), 0, 0},
        {"JFIF density before Exif", Jpeg(1, 300, 300, Exif(72, 72, 2)), 300, 300},
        {"PNG per metre", Png(11811, 3780, 1), 299.9994, 96.012},
        {"PNG aspect ratio only", Png(2, 1, 0), 0, 0},
        {"BMP per metre", Bmp(11811, 5906), 299.9994, 150.0124},
        {"BMP without a density", Bmp(0, 0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGdiPlusPicture picture;
        picture.LoadFromMemory(c.File.data(), c.File.size());
        ASSERT_FALSE(picture.Empty());
        EXPECT_NEAR(picture.Resolution().X, c.X, 0.001);
        EXPECT_NEAR(picture.Resolution().Y, c.Y, 0.001);
        // Only the JPEG cases are also read through ReadJpegInfo.
        if (picture.Format() == TPictureFormat::Jpeg) {
            // A JPEG embedded unchanged states the same.
            test::TBytesStream stream(c.File);
            TJpegInfo info;
            ASSERT_TRUE(ReadJpegInfo(stream, info));
            EXPECT_EQ(info.Resolution, picture.Resolution());
        }
    }
}

} // namespace
} // namespace mosaro
