/*
 * Checks how TPdfImage writes pictures, bitmaps and JPEG data into a saved PDF. Most tests build a
 * one-page document, make one image, register it as Img0 and save with a fixed date. FindObject
 * then splits object 6 of the saved text into its dictionary and its stream content, and these are
 * compared byte for byte with dictionaries built from Length. The cases cover samples from
 * pictures and bitmaps (alpha over white, palettes, 1-bit redraw), JPEG files and streams embedded
 * unchanged, JPEG pictures re-encoded at the document quality, refused input, and who owns the
 * image under the Unregistered flag.
 */
#include "pdf/PdfImage.h"

#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/JpegInfo.h"
#include "pdf/PdfErrors.h"
#include "tests/image/BytesStream.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace mosaro {
namespace {

using test::TJpegColour;
using test::TJpegFixtureOptions;
using TBytes = std::vector<std::uint8_t>;

// The image made after the first page of a fresh document is object 6.
constexpr int kImageObject = 6;

// Both fields are cut from the saved text, and Content is the stream data exactly as written,
// still encoded by any filter.
struct TWrittenObject {
    std::string Dictionary; // from "<<" to ">>"
    std::string Content;
};

// The fixed date keeps the saved bytes the same on every run. The whole file is returned as one
// string.
std::string SaveDocument(TPdfDocument& document) {
    THeapMemoryStream out;
    document.SaveToStream(out, TPdfDateTime{2024, 5, 6, 7, 8, 9});
    return {reinterpret_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// The header must start a line, so a search for object 6 does not match "16 0 obj". Content begins
// 8 characters after the stream keyword, which is the length of "\nstream\n", and it ends before
// "\nendstream". This throws if the object is missing or has no stream.
TWrittenObject FindObject(const std::string& file, int number) {
    const std::string start = "\n" + std::to_string(number) + " 0 obj\n";
    const std::size_t begin = file.find(start);
    if (begin == std::string::npos) {
        throw std::runtime_error("object not written");
    }
    const std::size_t dictionary = begin + start.size();
    // If the object has no stream, this search gives npos and so does the next one, so one check
    // covers both cases.
    const std::size_t stream = file.find("\nstream\n", dictionary);
    const std::size_t end = file.find("\nendstream\nendobj\n", stream);
    if (stream == std::string::npos || end == std::string::npos) {
        throw std::runtime_error("object is not a stream");
    }
    return {file.substr(dictionary, stream - dictionary),
            file.substr(stream + 8, end - stream - 8)};
}

// The buffer has one spare byte. Output that is exactly one byte too long then shows up as a wrong
// size in the caller's check, and anything longer makes uncompress fail and throw here.
std::string Inflate(const std::string& compressed, std::size_t expectedSize) {
    std::string plain(expectedSize + 1, '\0');
    uLongf size = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK) {
        throw std::runtime_error("content does not inflate");
    }
    // After uncompress, size holds the number of bytes actually written.
    plain.resize(size);
    return plain;
}

std::string AsText(const TBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A document with one page and one image made by make, registered as Img0 and saved.
TWrittenObject WriteImage(const std::function<TPdfImage*(TPdfDocument&)>& make,
                          int jpegQuality = 0) {
    TPdfDocument document;
    document.SetJpegQuality(jpegQuality);
    document.AddPage();
    TPdfImage* image = make(document);
    document.RegisterXObject(image, "Img0");
    return FindObject(SaveDocument(document), kImageObject);
}

// Every expected dictionary begins like this, because Length is written before every other entry.
std::string Length(std::size_t length) {
    return "<<\n/Length " + std::to_string(length) + "\n";
}

// An RGBA picture whose alpha is opaque, clear and half along the rows.
TBytes RgbaWithTransparency(int width, int height) {
    TBytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t alphas[3] = {255, 0, 128};
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(40 * x),
                                     static_cast<std::uint8_t>(30 * y), 200, alphas[(x + y) % 3]});
        }
    }
    return rgba;
}

