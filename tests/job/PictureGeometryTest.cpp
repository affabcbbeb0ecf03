// The geometry read from a picture's headers is the geometry the job lays its page out with,
// for every format and for both ways the job takes a JPEG; and what the page reads as.

#include "core/PictureGeometry.h"

#include "core/ImagePipeline.h"
#include "core/PageDescription.h"
#include "pdf/PdfSpool.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Writes value into four existing bytes at `at`, most significant first; the vector must already
// reach at + 4.
void PutBigEndian(TBytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
    }
}

// A PNG with a pHYs chunk per metre right after its header.
TBytes PngWithDensity(int width, int height, std::uint32_t x, std::uint32_t y) {
    const TBytes png =
        test::EncodePngRgb(width, height, test::SolidPixels(width, height, test::Blue));
    // The 8-byte PNG signature plus the IHDR chunk of 25 bytes (length, type, 13 data bytes, CRC),
    // so the new chunk comes next.
    constexpr std::size_t AfterHeader = 8 + 25;
    // Length, type, nine data bytes (two four-byte densities and a unit byte) and the CRC.
    TBytes chunk(4 + 4 + 9 + 4);
    PutBigEndian(chunk, 0, 9);
    std::copy_n("pHYs", 4, chunk.begin() + 4);
    PutBigEndian(chunk, 8, x);
    PutBigEndian(chunk, 12, y);
    chunk[16] = 1;
    // The CRC covers the type and the nine data bytes, 13 in all, but not the length.
    PutBigEndian(chunk, 17, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, 13)));
    TBytes file(png.begin(), png.begin() + AfterHeader);
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), png.begin() + AfterHeader, png.end());
    return file;
}

TBytes BmpWithDensity(int width, int height, std::uint32_t x, std::uint32_t y) {
    TBytes file = test::EncodeBmp24(width, height, test::SolidPixels(width, height, test::Red));
    // Overwrites the little-endian four-byte fields at offsets 38 and 42 with x and y.
    for (const auto& [at, value] : {std::pair{38, x}, std::pair{42, y}}) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    return file;
}

TBytes PhotoJpeg(int width, int height, std::optional<int> orientation,
                 std::optional<std::uint32_t> dpiX, std::optional<std::uint32_t> dpiY) {
    const TBytes jpeg = test::GradientJpeg({.Width = width, .Height = height});
    return test::WithExifSegment(
        jpeg, test::ExifBlock({.Orientation = orientation,
                               .DateTaken = std::nullopt,
                               .XResolution = dpiX,
                               .YResolution = dpiY,
                               .ResolutionUnit = dpiX ? std::optional<int>(2) : std::nullopt}));
}

std::string Corpus(const std::string& name) {
    // Corpus files are found through the source tree named at build time, not the working folder.
    return std::string(MOSARO_SOURCE_DIR) + "/tests/fuzz/corpus/" + name;
}

TEST(PictureGeometry, HeadersGiveWhatTheJobLaysOut) {
    test::TScratchFolder scratch;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"turned photo with unequal resolutions",
         scratch.WriteFile("turned.jpg", PhotoJpeg(60, 40, 6, 300, 150))},
        {"JPEG without a resolution", scratch.WriteFile("plain.jpg", PhotoJpeg(33, 17, 8, {}, {}))},
        {"JPEG content under a PNG name",
         scratch.WriteFile("named.png", PhotoJpeg(20, 10, 3, 96, 96))},
        {"PNG with a density and an Exif orientation",
         scratch.WriteFile(
             "scan.png",
             test::WithExifChunk(PngWithDensity(30, 20, 11811, 3780),
                                 test::ExifBlock({.Orientation = 5, .DateTaken = std::nullopt})))},
        {"bitmap with a density",
         scratch.WriteFile("scan.bmp", BmpWithDensity(21, 13, 5906, 5906))},
        {"TIFF of several pages", Corpus("tiff/pages.tif")},
        {"TIFF of JPEG data", Corpus("tiff/jpeg.tif")},
        {"GIF", Corpus("gif/animated.gif")},
        {"WebP", Corpus("webp/lossy.webp")},
        {"HEIF", Corpus("heif/photo.heic")},
    };
    // Every file is prepared four ways, two qualities by orientation on and off, so both ways a
    // JPEG is taken are compared.
    for (const auto& [name, path] : files) {
        for (const int quality : {0, 90}) {
            for (const bool orientation : {false, true}) {
                SCOPED_TRACE(name + ", quality " + std::to_string(quality) +
                             (orientation ? ", turned upright" : ""));
                TPdfSpool spool;
                const TPreparedSource job = PrepareSource(
                    path, {.JpegQuality = quality, .ReadOrientation = orientation}, spool);
                // Ready is asserted first so a failure shows the reason and the comparisons never
                // see an unprepared source.
                ASSERT_EQ(job.State, TPreparedSource::TState::Ready) << job.Reason;
                // Reads the headers with the same orientation setting the preparation used; the
                // pixel size, resolution and orientation must all agree.
                const std::optional<TPictureGeometry> read = ReadPictureGeometry(path, orientation);
                ASSERT_TRUE(read.has_value());
                EXPECT_EQ(read->PixelWidth, job.Image.Width);
                EXPECT_EQ(read->PixelHeight, job.Image.Height);
                EXPECT_NEAR(read->Resolution.X, job.Image.ResolutionX, 1e-9);
                EXPECT_NEAR(read->Resolution.Y, job.Image.ResolutionY, 1e-9);
                EXPECT_EQ(read->Orientation, job.Orientation);
            }
        }
    }
}

