// Real PDF readers: one document with a page per kind of image must pass qpdf's check and
// render in poppler to the pixels of its source.
#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "pdf/PdfImage.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ScratchFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace mosaro {
namespace {

using test::TJpegColour;
using test::TJpegFixtureOptions;
using test::TRgbRaster;
using TBytes = std::vector<std::uint8_t>;

constexpr int kWidth = 48;
constexpr int kHeight = 32;

TRgbRaster Raster(const TBytes& pixels, int components) {
    TRgbRaster raster{kWidth, kHeight, {}};
    for (std::size_t i = 0; i < pixels.size(); i += components) {
        for (int c = 0; c < 3; ++c) {
            raster.Pixels.push_back(pixels[i + (components == 1 ? 0 : c)]);
        }
    }
    return raster;
}

TBytes Jpeg(TJpegColour colour, const std::function<void(TJpegFixtureOptions&)>& adjust = {}) {
    TJpegFixtureOptions options;
    options.Colour = colour;
    options.Width = kWidth;
    options.Height = kHeight;
    if (adjust) {
        adjust(options);
    }
    return test::GradientJpeg(options);
}

struct TPage {
    std::string Name;
    std::function<TPdfImage*(TPdfDocument&)> Make;
    TRgbRaster Expected; // empty for pages compared with another page
    double MeanTolerance;
    int LargestTolerance;
};

class ImagesInRealReaders : public testing::Test {
protected:
    void SetUp() override {
        const TBytes rgb = test::GradientPixels(kWidth, kHeight, 3);
        const TRgbRaster rgbRaster = Raster(rgb, 3);
        const TRgbRaster greyRaster = Raster(test::GradientPixels(kWidth, kHeight, 1), 1);
        TBytes rgba;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            rgba.insert(rgba.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2],
                                     static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255 - i % 256)});
        }

        AddFile("jpeg_grey", Jpeg(TJpegColour::Grey), greyRaster, 2, 16);
        AddFile("jpeg_rgb", Jpeg(TJpegColour::Rgb), rgbRaster, 2, 16);
        AddFile("jpeg_progressive", Jpeg(TJpegColour::Rgb, [](auto& o) { o.Progressive = true; }),
                rgbRaster, 2, 16);
        AddFile("jpeg_restarts", Jpeg(TJpegColour::Rgb, [](auto& o) { o.RestartRows = 1; }),
                rgbRaster, 2, 16);
        AddFile("jpeg_cmyk_plain", Jpeg(TJpegColour::Cmyk, [](auto& o) { o.AdobeMarker = false; }),
                {}, 0, 0);
        AddFile("jpeg_cmyk_adobe", Jpeg(TJpegColour::Cmyk), {}, 0, 0);
        AddFile("jpeg_ycck", Jpeg(TJpegColour::Ycck), {}, 0, 0);
        AddPicture<TJpegImage>("jpeg_reencoded", Jpeg(TJpegColour::Rgb), rgbRaster, 3.5, 24);
        AddPicture<TGdiPlusPicture>("png_alpha", test::EncodePngRgba(kWidth, kHeight, rgba),
                                    Raster(test::OverWhite(rgba), 3), 0.1, 1);
        AddPicture<TGdiPlusPicture>("bmp24", test::EncodeBmp24(kWidth, kHeight, rgb), rgbRaster, 0,
                                    0);
        AddIndexedBitmap();
    }

    void AddFile(const std::string& name, const TBytes& file, TRgbRaster expected, double mean,
                 int largest) {
        const std::string path = Scratch.WriteFile(name + ".jpg", file);
        Pages.push_back({name,
                         [path](TPdfDocument& document) {
                             return TPdfImage::CreateFromJpegFile(document, path);
                         },
                         std::move(expected), mean, largest});
    }

    template <class TPicture>
    void AddPicture(const std::string& name, const TBytes& file, TRgbRaster expected, double mean,
                    int largest) {
        auto picture = std::make_shared<TPicture>();
        picture->LoadFromMemory(file.data(), file.size());
        Pages.push_back({name,
                         [picture](TPdfDocument& document) {
                             return TPdfImage::CreateFromPicture(document, *picture);
                         },
                         std::move(expected), mean, largest});
    }

    void AddIndexedBitmap() {
        auto bitmap = std::make_shared<TBitmap>(kWidth, kHeight, 8);
        std::vector<TPaletteEntry> palette(256);
        for (int i = 0; i < 256; ++i) {
            palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 7), 0};
        }
        bitmap->SetPalette(palette);
        TRgbRaster expected{kWidth, kHeight, {}};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto index = static_cast<std::uint8_t>(x * 5 + y);
                bitmap->ScanLine(y)[x] = index;
                expected.Pixels.insert(
                    expected.Pixels.end(),
                    {palette[index].Red, palette[index].Green, palette[index].Blue});
            }
        }
        Pages.push_back({"bitmap_indexed",
                         [bitmap](TPdfDocument& document) {
                             return TPdfImage::CreateFromPicture(document, *bitmap);
                         },
                         std::move(expected), 0, 0});
    }

    int PageOf(const std::string& name) const {
        for (std::size_t i = 0; i < Pages.size(); ++i) {
            if (Pages[i].Name == name) {
                return static_cast<int>(i) + 1;
            }
        }
        throw std::runtime_error("no page " + name);
    }

    test::TScratchFolder Scratch;
    std::vector<TPage> Pages;
};

