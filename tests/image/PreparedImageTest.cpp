// Images prepared away from the document (as the job's workers do) must give exactly the file
// that the image made in place gives, and their content must come back unchanged at save.
#include "base/FileSource.h"
#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfErrors.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfSpool.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

using test::TJpegColour;
using test::TJpegFixtureOptions;
using TBytes = std::vector<std::uint8_t>;

// The save date is fixed, so two saves of the same content can be compared byte for byte.
std::string SaveDocument(TPdfDocument& document) {
    THeapMemoryStream out;
    document.SaveToStream(out, TPdfDateTime{2024, 5, 6, 7, 8, 9});
    return {reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// A document whose one page shows the image that make enters.
std::string DocumentWith(const std::function<TPdfImage*(TPdfDocument&)>& make, int quality) {
    TPdfDocument document;
    // Both dates are fixed, so the files from the two routes differ only through what make does.
    document.Info().SetCreationDate(TPdfDateTime{2024, 5, 6, 7, 8, 9});
    // The same quality goes to the document here and to PreparePicture in the first test, so both
    // routes encode alike.
    document.SetJpegQuality(quality);
    document.AddPage();
    // The image is registered as "Img0" on both routes, so the resource names in the files match.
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

// Builds a 23 x 9 bitmap with a palette of 2^bits entries. With 8 bits the i * 13 and i * 7 values
// wrap through the uint8_t cast.
std::unique_ptr<TGraphic> PaletteBitmap(int bits) {
    auto bitmap = std::make_unique<TBitmap>(23, 9, bits);
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < (1 << bits); ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(255 - i), 0});
    }
    bitmap->SetPalette(palette);
    for (int y = 0; y < 9; ++y) {
        // Every byte up to RowSize() is filled directly, so at 1 or 4 bits each byte holds several
        // indices.
        for (int x = 0; x < static_cast<int>(bitmap->RowSize()); ++x) {
            bitmap->ScanLine(y)[x] = static_cast<std::uint8_t>(x * 31 + y * 17);
        }
    }
    return bitmap;
}

// Builds a 31 x 17 bitmap without a palette whose row bytes follow a pattern, for 24 and 32 bits.
std::unique_ptr<TGraphic> TrueColourBitmap(int bits) {
    auto bitmap = std::make_unique<TBitmap>(31, 17, bits);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < static_cast<int>(bitmap->RowSize()); ++x) {
            bitmap->ScanLine(y)[x] = static_cast<std::uint8_t>(x * 5 + y * 11);
        }
    }
    return bitmap;
}

// Each case builds the same picture twice, once made in the document and once prepared through the
// spool, then compares the whole saved files.
TEST(PreparedImage, GivesTheFileOfTheImageMadeInPlace) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TGraphic>()> Make;
        int Quality;
        // A decoded photo takes PNG's row filters before deflate in the job, which the
        // in-place constructor never did; its pixels are checked where they are rendered
        // (tests/cli/NativeColourEndToEndTest.cpp).
        bool Predicted = false;
    };
    TBytes rgba;
    // Builds 40 x 30 RGBA pixels. Every third pixel is opaque and the others take alpha i, wrapped
    // to a byte, so the PNG mixes opaque and partly transparent pixels.
    for (int i = 0; i < 40 * 30; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                                 200, static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i)});
    }
    // Decoded pictures of more than 256 colours stay RGB on both routes, a photo filtered when
    // prepared; those of fewer take their own form when prepared
    // (tests/cli/NativeColourEndToEndTest.cpp).
    const TBytes png = test::EncodePngRgba(40, 30, rgba);
    const TBytes bmp = test::EncodeBmp24(40, 30, test::PhotoLikePixels(40, 30, 3));
    const std::vector<TCase> cases = {
        {"png_with_alpha", [&] { return Loaded<TGdiPlusPicture>(png); }, 0},
        {"bmp", [&] { return Loaded<TGdiPlusPicture>(bmp); }, 75, true},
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
    // One spool serves every case; each PreparePicture call stores its content there.
    TPdfSpool spool;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Make is called again for the prepared route, so each route gets its own fresh picture
        // and PreparePicture can take ownership of its copy.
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
        // A predicted case cannot match the in-place file. Instead the prepared file must carry
        // PNG predictor parameters for 3 colours at 8 bits, and the in-place file must carry none.
        if (c.Predicted) {
            EXPECT_NE(prepared.find("/Predictor 15\n/Colors 3\n/BitsPerComponent 8\n"),
                      std::string::npos);
            EXPECT_EQ(expected.find("/Predictor"), std::string::npos);
        } else {
            EXPECT_TRUE(prepared == expected);
        }
    }
}