// A 5 by 6 picture gives 90 sample bytes, which are stored raw. A 6 by 6 picture gives 108 bytes,
// which are written with FlateDecode.
TEST(PdfImageSamples, PictureBecomesRgbOverWhiteDeflatedFrom100Bytes) {
    struct TCase {
        int Width;
        int Height;
        bool Deflated;
    };
    for (const TCase c : {TCase{5, 6, false}, TCase{6, 6, true}}) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const TBytes rgba = RgbaWithTransparency(c.Width, c.Height);
        const TBytes png = test::EncodePngRgba(c.Width, c.Height, rgba);
        TGdiPlusPicture picture;
        picture.LoadFromMemory(png.data(), png.size());
        const TWrittenObject image = WriteImage([&](TPdfDocument& document) {
            return TPdfImage::CreateFromPicture(document, picture);
        });

        const std::size_t sampleBytes = static_cast<std::size_t>(c.Width) * c.Height * 3;
        const std::string samples =
            c.Deflated ? Inflate(image.Content, sampleBytes) : image.Content;
        // The Filter entry appears between Length and Type only when the samples are deflated.
        EXPECT_EQ(image.Dictionary,
                  Length(image.Content.size()) + (c.Deflated ? "/Filter [/FlateDecode ]\n" : "") +
                      "/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceRGB\n"
                      "/Width " +
                      std::to_string(c.Width) + "\n/Height " + std::to_string(c.Height) +
                      "\n/BitsPerComponent 8\n/Name /Img0\n>>");
        ASSERT_EQ(samples.size(), sampleBytes);
        // OverWhite gives three bytes per pixel for each RGBA pixel laid over white. ASSERT_NEAR
        // allows a rounding difference of one.
        const TBytes expected = test::OverWhite(rgba);
        for (std::size_t i = 0; i < sampleBytes; ++i) {
            ASSERT_NEAR(static_cast<std::uint8_t>(samples[i]), expected[i], 1) << "byte " << i;
        }
    }
}

TEST(PdfImageSamples, TrueColourBitmapRowsLoseTheirPaddingAndTheFourthByte) {
    for (const int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        // The bitmap stores each pixel as blue, green, red, with a fourth byte at 32 bits. The PDF
        // samples are expected as red, green, blue only, with nothing between rows.
        TBitmap bitmap(3, 2, bits);
        std::string expected;
        for (int row = 0; row < 2; ++row) {
            std::uint8_t* pixel = bitmap.ScanLine(row);
            for (int x = 0; x < 3; ++x, pixel += bits / 8) {
                // As a worked example, the pixel at row 1, x 2 has base 16 * 5 = 80, so it holds
                // bytes 81, 82 and 83 and is expected as 83, 82, 81.
                const auto base = static_cast<std::uint8_t>(16 * (3 * row + x));
                pixel[0] = base + 1; // blue
                pixel[1] = base + 2; // green
                pixel[2] = base + 3; // red
                if (bits == 32) {
                    pixel[3] = 0xEE;
                }
                expected += {static_cast<char>(base + 3), static_cast<char>(base + 2),
                             static_cast<char>(base + 1)};
            }
        }
        const TWrittenObject image = WriteImage(
            [&](TPdfDocument& document) { return TPdfImage::CreateFromPicture(document, bitmap); });
        EXPECT_EQ(image.Content, expected);
    }
}