TEST(PictureGeometry, WhatTheJobCannotReadHasNone) {
    test::TScratchFolder scratch;
    const TBytes jpeg = PhotoJpeg(40, 30, 1, 300, 300);
    // Keeps only the first half of a valid JPEG, so its header starts out readable but the file
    // ends early.
    const TBytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    test::WriteText(scratch / "notes.jpg", "just text");
    test::WriteText(scratch / "empty.png", "");
    for (const std::string& path :
         {scratch.WriteFile("cut.jpg", cut), scratch / "notes.jpg", scratch / "empty.png",
          scratch / "missing.jpg", scratch.Path()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ReadPictureGeometry(path, true).has_value());
    }
}

// Options of a page; the rest as the defaults.
TConversionOptions Page(const std::string& paper, bool portrait = true, bool stretch = true,
                        int imageSize = TConversionOptions::FitToPage, int sideMargins = 0) {
    TConversionOptions options;
    options.Paper = paper;
    options.Portrait = portrait;
    options.Stretch = stretch;
    options.ImageSize = imageSize;
    // The same margin goes on both sides, so 300 takes 600 points of the page's width.
    options.LeftOffset = sideMargins;
    options.RightOffset = sideMargins;
    return options;
}

// The facts of a description in a line: "A4 portrait, 484 dpi, blurred".
std::string Summary(const TPageDescription& description) {
    // Formats millimetres to one decimal place: 3 inches prints as 76.2.
    const auto mm = [](double value) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    std::string line;
    const std::string turn = description.Portrait ? " portrait" : " landscape";
    switch (description.Paper) {
    case TPageDescription::TPaper::Named:
        line = description.PaperName + turn;
        break;
    case TPageDescription::TPaper::Custom:
        line = mm(description.WidthMm) + " x " + mm(description.HeightMm) + " mm" + turn;
        break;
    case TPageDescription::TPaper::FitPicture:
        line = "fits " + mm(description.WidthMm) + " x " + mm(description.HeightMm) + " mm";
        break;
    case TPageDescription::TPaper::EachPicture:
        line = "each picture";
        break;
    }
    // The resolution appears only when the description has one, which it lacks when there is no
    // picture or no room for one.
    if (description.DotsPerInch > 0) {
        line += ", " + std::to_string(description.DotsPerInch) + " dpi";
    }
    return description.Blurred ? line + ", blurred" : line;
}

TEST(PageDescription, PaperOrientationResolutionAndBlur) {
    const TPictureGeometry photo{4000, 3000, {300, 300}, 1};
    const TPictureGeometry turned{4000, 3000, {300, 300}, 6};
    const TPictureGeometry small{400, 300, {}, 1};
    const TPictureGeometry scan{900, 2400, {300, 300}, 1};
    struct TCase {
        const char* Name;
        TConversionOptions Options;
        std::optional<TPictureGeometry> Picture;
        const char* Summary;
    };
    // 4000 pixels over 595 points is 484.03 dpi, shown as 484. The scan at 300 dpi is 3 by 8
    // inches, so its page fits at 76.2 by 203.2 mm.
    const TCase cases[] = {
        {"no picture", Page("A4"), std::nullopt, "A4 portrait"},
        {"no picture, page fits the picture", Page("image"), std::nullopt, "each picture"},
        // 4000 pixels over 595 points: 484 dpi.
        {"photo fitted", Page("A4"), photo, "A4 portrait, 484 dpi"},
        // Turned upright, its 4000 pixels go down the page's 612 points.
        {"turned photo on landscape Letter", Page("Letter", false), turned,
         "Letter landscape, 471 dpi"},
        {"custom paper", Page("100x150mm", false), photo, "150.0 x 100.0 mm landscape, 763 dpi"},
        {"page fits the picture", Page("image"), scan, "fits 76.2 x 203.2 mm, 300 dpi"},
        // 400 pixels stretched over 595 points.
        {"small picture enlarged", Page("A4"), small, "A4 portrait, 48 dpi, blurred"},
        // Without Stretch it keeps a pixel a point, the size it is taken at: not enlarged.
        {"small picture at its size", Page("A4", true, false), small, "A4 portrait, 72 dpi"},
        // At its own 100 dpi it is not enlarged, however low that is.
        {"low resolution at actual size", Page("A4", true, true, TConversionOptions::ActualSize),
         TPictureGeometry{400, 300, {100, 100}, 1}, "A4 portrait, 100 dpi"},
        // Enlarged from 300 to 149 dpi, and to 150.
        {"just sharp", Page("A4"), TPictureGeometry{1238, 900, {300, 300}, 1},
         "A4 portrait, 150 dpi"},
        {"just below sharp", Page("A4"), TPictureGeometry{1230, 900, {300, 300}, 1},
         "A4 portrait, 149 dpi, blurred"},
        {"margins leave no room", Page("A4", true, true, TConversionOptions::FitToPage, 300), photo,
         "A4 portrait"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Summary(DescribePage(c.Options, c.Picture)), c.Summary);
    }
}

} // namespace
} // namespace mosaro