// JPEG files read from disk must give the same document whether the file is embedded by path or
// prepared through a TFileSource.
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
                // EXPECT is used here rather than ASSERT, because gtest's ASSERT macros only work
                // in functions returning void and this lambda returns a pointer.
                EXPECT_TRUE(file.Open(path));
                TPreparedImage image;
                EXPECT_TRUE(PrepareJpegFile(file, image));
                return TPdfImage::CreateFromPrepared(document, std::move(image));
            },
            0);
        EXPECT_TRUE(prepared == expected);
    }
}

// The image is prepared, then its file is rewritten, replaced or removed before the save. The save
// must then fail, name the file and leave no output behind.
TEST(PreparedImage, JpegFileChangedBeforeTheSaveFailsNamingIt) {
    const test::TScratchFolder scratch;
    const TBytes original = Jpeg(TJpegColour::Rgb);
    TBytes sameSize = original;
    // Flipping bits in one middle byte changes the content but keeps the size.
    sameSize[sameSize.size() / 2] ^= 0x55;
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
        {"rewritten_in_place",
         [&](const std::string& path) {
             // Same size; only the modification time tells.
             const auto before = std::filesystem::last_write_time(path);
             test::WriteBytes(path, sameSize);
             // Moving the time 2 seconds forward means a rewrite within one time-stamp tick still
             // shows a changed last_write_time.
             std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
         }},
        {"replaced",
         [&](const std::string& path) {
             const std::string other = path + ".new";
             test::WriteBytes(other, original);
             // The new file has the original bytes, so the save must notice the replacement
             // without any content difference.
             std::filesystem::rename(other, path);
         }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each case writes a fresh photo.jpg at the same path, which also brings the file back
        // after the removed case.
        const std::string path = scratch.WriteFile("photo.jpg", original);
        const std::string output = scratch.Join("out.pdf");
        TPdfDocument document;
        document.AddPage();
        TFileSource file;
        ASSERT_TRUE(file.Open(path));
        TPreparedImage image;
        ASSERT_TRUE(PrepareJpegFile(file, image));
        // The image is registered before the change, so the change falls between preparation and
        // the save.
        document.RegisterXObject(TPdfImage::CreateFromPrepared(document, std::move(image)), "Img0");
        change(path);
        std::string error;
        EXPECT_FALSE(document.SaveToFile(output, &error));
        // The path must appear inside double quotes in the error message.
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Sample values (grey levels or palette indices, one per pixel, top row first) packed into
// rows of the given bits per sample, each row starting on a byte.
TBytes PackedRows(const TBytes& values, int width, int bits) {
    TBytes packed;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    // values must hold a whole number of rows; empty values give empty output, as for the Group 4
    // cases.
    for (std::size_t start = 0; start < values.size(); start += width) {
        TBytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // Samples fill each byte from the most significant bit. Example with 2 bits: x = 1
            // sits at bit 2, so it shifts left by 8 - 2 - 2 = 4.
            row[bit / 8] |= static_cast<std::uint8_t>(values[start + x] << (8 - bits - bit % 8));
        }
        packed.insert(packed.end(), row.begin(), row.end());
    }
    return packed;
}

// Rows with a PNG filter byte each, deflated: odd rows use the Up filter.
TBytes PngRows(const TBytes& packed, std::size_t rowBytes) {
    TBytes filtered;
    for (std::size_t start = 0; start < packed.size(); start += rowBytes) {
        // Even rows take filter 0 and odd rows take filter 2 (Up). Row 0 is never Up, so packed[i
        // - rowBytes] always has a row above it. packed must be a whole number of rows.
        const bool up = start / rowBytes % 2 == 1;
        filtered.push_back(up ? 2 : 0);
        for (std::size_t i = start; i < start + rowBytes; ++i) {
            filtered.push_back(
                static_cast<std::uint8_t>(packed[i] - (up ? packed[i - rowBytes] : 0)));
        }
    }
    // compressBound gives the worst-case size; compress2 stores the real length back into size at
    // level 9.
    uLongf size = compressBound(filtered.size());
    TBytes deflated(size);
    EXPECT_EQ(compress2(deflated.data(), &size, filtered.data(), filtered.size(), 9), Z_OK);
    deflated.resize(size);
    return deflated;
}

// Hand-made sample streams in every encoding are drawn one per page, checked by qpdf, rendered and
// compared with the expected pixels with no tolerance.
TEST(PreparedImage, EveryFormOfSamplesShowsItsPixels) {
    using TEncoding = TPreparedImage::TEncoding;
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    struct TCase {
        const char* Name;
        int Bits;
        std::string ColourSpace;
        TBytes Palette;
        TEncoding Encoding;
        bool BlackIs1;
        // Grey levels or palette indices of the pixels; empty for the Group 4 picture.
        TBytes Values;
    };
    TBytes greyLevels;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // i * 7 % 16 runs through all 16 levels, since 7 and 16 share no factor.
        greyLevels.push_back(static_cast<std::uint8_t>(i * 7 % 16));
    }
    // The levels spread over the values that the bits can hold.
    auto scaled = [&](int bits) {
        TBytes values;
        for (const std::uint8_t level : greyLevels) {
            // Examples: at 8 bits, level 7 becomes 7 * 255 / 15 = 119; at 2 bits, level 7 becomes
            // 7 >> 2 = 1; at 1 bit, level 9 becomes 9 >> 3 = 1.
            values.push_back(static_cast<std::uint8_t>(bits >= 4 ? level * ((1 << bits) - 1) / 15
                                                                 : level >> (4 - bits)));
        }
        return values;
    };
    TBytes rgbValues;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        rgbValues.insert(rgbValues.end(),
                         {static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(255 - i * 5),
                          static_cast<std::uint8_t>(i * 37)});
    }
    // Three RGB palette entries, 3 bytes each; the indices cycle through 0, 1, 2.
    const TBytes threeColours = {220, 30, 30, 30, 200, 60, 40, 60, 210};
    TBytes indices;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        indices.push_back(static_cast<std::uint8_t>(i % 3));
    }
    const std::vector<TCase> cases = {
        {"grey_1_plain", 1, "DeviceGray", {}, TEncoding::Plain, false, scaled(1)},
        {"grey_2_flate", 2, "DeviceGray", {}, TEncoding::Flate, false, scaled(2)},
        {"grey_4_png", 4, "DeviceGray", {}, TEncoding::FlatePng, false, scaled(4)},
        {"grey_8_png", 8, "DeviceGray", {}, TEncoding::FlatePng, false, scaled(8)},
        {"palette_2_of_3_png", 2, "", threeColours, TEncoding::FlatePng, false, indices},
        {"palette_8_of_3_plain", 8, "", threeColours, TEncoding::Plain, false, indices},
        {"rgb_8_png", 8, "DeviceRGB", {}, TEncoding::FlatePng, false, rgbValues},
        {"g4_black_is_0", 1, "DeviceGray", {}, TEncoding::CcittG4, false, {}},
        {"g4_black_is_1", 1, "DeviceGray", {}, TEncoding::CcittG4, true, {}},
    };
    // Group 4 of four rows whose left half is black: the first row codes its runs, each
    // later row repeats the one above (three vertical-mode codes).
    const TBytes group4 = {0x26, 0xAF, 0xFF};

    const test::TScratchFolder scratch;
    const std::string pdfPath = scratch.Join("forms.pdf");
    // The spool is declared outside the block that holds the document, so it still exists when
    // SaveToFile reads the content back.
    TPdfSpool spool;
    std::vector<test::TRgbRaster> expected;
    {
        TPdfDocument document;
        // Each page is the size of the image in points, so a one-pixel-per-point render gives one
        // pixel per sample.
        document.SetDefaultPageWidth(kWidth);
        document.SetDefaultPageHeight(kHeight);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const TCase& c = cases[i];
            const int colours = c.ColourSpace == "DeviceRGB" ? 3 : 1;
            // Example: RGB at 8 bits gives (8 * 3 * 8 + 7) / 8 = 24 bytes per row; grey at 1 bit
            // gives (8 + 7) / 8 = 1.
            const std::size_t rowBytes =
                (static_cast<std::size_t>(kWidth) * colours * c.Bits + 7) / 8;
            // RGB rows pack kWidth * 3 samples, one per component.
            TBytes samples = PackedRows(c.Values, kWidth * colours, c.Bits);
            TBytes content;
            switch (c.Encoding) {
            case TEncoding::Plain:
                content = samples;
                break;
            case TEncoding::Flate: {
                uLongf size = compressBound(samples.size());
                content.resize(size);
                ASSERT_EQ(compress2(content.data(), &size, samples.data(), samples.size(), 6),
                          Z_OK);
                content.resize(size);
                break;
            }
            case TEncoding::FlatePng:
                content = PngRows(samples, rowBytes);
                break;
            case TEncoding::CcittG4:
                content = group4;
                break;
            case TEncoding::CcittG3:
                // Group 3 data comes only from TIFF files; the command line's TIFF cases show it.
                break;
            }
            TPreparedImage prepared;
            prepared.Kind = TPreparedImage::TKind::Samples;
            prepared.Width = kWidth;
            prepared.Height = kHeight;
            prepared.ColourSpace = c.ColourSpace;
            prepared.Palette = c.Palette;
            prepared.BitsPerComponent = c.Bits;
            prepared.Encoding = c.Encoding;
            prepared.BlackIs1 = c.BlackIs1;
            prepared.Content = std::make_unique<TSpooledContent>(
                spool, spool.Append(content.data(), content.size()),
                static_cast<std::int64_t>(content.size()));
            document.AddPage();
            const std::string name = "Img" + std::to_string(i);
            document.RegisterXObject(TPdfImage::CreateFromPrepared(document, std::move(prepared)),
                                     name);
            // The image is drawn over the whole page.
            document.Canvas().DrawXObject(name, 0, 0, kWidth, kHeight);

            test::TRgbRaster raster{kWidth, kHeight, {}};
            for (int p = 0; p < kWidth * kHeight; ++p) {
                if (c.Encoding == TEncoding::CcittG4) {
                    // The coded left half is black; BlackIs1 reverses the meaning of the bits,
                    // which puts the black half on the right.
                    const bool black = (p % kWidth < kWidth / 2) != c.BlackIs1;
                    raster.Pixels.insert(raster.Pixels.end(), 3, black ? 0 : 255);
                } else if (!c.Palette.empty()) {
                    const auto* entry = &c.Palette[c.Values[p] * 3];
                    raster.Pixels.insert(raster.Pixels.end(), entry, entry + 3);
                } else if (colours == 3) {
                    for (int k = 0; k < 3; ++k) {
                        raster.Pixels.push_back(c.Values[p * 3 + k]);
                    }
                } else {
                    const int top = (1 << c.Bits) - 1;
                    // Grey values are scaled to 0..255. Example: at 2 bits, value 1 becomes 1 *
                    // 255 / 3 = 85.
                    raster.Pixels.insert(raster.Pixels.end(), 3,
                                         static_cast<std::uint8_t>(c.Values[p] * 255 / top));
                }
            }
            expected.push_back(std::move(raster));
        }
        // The save happens inside the block, so the document is gone before qpdf and pdftoppm read
        // the file.
        ASSERT_TRUE(document.SaveToFile(pdfPath));
    }
    EXPECT_TRUE(test::PassesQpdfCheck(pdfPath));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const test::TRgbRaster rendered =
            test::RenderPage(pdfPath, static_cast<int>(i) + 1, scratch);
        // Largest 0 demands an exact match on every channel of every pixel.
        EXPECT_EQ(test::Compare(rendered, expected[i]).Largest, 0);
    }
}