TEST_F(ImagesInRealReaders, EveryKindPassesQpdfAndRendersLikeItsSource) {
    std::string pdfPath;
    {
        TPdfDocument document;
        document.SetJpegQuality(75);
        document.SetDefaultPageWidth(kWidth);
        document.SetDefaultPageHeight(kHeight);
        for (std::size_t i = 0; i < Pages.size(); ++i) {
            document.AddPage();
            TPdfImage* image = Pages[i].Make(document);
            ASSERT_EQ(image->PixelWidth(), kWidth) << Pages[i].Name;
            const std::string name = "Img" + std::to_string(i);
            document.RegisterXObject(image, name);
            document.Canvas().DrawXObject(name, 0, 0, kWidth, kHeight);
        }
        pdfPath = Scratch.Path() + "/images.pdf";
        ASSERT_TRUE(document.SaveToFile(pdfPath));
    }

    const test::TProgramRun check = test::QpdfCheck(pdfPath);
    EXPECT_EQ(check.ExitCode, 0) << check.Output;

    for (std::size_t i = 0; i < Pages.size(); ++i) {
        const TPage& page = Pages[i];
        if (page.Expected.Pixels.empty()) {
            continue;
        }
        SCOPED_TRACE(page.Name);
        const TRgbRaster rendered = test::RenderPage(pdfPath, static_cast<int>(i) + 1, Scratch);
        const test::TRasterDifference difference = test::Compare(rendered, page.Expected);
        EXPECT_LE(difference.Mean, page.MeanTolerance);
        EXPECT_LE(difference.Largest, page.LargestTolerance);
    }

    // CMYK: whichever way the file stores its inks, the page shows the same colours, and the
    // top left corner (no cyan or magenta, full yellow, half black) is a dark yellow, not
    // the blue that inverted inks would give.
    const TRgbRaster plain = test::RenderPage(pdfPath, PageOf("jpeg_cmyk_plain"), Scratch);
    for (const char* name : {"jpeg_cmyk_adobe", "jpeg_ycck"}) {
        SCOPED_TRACE(name);
        const TRgbRaster rendered = test::RenderPage(pdfPath, PageOf(name), Scratch);
        EXPECT_LE(test::Compare(rendered, plain).Mean, 3.0);
        EXPECT_GT(rendered.At(0, 0)[0], rendered.At(0, 0)[2] + 60);
    }
    EXPECT_GT(plain.At(0, 0)[0], plain.At(0, 0)[2] + 60);
}

} // namespace
} // namespace mosaro
