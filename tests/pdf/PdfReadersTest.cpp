// Files written by the engine, read back by independent PDF readers.
#include "pdf/PdfDocument.h"
#include "tests/pdf/PdfTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace mosaro {
namespace {

using test::ReadFile;
using test::TScratchFolder;
using test::TTestImage;

struct TRgb {
    int R;
    int G;
    int B;
};

struct TRaster {
    int Width = 0;
    int Height = 0;
    std::string Pixels;
    TRgb At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {static_cast<unsigned char>(Pixels[i]), static_cast<unsigned char>(Pixels[i + 1]),
                static_cast<unsigned char>(Pixels[i + 2])};
    }
};

// Renders one page at 72 dpi, one pixel per point.
TRaster Render(const std::string& pdf, int page, const std::string& prefix) {
    std::string output;
    std::string command = std::string(MOSARO_PDFTOPPM) + " -r 72 -singlefile -f " +
                          std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                          "' '" + prefix + "'";
    EXPECT_EQ(test::Run(command, output), 0) << output;
    EXPECT_EQ(output, "") << "pdftoppm complained";
    std::string ppm = ReadFile(prefix + ".ppm");
    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    TRaster raster;
    header >> magic >> raster.Width >> raster.Height >> maxValue;
    header.get();
    raster.Pixels = ppm.substr(static_cast<std::size_t>(header.tellg()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(raster.Pixels.size(), static_cast<std::size_t>(raster.Width * raster.Height * 3));
    return raster;
}

void ExpectColour(const TRaster& raster, int x, int y, TRgb expected, int tolerance = 8) {
    TRgb got = raster.At(x, y);
    EXPECT_NEAR(got.R, expected.R, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.G, expected.G, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.B, expected.B, tolerance) << "at " << x << "," << y;
}

class PdfReaders : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(MOSARO_QPDF).find("NOTFOUND") != std::string::npos ||
            std::string(MOSARO_PDFTOPPM).find("NOTFOUND") != std::string::npos) {
            GTEST_FAIL() << "qpdf and pdftoppm are needed (scripts/deps.sh installs them)";
        }
    }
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
    auto* quad = NewRegistered<TTestImage>(
        document, 2, 2, std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    document.RegisterXObject(quad, "Img0");
    document.Canvas().DrawXObject("Img0", 20, 30, 40, 40);

    // Page 2: a 64 x 64 gradient, large enough to be deflated, drawn at one point per pixel.
    document.SetDefaultPageWidth(64);
    document.SetDefaultPageHeight(64);
    document.AddPage();
    std::vector<std::uint8_t> gradient;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            gradient.insert(gradient.end(), {static_cast<std::uint8_t>(x * 4),
                                             static_cast<std::uint8_t>(y * 4), 128});
        }
    }
    document.RegisterXObject(NewRegistered<TTestImage>(document, 64, 64, gradient), "Img1");
    document.Canvas().DrawXObject("Img1", 0, 0, 64, 64);

    std::string pdf = Folder.File("readers.pdf");
    ASSERT_TRUE(document.SaveToFile(pdf));
    ASSERT_NE(ReadFile(pdf).find("/Filter [/FlateDecode ]"), std::string::npos);

    std::string output;
    EXPECT_EQ(test::Run(std::string(MOSARO_QPDF) + " --check '" + pdf + "'", output), 0) << output;
    EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;

    TRaster first = Render(pdf, 1, Folder.File("page1"));
    ASSERT_EQ(first.Width, 100);
    ASSERT_EQ(first.Height, 100);
    // Rows run top down on screen; the image spans x 20..60 and y 30..70 from the top.
    ExpectColour(first, 30, 40, {255, 0, 0});
    ExpectColour(first, 50, 40, {0, 255, 0});
    ExpectColour(first, 30, 60, {0, 0, 255});
    ExpectColour(first, 50, 60, {0, 0, 0});
    ExpectColour(first, 10, 10, {255, 255, 255});
    ExpectColour(first, 70, 80, {255, 255, 255});

    TRaster second = Render(pdf, 2, Folder.File("page2"));
    ASSERT_EQ(second.Width, 64);
    for (auto [x, y] : {std::pair{5, 7}, std::pair{40, 20}, std::pair{60, 60}}) {
        ExpectColour(second, x, y, {x * 4, y * 4, 128});
    }
}

} // namespace
} // namespace mosaro