TEST(PdfImageSamples, ShortPaletteIsListedWith256EntriesAndRowsHoldIndices) {
    TBitmap bitmap(5, 2, 8);
    // Only 16 palette entries are set, and the rows use indices 0 to 9.
    std::vector<TPaletteEntry> palette(16);
    for (int i = 0; i < 16; ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(0xA0 + i),
                      static_cast<std::uint8_t>(0xF0 | i), 0};
    }
    bitmap.SetPalette(palette);
    std::string indices;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 5; ++x) {
            bitmap.ScanLine(row)[x] = static_cast<std::uint8_t>(row * 5 + x);
            indices += static_cast<char>(row * 5 + x);
        }
    }
    const TWrittenObject image = WriteImage(
        [&](TPdfDocument& document) { return TPdfImage::CreateFromPicture(document, bitmap); });

    std::string lookup = "<";
    for (const auto& entry : palette) {
        char hex[8];
        // Each entry is 6 hex digits plus a space, and the eighth byte of hex holds the
        // terminating NUL.
        std::snprintf(hex, sizeof hex, "%02X%02X%02X ", entry.Red, entry.Green, entry.Blue);
        lookup += hex;
    }
    for (int i = 16; i < 256; ++i) {
        lookup += "000000 ";
    }
    lookup += ">";
    // There are 256 entries of 7 characters each, which makes 1792, plus "<" and ">" for 1794 in
    // all.
    ASSERT_EQ(lookup.size(), 1794U);
    // Length is 10 because the 5 by 2 picture has one index byte per pixel.
    EXPECT_EQ(image.Dictionary, Length(10) +
                                    "/Type /XObject\n/Subtype /Image\n/ColorSpace [/Indexed "
                                    "/DeviceRGB 255 " +
                                    lookup +
                                    " ]\n/Width 5\n/Height 2\n/BitsPerComponent 8\n"
                                    "/Name /Img0\n>>");
    EXPECT_EQ(image.Content, indices);
}

TEST(PdfImageSamples, OneBitBitmapIsRedrawnOnAnEightBitHalftoneBitmap) {
    TBitmap bitmap(9, 1, 1);
    bitmap.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    // Bits are read from the most significant end, so 0xAA sets pixels 0, 2, 4 and 6. The second
    // byte supplies pixel 8, which is clear.
    bitmap.ScanLine(0)[0] = 0xAA; // pixels 0, 2, 4, 6 white
    bitmap.ScanLine(0)[1] = 0x00;
    TPdfDocument document;
    document.AddPage();
    TPdfImage* image = TPdfImage::CreateFromPicture(document, bitmap);
    document.RegisterXObject(image, "Img0");
    const TWrittenObject written = FindObject(SaveDocument(document), kImageObject);

    const std::size_t lookupStart = written.Dictionary.find("255 <") + 5;
    // When find fails, npos + 5 wraps around to a small number, so the result is compared against
    // that value rather than against npos.
    ASSERT_NE(lookupStart, std::string::npos + 5);
    ASSERT_EQ(written.Content.size(), 9U);
    for (int x = 0; x < 9; ++x) {
        const auto index = static_cast<std::uint8_t>(written.Content[x]);
        // Each lookup entry takes 7 characters, so the colour of an index starts at 7 * index.
        const std::string colour = written.Dictionary.substr(lookupStart + 7 * index, 6);
        EXPECT_EQ(colour, (x % 2 == 0 && x < 8) ? "FFFFFF" : "000000") << "pixel " << x;
    }
}

// An 8-bit bitmap with an empty palette makes the constructor throw EPdfInvalidValue. No table
// entry is added, so object 6 is never saved.
TEST(PdfImageSamples, UnreadablePaletteRaisesAndLeavesNothingInTheTable) {
    TBitmap bitmap(4, 4, 8);
    bitmap.SetPalette({});
    TPdfDocument document;
    document.AddPage();
    const std::int32_t entriesBefore = document.Xref().EntryCount();
    try {
        TPdfImage::CreateFromPicture(document, bitmap);
        FAIL() << "no error";
    } catch (const EPdfInvalidValue& error) {
        EXPECT_STREQ(error.what(), "TPdfImage");
    }
    EXPECT_EQ(document.Xref().EntryCount(), entriesBefore);
    EXPECT_EQ(SaveDocument(document).find("\n6 0 obj"), std::string::npos);
}

// An empty picture is written with width 0, height 0, no Filter and an empty stream.
TEST(PdfImageSamples, EmptyPictureHasSizeZeroAndNoContent) {
    TGdiPlusPicture picture;
    const TWrittenObject image = WriteImage(
        [&](TPdfDocument& document) { return TPdfImage::CreateFromPicture(document, picture); });
    EXPECT_EQ(image.Dictionary, Length(0) +
                                    "/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceRGB\n"
                                    "/Width 0\n/Height 0\n/BitsPerComponent 8\n/Name /Img0\n>>");
    EXPECT_TRUE(image.Content.empty());
}

