// Files written by the engine, read back by independent PDF readers.
#include "tests/support/PdfReaders.h"

#include "pdf/PdfDocument.h"
#include "tests/pdf/PdfTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace mosaro {
namespace {

using test::ReadText;
using test::TScratchFolder;
using test::TTestImage;

// Expected colours, as ints so that tests can compute them.
struct TRgb {
    int R;
    int G;
    int B;
};

// Renders one page at 72 dpi, one pixel per point.
test::TRgbRaster Render(const std::string& pdf, int page, const std::string& prefix) {
    // pdftoppm takes the page number as text for both -f and -l, so only that one page is
    // rendered, and -singlefile names the output prefix.ppm with no page suffix, which is the name
    // ReadPpm then opens.
    const std::string number = std::to_string(page);
    const test::TProgramRun run = test::RunTool(
        {MOSARO_PDFTOPPM, "-r", "72", "-singlefile", "-f", number, "-l", number, pdf, prefix});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // Any output at all, even a warning, fails the test, so the reader has to accept the file
    // without a word.
    EXPECT_EQ(run.Output, "") << "pdftoppm complained";
    return test::ReadPpm(prefix + ".ppm");
}

// Each channel is compared on its own and may differ from the expected value by up to tolerance, 8
// by default.
void ExpectColour(const test::TRgbRaster& raster, int x, int y, TRgb expected, int tolerance = 8) {
    const std::uint8_t* got = raster.At(x, y);
    EXPECT_NEAR(got[0], expected.R, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got[1], expected.G, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got[2], expected.B, tolerance) << "at " << x << "," << y;
}

class PdfReaders : public ::testing::Test {
protected:
    void SetUp() override {
        // A tool path that contains NOTFOUND marks a reader that was not found when building; the
        // test then fails instead of being skipped.
        if (std::string(MOSARO_QPDF).find("NOTFOUND") != std::string::npos ||
            std::string(MOSARO_PDFTOPPM).find("NOTFOUND") != std::string::npos) {
            GTEST_FAIL() << "qpdf and pdftoppm are needed (scripts/deps.sh installs them)";
        }
    }
    // Each test gets its own scratch folder, which holds the saved PDF and the rendered pages.
    TScratchFolder Folder;
};

TEST_F(PdfReaders, QpdfFindsNoFaultAndPopplerDrawsTheImagesInPlace) {
    TPdfDocument document(0);
    document.Info().SetTitle("Caf\xC3\xA9 (test) \\ \xE2\x82\xAC");
    document.Info().SetCreator("Mosaro");

    // Page 1: 2 x 2 pixels, red green / blue black, stretched over 40 x 40 points at (20, 30).
    document.SetDefaultPageWidth(100);
    document.SetDefaultPageHeight(100);
    document.AddPage();
    // The twelve bytes are the four RGB pixels in row order: red then green in the first row, blue
    // then black in the second.
    auto* quad = NewRegistered<TTestImage>(
        document, 2, 2, std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    document.RegisterXObject(quad, "Img0");
    // On a 100-point page, placing the 40-point image at y 30 leaves 30 points above it, so it
    // covers rows 30..70 whether counted from the bottom or from the top.
    document.Canvas().DrawXObject("Img0", 20, 30, 40, 40);

    // Page 2: a 64 x 64 gradient, large enough to be deflated, drawn at one point per pixel.
    document.SetDefaultPageWidth(64);
    document.SetDefaultPageHeight(64);
    document.AddPage();
    std::vector<std::uint8_t> gradient;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Each pixel is (x*4, y*4, 128), so red and green rise to 252 along x and y; the whole
            // image is 64 * 64 * 3 = 12288 bytes.
            gradient.insert(gradient.end(), {static_cast<std::uint8_t>(x * 4),
                                             static_cast<std::uint8_t>(y * 4), 128});
        }
    }
    document.RegisterXObject(NewRegistered<TTestImage>(document, 64, 64, gradient), "Img1");
    document.Canvas().DrawXObject("Img1", 0, 0, 64, 64);

    std::string pdf = (Folder / "readers.pdf");
    ASSERT_TRUE(document.SaveToFile(pdf));
    // The search is for the exact bytes the writer puts out, array spacing included, so a change
    // in how arrays are written breaks this check.
    ASSERT_NE(ReadText(pdf).find("/Filter [/FlateDecode ]"), std::string::npos);

    // A zero exit code alone would let warnings through, so the output is also checked for qpdf's
    // all-clear line and for the absence of any WARNING.
    const test::TProgramRun check = test::RunTool({MOSARO_QPDF, "--check", pdf});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.Output;
    EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

    test::TRgbRaster first = Render(pdf, 1, (Folder / "page1"));
    ASSERT_EQ(first.Width, 100);
    ASSERT_EQ(first.Height, 100);
    // Rows run top down on screen; the image spans x 20..60 and y 30..70 from the top.
    ExpectColour(first, 30, 40, {255, 0, 0});
    ExpectColour(first, 50, 40, {0, 255, 0});
    ExpectColour(first, 30, 60, {0, 0, 255});
    ExpectColour(first, 50, 60, {0, 0, 0});
    // Points outside 20..60 by 30..70 must keep the white page background.
    ExpectColour(first, 10, 10, {255, 255, 255});
    ExpectColour(first, 70, 80, {255, 255, 255});

    test::TRgbRaster second = Render(pdf, 2, (Folder / "page2"));
    ASSERT_EQ(second.Width, 64);
    // At 72 dpi a raster pixel is one point, so raster (x, y) falls on image pixel (x, y) and its
    // colour can be computed: (40, 20) gives (160, 80, 128).
    for (auto [x, y] : {std::pair{5, 7}, std::pair{40, 20}, std::pair{60, 60}}) {
        ExpectColour(second, x, y, {x * 4, y * 4, 128});
    }
}

} // namespace
} // namespace mosaro
