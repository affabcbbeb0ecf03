// mosaro-cli on photos that carry an Exif orientation, with --sort and --reverse, and with
// SOURCE_DATE_EPOCH. What an upright photo looks like comes from an independent reader: PIL's
// ImageOps.exif_transpose.

#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mosaro {
namespace {

using test::ShellQuote;
using test::TRgb;
using test::TScratchFolder;

// Debian's interpreter, where python3-pil installs PIL (a python3 earlier on PATH may be
// another installation without it).
constexpr const char* Python = "/usr/bin/python3";

// Fixture giving each test a fresh scratch folder: photos go under "work", and the program runs
// from there with its home and config folders inside "home", so each run sees only files the test
// made.
class PhotosAndOrder : public ::testing::Test {
protected:
    // Both folders must exist before the first Cli call, since its command starts with a cd into
    // "work" and a missing folder would fail the run.
    PhotosAndOrder() {
        std::filesystem::create_directories(Scratch / "home");
        std::filesystem::create_directories(Scratch / "work");
    }

    // Full path inside "work". Tests write files here, and Cli, started in that folder, can name
    // the same files relatively, as in "jpeg/o6.jpg".
    std::string At(const std::string& name) const { return Scratch.Join("work/" + name); }

    // The environment is taken by value so that the fixed entries can be added to the caller's
    // copy. Because emplace never replaces an existing key, a caller's own HOME or LC_ALL would
    // win over these defaults.
    test::TProgramRun Cli(const std::vector<std::string>& arguments,
                          std::map<std::string, std::string> environment = {}) const {
        // Every piece is shell-quoted, so spaces or quotes in paths and arguments reach the
        // program unchanged. The whole line then goes through "sh -c", so the cd applies to this
        // one run only.
        std::string line =
            "cd " + ShellQuote(Scratch / "work") + " && " + ShellQuote(MOSARO_CLI_PATH);
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        environment.emplace("HOME", Scratch / "home");
        environment.emplace("XDG_CONFIG_HOME", Scratch / "home/.config");
        // The C locale keeps the program's messages and number formats the same on every machine.
        environment.emplace("LC_ALL", "C");
        return test::RunShell("sh -c " + ShellQuote(line), environment);
    }

    // Each picture turned upright by PIL, saved as a PPM beside it.
    void Upright(const std::vector<std::string>& paths) const {
        // For each path p, PIL applies the Exif orientation, converts to RGB and writes p +
        // ".ppm", so "jpeg/o6.jpg" gives "jpeg/o6.jpg.ppm". The tests later read these files as
        // the expected pictures.
        std::string script = "import sys\nfrom PIL import Image, ImageOps\n"
                             "for p in sys.argv[1:]:\n"
                             "    ImageOps.exif_transpose(Image.open(p)).convert('RGB')"
                             ".save(p + '.ppm')\n";
        std::string line = ShellQuote(Python) + " -c " + ShellQuote(script);
        for (const auto& path : paths) {
            line += " " + ShellQuote(path);
        }
        const auto run = test::RunShell(line);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
    }

    TScratchFolder Scratch;
};

// Six blocks of 16 x 16 pixels in six colours, three across and two down: every turn and
// mirror of it looks different.
constexpr int Block = 16;
// Indexed by row * 3 + column, so the top row is red, green, blue and the bottom row is yellow,
// dark grey, magenta.
const TRgb BlockColours[] = {{220, 30, 30},  {30, 200, 60}, {40, 60, 210},
                             {240, 220, 40}, {30, 30, 30},  {200, 60, 220}};

// Row-major RGB of 48 x 32 pixels, 3 bytes each: 4608 bytes. For example, pixel (20, 20) lies in
// row 1, column 1, takes index 4 and is {30, 30, 30}.
std::vector<std::uint8_t> BlockPixels() {
    const int width = 3 * Block;
    const int height = 2 * Block;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TRgb colour = BlockColours[(y / Block) * 3 + x / Block];
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
    }
    return rgb;
}