// The width and height differ (9 by 7), so swapping them would fail both the PixelWidth checks and
// the dictionary checks.
TBytes JpegFile(TJpegColour colour, bool adobe = true, bool progressive = false) {
    TJpegFixtureOptions options;
    options.Colour = colour;
    options.Width = 9;
    options.Height = 7;
    options.AdobeMarker = adobe;
    options.Progressive = progressive;
    return test::GradientJpeg(options);
}

// Both ways of embedding a JPEG file unchanged: from the file and from a memory stream.
std::vector<std::pair<const char*, std::function<TPdfImage*(TPdfDocument&, const TBytes&)>>>
JpegEmbedders(const test::TScratchFolder& scratch) {
    return {{"file",
             [&scratch](TPdfDocument& document, const TBytes& bytes) {
                 return TPdfImage::CreateFromJpegFile(document, scratch.WriteFile("in.jpg", bytes));
             }},
            {"stream", [](TPdfDocument& document, const TBytes& bytes) {
                 THeapMemoryStream stream;
                 stream.Write(bytes.data(), bytes.size());
                 return TPdfImage::CreateFromJpegStream(document, stream);
             }}};
}

TEST(PdfImageJpeg, FileIsEmbeddedUnchangedWithTheColourSpaceOfItsComponents) {
    struct TCase {
        const char* Name;
        TBytes File;
        std::string Tail; // the entries after Height
    };
    const std::vector<TCase> cases = {
        {"grey", JpegFile(TJpegColour::Grey), "/ColorSpace /DeviceGray\n/BitsPerComponent 8\n"},
        {"rgb", JpegFile(TJpegColour::Rgb), "/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n"},
        {"progressive", JpegFile(TJpegColour::Rgb, true, true),
         "/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n"},
        {"cmyk_adobe", JpegFile(TJpegColour::Cmyk),
         "/ColorSpace /DeviceCMYK\n/BitsPerComponent 8\n/Decode [1 0 1 0 1 0 1 0 ]\n"},
        {"ycck", JpegFile(TJpegColour::Ycck),
         "/ColorSpace /DeviceCMYK\n/BitsPerComponent 8\n/Decode [1 0 1 0 1 0 1 0 ]\n"},
        {"cmyk_plain", JpegFile(TJpegColour::Cmyk, false),
         "/ColorSpace /DeviceCMYK\n/BitsPerComponent 8\n"},
    };
    const test::TScratchFolder scratch;
    for (const auto& embedder : JpegEmbedders(scratch)) {
        const char* how = embedder.first;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(how) + " " + c.Name);
            const TWrittenObject image = WriteImage([&](TPdfDocument& document) {
                TPdfImage* made = embedder.second(document, c.File);
                EXPECT_EQ(made->PixelWidth(), 9);
                EXPECT_EQ(made->PixelHeight(), 7);
                return made;
            });
            // The JPEG bytes are stored exactly as in the file, so Length is the file size. Decode
            // [1 0 ...] is written only for the CMYK and YCCK cases that carry the Adobe marker.
            EXPECT_EQ(image.Dictionary, Length(c.File.size()) +
                                            "/Filter [/DCTDecode ]\n/Type /XObject\n/Subtype "
                                            "/Image\n/Width 9\n/Height 7\n" +
                                            c.Tail + "/Name /Img0\n>>");
            EXPECT_EQ(image.Content, AsText(c.File));
        }
    }
}