// Each spoilt form must throw EPdfInvalidValue and leave the cross-reference entry count
// unchanged, so a refused image adds no object.
TEST(PreparedImage, FormsThatCannotBeWrittenAreRefused) {
    using TEncoding = TPreparedImage::TEncoding;
    struct TCase {
        const char* Name;
        std::function<void(TPreparedImage&)> Spoil;
    };
    const std::vector<TCase> cases = {
        {"bits_3", [](TPreparedImage& p) { p.BitsPerComponent = 3; }},
        {"bits_16", [](TPreparedImage& p) { p.BitsPerComponent = 16; }},
        {"palette_of_257", [](TPreparedImage& p) { p.Palette.assign(3 * 257, 0); }},
        {"palette_not_whole", [](TPreparedImage& p) { p.Palette.assign(4, 0); }},
        {"unknown_colour_space", [](TPreparedImage& p) { p.ColourSpace = "Lab"; }},
        {"g4_in_colour", [](TPreparedImage& p) { p.Encoding = TEncoding::CcittG4; }},
        {"no_content", [](TPreparedImage& p) { p.Content.reset(); }},
    };
    TPdfSpool spool;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The base is a 1 x 1 DeviceRGB image with 3 content bytes; each case then spoils one
        // field. A 4-byte palette is not a multiple of 3, and Group 4 is paired with DeviceRGB.
        TPreparedImage prepared;
        prepared.Kind = TPreparedImage::TKind::Samples;
        prepared.Width = 1;
        prepared.Height = 1;
        prepared.ColourSpace = "DeviceRGB";
        prepared.Content =
            std::make_unique<TSpooledContent>(spool, spool.Append("abc", 3), std::int64_t{3});
        c.Spoil(prepared);
        TPdfDocument document;
        const std::int32_t entries = document.Xref().EntryCount();
        EXPECT_THROW(TPdfImage::CreateFromPrepared(document, std::move(prepared)),
                     EPdfInvalidValue);
        EXPECT_EQ(document.Xref().EntryCount(), entries);
    }
}

