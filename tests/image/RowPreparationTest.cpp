// Pictures prepared row by row, as they are decoded, must give exactly the image that the same
// picture decoded whole gives, while holding at most one byte per pixel of it.
#include "codec/DecodedImage.h"
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "codec/RowSource.h"
#include "codec/TiffReader.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

std::string DocumentWith(TPreparedImage image) {
    TPdfDocument document;
    document.Info().SetCreationDate(TPdfDateTime{2024, 5, 6, 7, 8, 9});
    document.AddPage();
    document.RegisterXObject(TPdfImage::CreateFromPrepared(document, std::move(image)), "Img0");
    THeapMemoryStream out;
    document.SaveToStream(out, TPdfDateTime{2024, 5, 6, 7, 8, 9});
    return {reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// Red, green, blue pixels of width x height, each given by at(x, y) as 0xRRGGBB.
TBytes Rgb(int width, int height, const std::function<std::uint32_t(int, int)>& at) {
    TBytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t colour = at(x, y);
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(colour >> 16),
                        static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour)});
        }
    }
    return rgb;
}

// The pixels with alpha from alpha(x, y).
TBytes WithAlpha(const TBytes& rgb, int width, const std::function<std::uint8_t(int, int)>& alpha) {
    TBytes rgba;
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        const int x = static_cast<int>(i % width);
        const int y = static_cast<int>(i / width);
        rgba.insert(rgba.end(), {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], alpha(x, y)});
    }
    return rgba;
}

std::uint32_t Grey(int value) {
    return static_cast<std::uint32_t>(value & 0xFF) * 0x010101U;
}

TEST(RowPreparation, GivesTheImageOfTheWholePictureHoldingAtMostOneBytePerPixel) {
    constexpr int W = 61;
    constexpr int H = 47;
    const TBytes photo = test::PhotoLikePixels(W, H, 7);
    // Grey on top, then colours: what was held must go out in the form the end decides.
    const auto greyThenPhoto = [&](int greys) {
        return Rgb(W, H, [&](int x, int y) {
            if (y < H / 2) {
                return Grey((x + y) % greys * (255 / (greys - 1)));
            }
            const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 3;
            return std::uint32_t{photo[i]} << 16 | std::uint32_t{photo[i + 1]} << 8 | photo[i + 2];
        });
    };
    const TBytes screenshot = WithAlpha(
        Rgb(W, H, [](int x, int y) { return (x / 8 + y / 8) % 2 != 0 ? 0x2060C0U : 0xF0F0F0U; }), W,
        [](int x, int /*y*/) { return static_cast<std::uint8_t>(x < 5 ? 0 : 255); });
    const TBytes bilevel =
        Rgb(W, H, [](int x, int y) { return (x * y) % 7 == 0 ? 0U : Grey(255); });
    // Rows of a bitmap are read a block at a time from its end: this one takes several.
    constexpr int BigW = 700;
    constexpr int BigH = 900;

    struct TCase {
        const char* Name;
        TBytes File;
        int Quality; // 0: samples; else re-encoded as JPEG at this quality
    };
    const std::vector<TCase> cases = {
        {"bmp_photo", test::EncodeBmp24(W, H, photo), 0},
        {"bmp_in_blocks", test::EncodeBmp24(BigW, BigH, test::PhotoLikePixels(BigW, BigH, 2)), 0},
        {"png_photo_with_alpha",
         test::EncodePngRgba(
             W, H,
             WithAlpha(photo, W,
                       [](int x, int y) { return static_cast<std::uint8_t>(x * 4 + y); })),
         0},
        {"png_few_colours_with_alpha", test::EncodePngRgba(W, H, screenshot), 0},
        {"png_grey_levels",
         test::EncodePngRgb(W, H, Rgb(W, H, [](int x, int y) { return Grey((x + y) % 4 * 85); })),
         0},
        {"png_black_and_white", test::EncodePngRgb(W, H, bilevel), 0},
        {"png_grey_then_palette",
         // The first colour comes after greys in its row.
         test::EncodePngRgb(W, H,
                            Rgb(W, H,
                                [](int x, int y) {
                                    if (y < H / 2) {
                                        return Grey(x * 4);
                                    }
                                    return x % 5 == 0 ? Grey(200) : 0x102030U * (x % 5);
                                })),
         0},
        {"png_grey_then_photo", test::EncodePngRgb(W, H, greyThenPhoto(16)), 0},
        {"png_all_greys_then_photo", test::EncodePngRgb(W, H, greyThenPhoto(256)), 0},
        {"jpeg_reencoded", test::EncodeJpeg({.Width = W, .Height = H}, photo), 75},
        {"grey_jpeg_reencoded",
         test::EncodeJpeg({.Width = W, .Height = H, .Colour = test::TJpegColour::Grey},
                          TBytes(static_cast<std::size_t>(W) * H, 90)),
         75},
        {"png_grey_then_photo_as_jpeg", test::EncodePngRgb(W, H, greyThenPhoto(16)), 60},
        {"png_with_alpha_as_jpeg", test::EncodePngRgba(W, H, screenshot), 60},
    };
    TPdfSpool spool;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TGdiPlusPicture> whole;
        if (c.Quality != 0) {
            whole = std::make_unique<TJpegImage>();
        } else {
            whole = std::make_unique<TGdiPlusPicture>();
        }
        whole->LoadFromMemory(c.File.data(), c.File.size());
        ASSERT_FALSE(whole->Empty());
        const auto pixels = static_cast<std::uint64_t>(whole->Width()) * whole->Height();
        const std::string expected =
            DocumentWith(PreparePicture(std::move(whole), c.Quality, true, spool));

        TMemoryReader file(c.File.data(), c.File.size());
        const std::unique_ptr<TRowSource> rows = OpenPictureRows(file);
        ASSERT_NE(rows, nullptr);
        const std::uint64_t before = PixelBytesAllocatedOnThisThread();
        TPreparedImage prepared;
        ASSERT_TRUE(PreparePictureRows(*rows, c.Quality, spool, prepared));
        EXPECT_LE(PixelBytesAllocatedOnThisThread() - before, pixels);
        EXPECT_TRUE(DocumentWith(std::move(prepared)) == expected);
    }
}