// The page shows the upright picture at its size in points, centred on A4: the centre of
// each block must have the upright picture's colour there, and just outside is white.
void ExpectPageShows(const std::string& pdf, const test::TRgbRaster& upright) {
    // With --no-stretch, one pixel is one point on an A4 page of 595 x 842. A 48 x 32 picture
    // gives left 273 (integer division of 547 by 2), fromBottom 405 and top 405. A 32 x 48 turned
    // picture gives left 281 and top 397. Top is counted from the page's upper edge, which is the
    // origin RenderRegion uses.
    constexpr int Border = 4;
    const int left = (595 - upright.Width) / 2;
    const int fromBottom = (842 - upright.Height) / 2;
    const int top = 842 - fromBottom - upright.Height;
    // The rendered area reaches Border pixels past each side, so the white around the picture can
    // be checked too.
    const test::TRgbRaster region = test::RenderRegion(
        pdf, 1,
        {left - Border, top - Border, upright.Width + 2 * Border, upright.Height + 2 * Border});
    ASSERT_EQ(region.Width, upright.Width + 2 * Border);
    ASSERT_EQ(region.Height, upright.Height + 2 * Border);
    auto colourAt = [](const test::TRgbRaster& raster, int x, int y) {
        const std::uint8_t* p = raster.At(x, y);
        return TRgb{p[0], p[1], p[2]};
    };
    // Samples the centre of each 16-pixel block (x = 8, 24, 40 ...). The bounds come from the
    // upright picture, so the same loop covers both 48 x 32 and 32 x 48.
    for (int y = Block / 2; y < upright.Height; y += Block) {
        for (int x = Block / 2; x < upright.Width; x += Block) {
            const TRgb expected = colourAt(upright, x, y);
            const TRgb shown = colourAt(region, Border + x, Border + y);
            EXPECT_TRUE(test::Near(shown, expected))
                << "at " << x << "," << y << ": shown " << int(shown.Red) << " " << int(shown.Green)
                << " " << int(shown.Blue) << ", expected " << int(expected.Red) << " "
                << int(expected.Green) << " " << int(expected.Blue);
        }
    }
    const TRgb white{255, 255, 255};
    // Two pixels past the last picture column and row (the last column is at Border + Width - 1),
    // matching Border - 2 on the left and top, so the checks stay clear of edge pixels that may be
    // blended.
    const int right = Border + upright.Width + 1;
    const int bottom = Border + upright.Height + 1;
    EXPECT_TRUE(test::Near(colourAt(region, Border - 2, Border + Block / 2), white));
    EXPECT_TRUE(test::Near(colourAt(region, right, Border + Block / 2), white));
    EXPECT_TRUE(test::Near(colourAt(region, Border + Block / 2, Border - 2), white));
    EXPECT_TRUE(test::Near(colourAt(region, Border + Block / 2, bottom), white));
}