// Each input is accepted with size 0 by 0, but RegisterXObject refuses it. Object 6 is still
// saved, as a bare dictionary with Length 0.
TEST(PdfImageJpeg, UnrecognisedFileGivesAnEmptyStreamThatRegisteringRefuses) {
    TJpegFixtureOptions arithmetic;
    arithmetic.Arithmetic = true;
    const std::vector<std::pair<const char*, TBytes>> files = {
        {"arithmetic", test::GradientJpeg(arithmetic)},
        {"png", test::EncodePngRgba(2, 2, TBytes(16, 0x80))},
        {"eight_bytes", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0}},
        {"cut_short",
         [] {
             TBytes cut = JpegFile(TJpegColour::Rgb);
             // The last three bytes of an otherwise valid file are dropped.
             cut.resize(cut.size() - 3);
             return cut;
         }()},
    };
    const test::TScratchFolder scratch;
    for (const auto& [how, embed] : JpegEmbedders(scratch)) {
        for (const auto& [name, file] : files) {
            SCOPED_TRACE(std::string(how) + " " + name);
            TPdfDocument document;
            document.AddPage();
            TPdfImage* image = embed(document, file);
            EXPECT_EQ(image->PixelWidth(), 0);
            EXPECT_EQ(image->PixelHeight(), 0);
            try {
                document.RegisterXObject(image, "Img0");
                ADD_FAILURE() << "registered";
            } catch (const EPdfInvalidValue& error) {
                EXPECT_STREQ(error.what(), "RegisterXObject: no XObject");
            }
            const TWrittenObject written = FindObject(SaveDocument(document), kImageObject);
            EXPECT_EQ(written.Dictionary, "<<\n/Length 0\n>>");
            EXPECT_TRUE(written.Content.empty());
        }
    }
}

// With the Unregistered flag the image of every constructor stays direct and its maker's;
// without it the table holds it. Either way it is the same image.
TEST(PdfImage, UnregisteredFlagDecidesWhoOwnsTheImage) {
    const test::TScratchFolder scratch;
    const TBytes jpeg = JpegFile(TJpegColour::Rgb);
    const std::string path = scratch.WriteFile("in.jpg", jpeg);
    TBitmap bitmap(9, 7, 24);
    THeapMemoryStream stream;
    stream.Write(jpeg.data(), jpeg.size());
    const std::vector<
        std::pair<const char*, std::function<std::unique_ptr<TPdfImage>(TPdfDocument&, bool)>>>
        makers = {
            {"picture",
             [&](TPdfDocument& d, bool u) { return std::make_unique<TPdfImage>(d, bitmap, u); }},
            {"stream",
             [&](TPdfDocument& d, bool u) { return std::make_unique<TPdfImage>(d, stream, u); }},
            {"file",
             [&](TPdfDocument& d, bool u) { return std::make_unique<TPdfImage>(d, path, u); }},
        };
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        TPdfDocument document;
        // This entry count is the baseline for the two makes below.
        const std::int32_t entries = document.Xref().EntryCount();
        // With the flag set, the image stays direct, no table entry is added, and the unique_ptr
        // owns it.
        const std::unique_ptr<TPdfImage> direct = make(document, true);
        EXPECT_EQ(direct->Kind(), TPdfObjectKind::okDirect);
        EXPECT_EQ(document.Xref().EntryCount(), entries);
        // Without the flag, the image is entered in the table, which adds exactly one entry.
        std::unique_ptr<TPdfImage> listed = make(document, false);
        EXPECT_EQ(listed->Kind(), TPdfObjectKind::okIndirect);
        EXPECT_EQ(document.Xref().EntryCount(), entries + 1);
        EXPECT_EQ(direct->PixelWidth(), 9);
        EXPECT_EQ(listed->PixelWidth(), 9);
        // Both images have the same width and content size, so the flag changes only ownership and
        // listing.
        EXPECT_EQ(direct->ContentSize(), listed->ContentSize());
        (void)listed.release(); // the table owns it
    }
}

TEST(PdfImageJpeg, MissingFileRaisesBeforeAnythingIsEntered) {
    TPdfDocument document;
    document.AddPage();
    const std::int32_t entriesBefore = document.Xref().EntryCount();
    // A missing file must throw before any table entry is made.
    EXPECT_THROW(TPdfImage::CreateFromJpegFile(document, "/nonexistent/picture.jpg"), EMosaroError);
    EXPECT_EQ(document.Xref().EntryCount(), entriesBefore);
}