// A one-page TIFF of 8-bit samples in two strips, kept in memory.
TBytes TiffOf(int width, int height, int samples, std::uint16_t photometric, const TBytes& data) {
    const test::TScratchFolder folder;
    const std::string path = folder / "page.tif";
    {
        const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, (height + 1) / 2);
        for (int y = 0; y < height; ++y) {
            TIFFWriteScanline(tiff.get(),
                              const_cast<std::uint8_t*>(data.data()) +
                                  static_cast<std::size_t>(y) * width * samples,
                              static_cast<std::uint32_t>(y), 0);
        }
    }
    return test::ReadBytes(path);
}

TEST(RowPreparation, TiffPagesGiveTheRowsOfTheWholeDecode) {
    constexpr int W = 37;
    constexpr int H = 29;
    const TBytes photo = test::PhotoLikePixels(W, H, 3);
    TBytes grey(static_cast<std::size_t>(W) * H);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<std::uint8_t>(i * 7);
    }
    const struct {
        const char* Name;
        TBytes File;
    } cases[] = {
        {"rgb", TiffOf(W, H, 3, PHOTOMETRIC_RGB, photo)},
        {"grey", TiffOf(W, H, 1, PHOTOMETRIC_MINISBLACK, grey)},
        {"grey_white_is_zero", TiffOf(W, H, 1, PHOTOMETRIC_MINISWHITE, grey)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryReader file(c.File.data(), c.File.size());
        TTiffReader tiff(file);
        ASSERT_TRUE(tiff.Open());
        TDecodedImage whole;
        ASSERT_TRUE(tiff.Decode(whole));
        const std::unique_ptr<TRowSource> rows = tiff.OpenRows();
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->Width(), W);
        ASSERT_EQ(rows->Height(), H);
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* row = rows->NextRow();
            ASSERT_NE(row, nullptr) << y;
            EXPECT_TRUE(std::equal(row, row + W * 4, whole.Row(y))) << "row " << y;
        }
        EXPECT_EQ(rows->NextRow(), nullptr);
    }
}

TEST(RowPreparation, DataCutShortMakesThePictureUnreadable) {
    constexpr int W = 40;
    constexpr int H = 30;
    const TBytes photo = test::PhotoLikePixels(W, H, 5);
    const std::vector<std::pair<const char*, TBytes>> files = {
        {"bmp", test::EncodeBmp24(W, H, photo)},
        {"png", test::EncodePngRgb(W, H, photo)},
        {"jpeg", test::EncodeJpeg({.Width = W, .Height = H}, photo)},
    };
    TPdfSpool spool;
    for (const auto& [name, bytes] : files) {
        for (const int quality : {0, 75}) {
            SCOPED_TRACE(std::string(name) + " at quality " + std::to_string(quality));
            const TBytes cut(bytes.begin(),
                             bytes.begin() + static_cast<long>(bytes.size() * 2 / 3));
            TMemoryReader file(cut.data(), cut.size());
            const std::unique_ptr<TRowSource> rows = OpenPictureRows(file);
            TPreparedImage prepared;
            EXPECT_TRUE(rows == nullptr || !PreparePictureRows(*rows, quality, spool, prepared));
        }
    }
}

} // namespace
} // namespace mosaro