TEST_F(PhotosAndOrder, EveryOrientationLandsUprightAsAnIndependentReaderShowsIt) {
    const auto pixels = BlockPixels();
    const auto jpeg =
        test::EncodeJpeg({.Width = 3 * Block, .Height = 2 * Block, .Quality = 95}, pixels);
    const auto png = test::EncodePngRgb(3 * Block, 2 * Block, pixels);
    // 0 and 9 are no orientation: the photo stays as stored.
    const std::vector<int> orientations = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<std::string> photos;
    for (const int orientation : orientations) {
        // Even orientations use big-endian Exif and odd ones little-endian, so both byte orders
        // are read.
        const auto block = test::ExifBlock({.Orientation = orientation,
                                            .DateTaken = std::nullopt,
                                            .BigEndian = orientation % 2 == 0});
        const std::string name = "o" + std::to_string(orientation);
        test::WriteBytes(At("jpeg/" + name + ".jpg"), test::WithExifSegment(jpeg, block));
        test::WriteBytes(At("png/" + name + ".png"), test::WithExifChunk(png, block));
        photos.push_back(At("jpeg/" + name + ".jpg"));
        photos.push_back(At("png/" + name + ".png"));
    }
    Upright(photos);

    // Embedded unchanged (100), re-encoded (60), and decoded from PNG.
    for (const char* quality : {"100", "60"}) {
        // --separate with --same-folder writes one PDF beside each input. The JPEGs and PNGs sit
        // in separate folders, so o6.jpg and o6.png give different outputs.
        const auto run =
            Cli({"--separate", "--same-folder", "--no-stretch", "-q", quality, "jpeg", "png"});
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        for (const std::string& photo : photos) {
            SCOPED_TRACE(photo + " at quality " + quality);
            // "jpeg/o6.jpg" becomes "jpeg/o6.pdf".
            const std::string pdf = photo.substr(0, photo.rfind('.')) + ".pdf";
            ASSERT_TRUE(test::PassesQpdfCheck(pdf));
            ExpectPageShows(pdf, test::ReadPpm(photo + ".ppm"));
        }
    }

    // Switched off, a photo stored sideways stays as stored.
    const auto run = Cli({"--no-auto-rotate", "--no-stretch", "jpeg/o6.jpg", "-o", "asis.pdf"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    // PIL leaves orientation 1 as stored, so o1's PPM is exactly how the sideways o6 photo looks
    // when it is not turned.
    ExpectPageShows(At("asis.pdf"), test::ReadPpm(At("jpeg/o1.jpg.ppm")));
}

TEST_F(PhotosAndOrder, SortsOnceAfterEveryInputIsAdded) {
    test::WriteSolidJpeg(At("pics/img10.jpg"), 40, 30, test::Blue);
    test::WriteSolidJpeg(At("pics/img2.jpg"), 40, 30, test::Green);
    test::WriteSolidJpeg(At("more/img1.jpg"), 40, 30, test::Red);
    // Each test image is a solid colour, so the colour at the page's centre names its file.
    auto pageColours = [&](const std::string& pdf) {
        std::vector<std::string> names;
        for (int page = 1; page <= test::PageCount(pdf); ++page) {
            TRgb colour{};
            EXPECT_TRUE(test::RenderedColour(pdf, page, 0.5, 0.5, colour));
            names.emplace_back(test::Near(colour, test::Red)     ? "img1"
                               : test::Near(colour, test::Green) ? "img2"
                               : test::Near(colour, test::Blue)  ? "img10"
                                                                 : "?");
        }
        return names;
    };
    using TNames = std::vector<std::string>;
    struct TCase {
        std::vector<std::string> Arguments;
        TNames Pages;
    };
    // Within "pics", img2 comes before img10 in every case, which is natural order. The last case
    // keeps the command-line order (more, then pics) and only reverses it.
    const TCase cases[] = {
        {{"pics", "more"}, {"img1", "img2", "img10"}}, // adding sorts in natural order
        {{"pics", "more", "--sort", "name"}, {"img1", "img2", "img10"}},
        {{"--sort=NAME", "--reverse", "more/img1.jpg", "pics"}, {"img10", "img2", "img1"}},
        {{"--keep-order", "--reverse", "more", "pics"}, {"img10", "img2", "img1"}},
    };
    for (const TCase& c : cases) {
        auto arguments = c.Arguments;
        // Every case writes the same output name, and each run replaces the last file.
        arguments.insert(arguments.end(), {"-o", "sorted.pdf"});
        const auto run = Cli(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_EQ(pageColours(At("sorted.pdf")), c.Pages) << run.Output;
    }

    // By date taken: Exif dates win over file times.
    const auto jpeg =
        test::EncodeJpeg({.Width = 40, .Height = 30}, test::SolidPixels(40, 30, test::Red));
    auto dated = [&](const char* date) {
        return test::WithExifSegment(
            jpeg, test::ExifBlock({.Orientation = 1, .DateTaken = date, .BigEndian = false}));
    };
    // b carries the older date and a the newer one. c has no Exif date, so its freshly written
    // file time counts.
    test::WriteBytes(At("dated/b.jpg"), dated("2001:01:01 10:00:00"));
    test::WriteBytes(At("dated/a.jpg"), dated("2002:01:01 10:00:00"));
    test::WriteSolidJpeg(At("dated/c.jpg"), 40, 30, test::Green);
    const auto run = Cli({"--sort", "date", "--reverse", "dated", "-o", "dated.pdf"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    // c.jpg was written just now: newest, so first when reversed; then a (2002), then b (2001).
    TRgb colour{};
    ASSERT_TRUE(test::RenderedColour(At("dated.pdf"), 1, 0.5, 0.5, colour));
    EXPECT_TRUE(test::Near(colour, test::Green));

    // Each must end with usage exit code 2: an unknown sort key, --sort together with
    // --keep-order, and --sort taking "pics" as its key. wrong[1] tells the failing case apart.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--sort", "size", "pics"},
          std::vector<std::string>{"--sort", "name", "--keep-order", "pics"},
          std::vector<std::string>{"--sort", "pics"}}) {
        EXPECT_EQ(Cli(wrong).ExitCode, 2) << wrong[1];
    }
}

TEST_F(PhotosAndOrder, SourceDateEpochGivesIdenticalFiles) {
    test::WriteSolidJpeg(At("pics/a.jpg"), 40, 30, test::Blue);
    test::WriteSolidPng(At("pics/b.png"), 30, 40, test::Green);
    // An epoch of 0 is 1970-01-01 00:00:00 UTC, the CreationDate checked below.
    const std::map<std::string, std::string> epoch = {{"SOURCE_DATE_EPOCH", "0"}};
    At("first/out.pdf"); // makes the folders
    At("second/out.pdf");
    ASSERT_EQ(Cli({"pics", "-o", "first/out.pdf"}, epoch).ExitCode, 0);
    // Runs more than one second apart would differ under a one-second wall-clock timestamp. Equal
    // bytes therefore show that the time comes from SOURCE_DATE_EPOCH.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Cli({"pics", "-o", "second/out.pdf"}, epoch).ExitCode, 0);
    const std::string first = test::ReadText(At("first/out.pdf"));
    EXPECT_EQ(first, test::ReadText(At("second/out.pdf")));
    EXPECT_NE(first.find("/CreationDate (D:19700101000000Z)"), std::string::npos);

    // The help text must mention the features tested here.
    const std::string help = Cli({"--help"}).Output;
    EXPECT_NE(help.find("SOURCE_DATE_EPOCH"), std::string::npos);
    EXPECT_NE(help.find("--no-auto-rotate"), std::string::npos);
    EXPECT_NE(help.find("--sort name|date"), std::string::npos);
}

} // namespace
} // namespace mosaro