TEST(PreparedImage, SpoolWriterGivesItsPiecesBackInOrderAmongOthersAppends) {
    TPdfSpool spool;
    std::string written;
    TSpoolWriter writer(spool);
    // Pieces of odd sizes across the writer's piece boundary, with another writer's bytes
    // appended in between (as the job's other workers do).
    for (int i = 0; i < 40; ++i) {
        // Piece sizes start at 70001 and grow by 13, with letters cycling a to z. The "xyz"
        // appended after each piece means the writer's bytes are not contiguous in the spool.
        const std::string part(static_cast<std::size_t>(70001 + i * 13),
                               static_cast<char>('a' + i % 26));
        writer.Write(part.data(), part.size());
        written += part;
        spool.Append("xyz", 3);
    }
    EXPECT_EQ(writer.Size(), static_cast<std::int64_t>(written.size()));
    // The finished content must report the total written and write back exactly those pieces in
    // order, without the bytes appended between them.
    const std::unique_ptr<TPdfStreamContent> content = writer.Finish();
    EXPECT_EQ(content->Size(), static_cast<std::int64_t>(written.size()));
    THeapMemoryStream out;
    content->WriteTo(out);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(out.Memory()),
                            static_cast<std::size_t>(out.Size())) == written);
}

// TMPDIR points at an empty subfolder, and the spool must store and return 70003 bytes while
// leaving no named entry there.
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
        // The second piece is copied before the first, so CopyTo has to read by offset rather than
        // in sequence.
        spool.CopyTo(next, 3, out);
        spool.CopyTo(at, static_cast<std::int64_t>(first.size()), out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()),
                              static_cast<std::size_t>(out.Size())),
                  second + first);
        // The check runs while the spool is still alive, so no named file exists there even during
        // use.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    // TMPDIR is unset only after the block, so the spool has already been destroyed.
    unsetenv("TMPDIR");
}

} // namespace
} // namespace mosaro
