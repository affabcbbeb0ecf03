// Images prepared away from the document (as the job's workers do) must give exactly the file
// that the image made in place gives, and their content must come back unchanged at save.
#include "base/FileSource.h"
#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::TJpegColour;
using test::TJpegFixtureOptions;
using TBytes = std::vector<std::uint8_t>;

std::string SaveDocument(TPdfDocument& document) {
    THeapMemoryStream out;
    document.SaveToStream(out, TPdfDateTime{2024, 5, 6, 7, 8, 9});
    return {reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// A document whose one page shows the image that make enters.
std::string DocumentWith(const std::function<TPdfImage*(TPdfDocument&)>& make, int quality) {
    TPdfDocument document;
    document.Info().SetCreationDate(TPdfDateTime{2024, 5, 6, 7, 8, 9});
    document.SetJpegQuality(quality);
    document.AddPage();
    document.RegisterXObject(make(document), "Img0");
    return SaveDocument(document);
}

TBytes Jpeg(TJpegColour colour, bool progressive = false, int width = 33, int height = 21) {
    TJpegFixtureOptions options;
    options.Colour = colour;
    options.Width = width;
    options.Height = height;
    options.Progressive = progressive;
    return test::GradientJpeg(options);
}

template <class TPicture>
std::unique_ptr<TGraphic> Loaded(const TBytes& bytes) {
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromMemory(bytes.data(), bytes.size());
    return picture;
}

std::unique_ptr<TGraphic> PaletteBitmap(int bits) {
    auto bitmap = std::make_unique<TBitmap>(23, 9, bits);
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < (1 << bits); ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(255 - i), 0});
    }
    bitmap->SetPalette(palette);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < static_cast<int>(bitmap->RowSize()); ++x) {
            bitmap->ScanLine(y)[x] = static_cast<std::uint8_t>(x * 31 + y * 17);
        }
    }
    return bitmap;
}

std::unique_ptr<TGraphic> TrueColourBitmap(int bits) {
    auto bitmap = std::make_unique<TBitmap>(31, 17, bits);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < static_cast<int>(bitmap->RowSize()); ++x) {
            bitmap->ScanLine(y)[x] = static_cast<std::uint8_t>(x * 5 + y * 11);
        }
    }
    return bitmap;
}

TEST(PreparedImage, GivesTheFileOfTheImageMadeInPlace) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TGraphic>()> Make;
        int Quality;
    };
    TBytes rgba;
    for (int i = 0; i < 40 * 30; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                                 200, static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i)});
    }
    const TBytes png = test::EncodePngRgba(40, 30, rgba);
    const TBytes tinyPng = test::EncodePngRgb(5, 6, TBytes(90, 0x40));
    const TBytes bmp = test::EncodeBmp24(19, 7, test::GradientPixels(19, 7, 3));
    const std::vector<TCase> cases = {
        {"png_with_alpha", [&] { return Loaded<TGdiPlusPicture>(png); }, 0},
        {"png_too_short_to_deflate", [&] { return Loaded<TGdiPlusPicture>(tinyPng); }, 75},
        {"bmp", [&] { return Loaded<TGdiPlusPicture>(bmp); }, 0},
        {"png_under_a_jpeg_name", [&] { return Loaded<TJpegImage>(png); }, 0},
        {"bitmap_8_bits", [] { return PaletteBitmap(8); }, 0},
        {"bitmap_4_bits", [] { return PaletteBitmap(4); }, 0},
        {"bitmap_1_bit", [] { return PaletteBitmap(1); }, 0},
        {"bitmap_24_bits", [] { return TrueColourBitmap(24); }, 0},
        {"bitmap_32_bits", [] { return TrueColourBitmap(32); }, 0},
        {"jpeg_reencoded", [] { return Loaded<TJpegImage>(Jpeg(TJpegColour::Rgb)); }, 75},
        {"jpeg_original", [] { return Loaded<TJpegImage>(Jpeg(TJpegColour::Grey)); }, 0},
        {"cmyk_jpeg_original", [] { return Loaded<TJpegImage>(Jpeg(TJpegColour::Cmyk)); }, 0},
        {"cmyk_jpeg_reencoded", [] { return Loaded<TJpegImage>(Jpeg(TJpegColour::Ycck)); }, 30},
    };
    TPdfSpool spool;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TGraphic> inPlace = c.Make();
        const std::string expected = DocumentWith(
            [&](TPdfDocument& document) {
                return TPdfImage::CreateFromPicture(document, *inPlace);
            },
            c.Quality);
        const std::string prepared = DocumentWith(
            [&](TPdfDocument& document) {
                TPreparedImage image = PreparePicture(c.Make(), c.Quality, true, spool);
                return TPdfImage::CreateFromPrepared(document, std::move(image));
            },
            c.Quality);
        EXPECT_TRUE(prepared == expected);
    }
}