TEST(PdfImageJpeg, APipeIsRefusedWithoutWaitingForAWriter) {
    const test::TScratchFolder scratch;
    const std::string fifo = scratch.Join("pipe.jpg");
    // Opening a FIFO for reading normally blocks until a writer opens it, and this test checks
    // that the open is refused without that wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TPdfDocument document;
    document.AddPage();
    // If this future is left unfinished, its destructor blocks until the task ends. That keeps
    // document alive for the task, and it is why a blocked open has to be released below.
    auto attempt = std::async(std::launch::async, [&] {
        try {
            TPdfImage::CreateFromJpegFile(document, fifo);
            return std::string("no error");
        } catch (const EMosaroError& error) {
            return std::string(error.what());
        }
    });
    // After 10 seconds without an answer, the pipe is opened for writing so the blocked read can
    // continue and the test can end.
    if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go on, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ::close(writer);
        FAIL() << "opening a pipe waits for a writer";
    }
    // The error text must name the path of the pipe.
    EXPECT_NE(attempt.get().find(fifo), std::string::npos);
}

// At quality 75 the picture is re-encoded, so grey stays 8-bit grey and RGB or CMYK becomes 24-bit
// RGB. At quality 0 the file's own bytes are kept, and CMYK keeps its Decode array.
TEST(PdfImageJpeg, PictureIsReencodedAtTheQualityOrKeepsItsFileAtZero) {
    struct TCase {
        const char* Name;
        TBytes File;
        int Quality;
        std::string ColourSpace;
        std::string Tail;  // entries after BitsPerComponent
        int ComponentBits; // of the bytes written
    };
    // A grey picture is re-encoded grey, any other as RGB; the file's own bytes keep their
    // colour model. The colour space is that of the bytes written.
    const std::vector<TCase> cases = {
        {"grey_reencoded", JpegFile(TJpegColour::Grey), 75, "DeviceGray", "", 8},
        {"rgb_reencoded", JpegFile(TJpegColour::Rgb), 75, "DeviceRGB", "", 24},
        {"cmyk_reencoded", JpegFile(TJpegColour::Cmyk), 75, "DeviceRGB", "", 24},
        {"grey_original", JpegFile(TJpegColour::Grey), 0, "DeviceGray", "", 8},
        {"cmyk_original", JpegFile(TJpegColour::Cmyk), 0, "DeviceCMYK",
         "/Decode [1 0 1 0 1 0 1 0 ]\n", 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpegImage picture;
        picture.LoadFromMemory(c.File.data(), c.File.size());
        const TWrittenObject image = WriteImage(
            [&](TPdfDocument& document) { return TPdfImage::CreateFromPicture(document, picture); },
            c.Quality);
        EXPECT_EQ(image.Dictionary, Length(image.Content.size()) +
                                        "/Filter [/DCTDecode ]\n/Type /XObject\n/Subtype "
                                        "/Image\n/ColorSpace /" +
                                        c.ColourSpace +
                                        "\n/Width 9\n/Height 7\n/BitsPerComponent 8\n" + c.Tail +
                                        "/Name /Img0\n>>");
        if (c.Quality == 0) {
            EXPECT_EQ(image.Content, AsText(c.File));
        } else {
            // Writing the image sets the picture's own CompressionQuality to the document quality.
            EXPECT_EQ(picture.CompressionQuality(), c.Quality);
            test::TBytesStream written(TBytes(image.Content.begin(), image.Content.end()));
            TJpegInfo info;
            // The re-encoded stream is parsed again to check its component bits.
            ASSERT_TRUE(ReadJpegInfo(written, info));
            EXPECT_EQ(info.ComponentBits, c.ComponentBits);
            EXPECT_NE(image.Content, AsText(c.File));
        }
    }
}

// An empty JPEG picture keeps its DCTDecode filter with size 0 and no content. This differs from
// the empty picture test above, which writes no filter.
TEST(PdfImageJpeg, EmptyJpegPictureKeepsItsFilterWithoutContent) {
    TJpegImage picture;
    const TWrittenObject image = WriteImage(
        [&](TPdfDocument& document) { return TPdfImage::CreateFromPicture(document, picture); },
        75);
    EXPECT_EQ(image.Dictionary, Length(0) +
                                    "/Filter [/DCTDecode ]\n/Type /XObject\n/Subtype /Image\n"
                                    "/ColorSpace /DeviceRGB\n/Width 0\n/Height 0\n"
                                    "/BitsPerComponent 8\n/Name /Img0\n>>");
    EXPECT_TRUE(image.Content.empty());
}

} // namespace
} // namespace mosaro