TEST(PreparedImage, JpegFileGivesTheFileEmbeddedInPlace) {
    const test::TScratchFolder scratch;
    const std::vector<std::pair<const char*, TBytes>> files = {
        {"grey", Jpeg(TJpegColour::Grey)},
        {"rgb_progressive", Jpeg(TJpegColour::Rgb, true)},
        {"cmyk_adobe", Jpeg(TJpegColour::Cmyk)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = scratch.WriteFile(std::string(name) + ".jpg", bytes);
        const std::string expected = DocumentWith(
            [&](TPdfDocument& document) { return TPdfImage::CreateFromJpegFile(document, path); },
            0);
        const std::string prepared = DocumentWith(
            [&](TPdfDocument& document) {
                TFileSource file;
                EXPECT_TRUE(file.Open(path));
                TPreparedImage image;
                EXPECT_TRUE(PrepareJpegFile(file, image));
                return TPdfImage::CreateFromPrepared(document, std::move(image));
            },
            0);
        EXPECT_TRUE(prepared == expected);
    }
}

TEST(PreparedImage, JpegFileChangedBeforeTheSaveFailsNamingIt) {
    const test::TScratchFolder scratch;
    const TBytes original = Jpeg(TJpegColour::Rgb);
    TBytes sameSize = original;
    sameSize[sameSize.size() / 2] ^= 0x55;
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
        {"rewritten_in_place",
         [&](const std::string& path) {
             // Same size; only the modification time tells.
             const auto before = std::filesystem::last_write_time(path);
             test::WriteBytes(path, sameSize);
             std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
         }},
        {"replaced",
         [&](const std::string& path) {
             const std::string other = path + ".new";
             test::WriteBytes(other, original);
             std::filesystem::rename(other, path);
         }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::string path = scratch.WriteFile("photo.jpg", original);
        const std::string output = scratch.Join("out.pdf");
        TPdfDocument document;
        document.AddPage();
        TFileSource file;
        ASSERT_TRUE(file.Open(path));
        TPreparedImage image;
        ASSERT_TRUE(PrepareJpegFile(file, image));
        document.RegisterXObject(TPdfImage::CreateFromPrepared(document, std::move(image)), "Img0");
        change(path);
        std::string error;
        EXPECT_FALSE(document.SaveToFile(output, &error));
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(PreparedImage, SpoolIsUnnamedAndGivesBackWhatWasStored) {
    const test::TScratchFolder scratch;
    const std::string folder = scratch.Join("tmp");
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    {
        TPdfSpool spool;
        const std::string first(70000, 'a');
        const std::string second = "bcd";
        const std::int64_t at = spool.Append(first.data(), first.size());
        const std::int64_t next = spool.Append(second.data(), second.size());
        THeapMemoryStream out;
        spool.CopyTo(next, 3, out);
        spool.CopyTo(at, static_cast<std::int64_t>(first.size()), out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()),
                              static_cast<std::size_t>(out.Size())),
                  second + first);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    unsetenv("TMPDIR");
}

} // namespace
} // namespace mosaro
