// Decoded pictures keep their colours in the smallest lossless form: whole runs of the built
// mosaro-cli, each image's dictionary read from the file and each page rendered by pdftoppm,
// which must show exactly the pixels that drawing the picture over white gives (the RGB
// samples written before).

#include "codec/Bitmap.h"
#include "codec/GdiPlusPicture.h"
#include "tests/codec/CodecFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <png.h>
#include <random>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::ShellQuote;
using TBytes = std::vector<std::uint8_t>;
using TPalette = std::vector<std::array<std::uint8_t, 3>>;

// These must match the A4 portrait page the test asks for with "--paper A4 --portrait"; ImageArea
// uses them to find where an unscaled, centred image stands, so a different paper would make it
// read the wrong pixels.
constexpr int kPageWidth = 595; // A4 in points
constexpr int kPageHeight = 842;

// Runs the tool in the folder with a private HOME; the documents' dates are fixed.
test::TProgramRun Cli(const test::TScratchFolder& scratch, const std::vector<std::string>& args) {
    // HOME and XDG_CONFIG_HOME both point at this folder, so it is made before the run;
    // create_directories does nothing when it already exists, so the test's two runs can share it.
    std::filesystem::create_directories(scratch / "home");
    // Each argument is quoted for the inner shell, and the whole line is quoted again for sh -c,
    // so a path holding spaces or quotes reaches the tool as one argument.
    std::string line = ShellQuote(MOSARO_CLI_PATH);
    for (const auto& argument : args) {
        line += " " + ShellQuote(argument);
    }
    // LC_ALL=C keeps the host's locale out of the run.
    return test::RunShell("sh -c " + ShellQuote(line), {{"HOME", scratch / "home"},
                                                        {"XDG_CONFIG_HOME", scratch / "home"},
                                                        {"LC_ALL", "C"},
                                                        {"SOURCE_DATE_EPOCH", "0"}});
}

// A bottom-up palette bitmap of the given bits per pixel; pixel(x, y) gives palette indices.
TBytes PaletteBmp(int width, int height, int bits, const TPalette& palette,
                  const std::function<int(int, int)>& pixel) {
    test::TBmpFixture f;
    f.Width = width;
    f.Height = height;
    f.BitsPerPixel = static_cast<std::uint16_t>(bits);
    f.Palette = palette;
    std::vector<std::vector<std::uint8_t>> rows;
    // BMP rows are stored bottom-up, so rows are built from y = height - 1 down to 0; rows[0]
    // holds the picture's lowest row.
    for (int y = height - 1; y >= 0; --y) {
        // Each row holds width * bits bits, rounded up to whole bytes: 37 pixels at 1 bit take (37
        // + 7) / 8 = 5 bytes, and 30 pixels at 4 bits take 15.
        std::vector<std::uint8_t> row((static_cast<std::size_t>(width) * bits + 7) / 8, 0);
        for (int x = 0; x < width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            // The first pixel goes in the high bits. At 1 bit, x = 0 shifts by 8 - 1 - 0 = 7, to
            // the top bit. At 4 bits, x = 1 has bit 4 and shifts by 0, to the low nibble. pixel
            // must return an index below 2^bits, or it spills into the next pixel's bits.
            row[bit / 8] |= static_cast<std::uint8_t>(pixel(x, y) << (8 - bits - bit % 8));
        }
        rows.push_back(row);
    }
    f.Pixels = test::PadRows(rows);
    return test::WriteBmp(f);
}

// Entry i is (i, i, i), so an 8-bit index equals its grey level; the grey palette case expects
// DeviceGray at 8 bits.
TPalette GreyPalette() {
    TPalette palette;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette.push_back({v, v, v});
    }
    return palette;
}

// Black strokes on white whose edges wander by a pixel from row to row, as the letters of a
// scanned page do: rows resemble the row above, but no stroke repeats another.
std::function<int(int, int)> ScannedStrokes(int width, int height) {
    // The grid is shared with the returned lambda, so it outlives this call and survives copies of
    // the std::function. Every cell starts false, which is paper.
    auto ink = std::make_shared<std::vector<bool>>(static_cast<std::size_t>(width) * height);
    // A fixed seed makes the same strokes for the same size on every call, so the BMP and both PNG
    // text pages hold one picture.
    std::mt19937 random(7);
    // step(low, count) gives a value from low to low + count - 1: step(6, 6) gives 6 to 11, and
    // step(-1, 3) gives -1, 0 or 1.
    const auto step = [&random](int low, int count) {
        return low + static_cast<int>(random() % static_cast<unsigned>(count));
    };
    // Text lines start at row 16, 26 rows apart, and only while line + 20 < height. A stroke is at
    // most 18 rows long, so it ends inside the picture. For a height of 300, the lines start at
    // 16, 42, …, 276: eleven lines.
    for (int line = 16; line + 20 < height; line += 26) {
        // Strokes begin 6 to 11 pixels apart, and x + 16 < width keeps every stroke's rightmost
        // column (below x + 8) inside the row.
        for (int x = 12; x + 16 < width; x += step(6, 6)) {
            // Each stroke has a one-in-eight chance of becoming a word gap instead, which moves x
            // by 8 more than the step.
            if (step(0, 8) == 0) {
                x += 8; // a space between words
                continue;
            }
            const int length = step(8, 11);
            int left = x;
            // A stroke starts 2 to 4 pixels wide.
            int right = x + step(2, 3);
            for (int k = 0; k < length; ++k) {
                for (int px = left; px < right; ++px) {
                    (*ink)[static_cast<std::size_t>(line + k) * width + px] = true;
                }
                // Each row, both edges move by -1, 0 or 1. The left edge never goes below x - 3.
                // The right edge stays at least one past the left, so no row is empty, and never
                // reaches x + 8. Every px therefore stays inside the grid.
                left = std::max(left + step(-1, 3), x - 3);
                right = std::min(std::max(right + step(-1, 3), left + 1), x + 8);
            }
        }
    }
    // Ink gives 0 and paper 1, which are the indices of black and white in the black-and-white
    // palette.
    return [ink, width](int x, int y) {
        return (*ink)[static_cast<std::size_t>(y) * width + x] ? 0 : 1;
    };
}

// pixel returns one sample per channel of colourType (1 for grey, 2 for grey with alpha, 4 for
// RGBA), up to 16 bits each; the samples are laid out in row order.
TBytes Png(int width, int height, int colourType, int depth, bool interlaced,
           const std::function<std::vector<std::uint16_t>(int, int)>& pixel,
           const TPalette& palette = {}) {
    test::TPngFixture f;
    f.Palette = palette;
    f.Width = width;
    f.Height = height;
    f.ColourType = colourType;
    f.BitDepth = depth;
    f.Interlaced = interlaced;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < width; ++x) {
            const auto samples = pixel(x, y);
            row.insert(row.end(), samples.begin(), samples.end());
        }
        f.Samples.push_back(row);
    }
    return test::WritePng(f);
}

// The picture as drawing it over a white 24-bit bitmap shows it, red, green, blue.
test::TRgbRaster DrawnOverWhite(const std::string& path) {
    TGdiPlusPicture picture;
    picture.LoadFromFile(path);
    test::TRgbRaster raster{picture.Width(), picture.Height(), {}};
    TBitmap bitmap(picture.Width(), picture.Height(), 24);
    picture.Draw(bitmap, TRect{0, 0, picture.Width(), picture.Height()});
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* pixel = bitmap.ScanLine(y);
        // The scan line's three bytes per pixel are taken in reverse order (index 2, then 1, then
        // 0), giving red, green, blue as the rendered raster holds them.
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 3) {
            raster.Pixels.insert(raster.Pixels.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return raster;
}

// The part of a rendered A4 page where an unscaled image of this size stands when the
// margins are 0: centred, halves rounded down, measured from the lower edge.
test::TRgbRaster ImageArea(const test::TRgbRaster& page, int width, int height) {
    // Take a 37 x 23 image. left = (595 - 37) / 2 = 279. Its bottom sits (842 - 23) / 2 = 409
    // points up and its top at 432, so in the raster, counted down from the top, its first row is
    // 842 - 432 = 410.
    const int left = (kPageWidth - width) / 2;
    const int top = kPageHeight - ((kPageHeight - height) / 2 + height);
    test::TRgbRaster area{width, height, {}};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* start = page.At(left, top + y);
        area.Pixels.insert(area.Pixels.end(), start, start + static_cast<std::size_t>(width) * 3);
    }
    return area;
}

// The dictionary of the image registered as name, as written.
std::string ImageDictionary(const std::string& pdf, const std::string& name) {
    // The trailing newline keeps Img1 from matching Img10 to Img15, since sixteen cases are
    // written. A missing name gives an empty text, so every expected entry of that case fails and
    // is printed.
    const std::size_t at = pdf.find("/Name /" + name + "\n");
    if (at == std::string::npos) {
        return {};
    }
    // The text runs from the object's header back from the name up to the /Name entry itself.
    const std::size_t start = pdf.rfind(" obj\n", at);
    return pdf.substr(start, at - start);
}

struct TCase {
    std::string Name;
    std::string File; // its extension picks nothing: the content decides
    TBytes Bytes;
    // Pieces the image's dictionary holds.
    std::vector<std::string> Entries;
    // Shown exactly as drawn over white; else within JPEG's loss.
    bool Exact = true;
};

TEST(NativeColour, DecodedPicturesKeepTheirPixelsInTheirSmallestForm) {
    const TPalette blackWhite = {{0, 0, 0}, {255, 255, 255}};
    // The expected lookup string <1428C8 FADC1E > is these two entries in hex, for example 20, 40,
    // 200 as 14, 28, C8.
    const TPalette twoColours = {{20, 40, 200}, {250, 220, 30}};
    TPalette sixteen;
    // Entry i is (16i, 200 - i, 5i). The 4-bit case uses only indices 0 to 4, so its expected
    // palette is five colours, written as highest index 4.
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(200 - i),
                           static_cast<std::uint8_t>(i * 5)});
    }
    // i * 3 wraps when cast to a byte. The 8-bit colour case uses (x * 7 + y * 3) % 40, and since
    // 7 and 40 share no factor, all 40 indices appear; hence highest index 39.
    TPalette colours256;
    for (int i = 0; i < 256; ++i) {
        colours256.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                              static_cast<std::uint8_t>(255 - i)});
    }
    test::TJpegFixtureOptions greyJpeg;
    greyJpeg.Colour = test::TJpegColour::Grey;
    greyJpeg.Width = 40;
    greyJpeg.Height = 30;
    const std::string grey1 = "/ColorSpace /DeviceGray\n";
    const std::string flate = "/Filter [/FlateDecode ]\n";
    // Whole-byte grey and RGB samples go through PNG's row filters before deflate.
    const std::string predicted = "/Filter /FlateDecode\n/DecodeParms <<\n/Predictor 15\n";

    const std::vector<TCase> cases = {
        {"bmp_1_bit_black_white",
         "a.bmp",
         PaletteBmp(37, 23, 1, blackWhite, [](int x, int y) { return (x * y) % 7 == 0 ? 0 : 1; }),
         {grey1, "/BitsPerComponent 1\n"}},
        {"bmp_1_bit_text_page_takes_group_4",
         "b.bmp",
         PaletteBmp(400, 300, 1, blackWhite, ScannedStrokes(400, 300)),
         {"/Filter /CCITTFaxDecode\n",
          "/DecodeParms <<\n/K -1\n/Columns 400\n/Rows 300\n"
          "/BlackIs1 false\n>>",
          grey1, "/BitsPerComponent 1\n"}},
        {"bmp_1_bit_noise_stays_flate",
         "c.bmp",
         PaletteBmp(200, 150, 1, blackWhite,
                    [random = std::make_shared<std::mt19937>(3)](int, int) {
                        // The generator is shared and advanced on each call, so the picture
                        // depends on the order of calls. Random bits form no runs, and the case
                        // expects plain Flate rather than Group 4.
                        return static_cast<int>((*random)() & 1);
                    }),
         {flate, grey1, "/BitsPerComponent 1\n"}},
        {"bmp_1_bit_two_colours",
         "d.bmp",
         PaletteBmp(21, 9, 1, twoColours, [](int x, int y) { return (x + y) % 2; }),
         {"/ColorSpace [/Indexed /DeviceRGB 1 <1428C8 FADC1E > ]\n", "/BitsPerComponent 1\n"}},
        {"bmp_4_bit_five_of_sixteen",
         "e.bmp",
         PaletteBmp(30, 20, 4, sixteen, [](int x, int y) { return (x / 3 + y) % 5; }),
         {flate, "/ColorSpace [/Indexed /DeviceRGB 4 <", "/BitsPerComponent 4\n"}},
        {"bmp_8_bit_grey_palette",
         "f.bmp",
         PaletteBmp(64, 20, 8, GreyPalette(), [](int x, int y) { return x * 4 + y / 5; }),
         {predicted, grey1, "/BitsPerComponent 8\n"}},
        {"bmp_8_bit_colour_palette",
         "g.bmp",
         PaletteBmp(50, 40, 8, colours256, [](int x, int y) { return (x * 7 + y * 3) % 40; }),
         {flate, "/ColorSpace [/Indexed /DeviceRGB 39 <", "/BitsPerComponent 8\n"}},
        {"bmp_24_bit_photo",
         "h.bmp",
         test::EncodeBmp24(48, 32, test::PhotoLikePixels(48, 32, 5)),
         {predicted, "/ColorSpace /DeviceRGB\n", "/BitsPerComponent 8\n"}},
        {"png_interlaced_grey",
         "i.png",
         Png(33, 17, PNG_COLOR_TYPE_GRAY, 8, true,
             [](int x, int y) { return std::vector<std::uint16_t>{std::uint16_t(x * 7 + y)}; }),
         {predicted, grey1, "/BitsPerComponent 8\n"}},
        {"png_grey_with_alpha",
         "j.png",
         Png(30, 20, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
             [](int x, int y) {
                 // The expected picture is the drawing over white, so the alpha has to show in the
                 // written grey samples; no alpha entry is listed among the expected pieces.
                 return std::vector<std::uint16_t>{std::uint16_t(x * 8), std::uint16_t(y * 12)};
             }),
         {predicted, grey1, "/BitsPerComponent 8\n"}},
        {"png_colour_with_alpha",
         "k.png",
         Png(30, 20, PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
             [](int x, int y) {
                 return std::vector<std::uint16_t>{std::uint16_t(x * 8), std::uint16_t(y * 12), 200,
                                                   std::uint16_t((x + y) * 6)};
             }),
         {predicted, "/ColorSpace /DeviceRGB\n", "/BitsPerComponent 8\n"}},
        {"png_16_bit_grey",
         "l.png",
         Png(40, 10, PNG_COLOR_TYPE_GRAY, 16, false,
             [](int x, int y) {
                 // The largest sample is 39 * 1601 + 9 * 97 = 63312, under 65535, so nothing
                 // wraps. The image is still expected at 8 bits per component.
                 return std::vector<std::uint16_t>{std::uint16_t(x * 1601 + y * 97)};
             }),
         {predicted, grey1, "/BitsPerComponent 8\n"}},
        {"png_black_and_white_with_alpha",
         "m.png",
         Png(24, 12, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true,
             [](int x, int y) {
                 // Grey is always 0, and alpha is either 255 or 0. Each pixel is therefore opaque
                 // black or fully clear, which is white over white. Only two colours show, hence
                 // the expected 1 bit.
                 return std::vector<std::uint16_t>{0, std::uint16_t((x + y) % 3 ? 255 : 0)};
             }),
         {grey1, "/BitsPerComponent 1\n"}},
        // A black-and-white PNG is copied unless Group 4 codes it smaller.
        {"png_1_bit_text_page_takes_group_4",
         "o.png",
         Png(400, 300, PNG_COLOR_TYPE_GRAY, 1, false,
             [strokes = ScannedStrokes(400, 300)](int x, int y) {
                 return std::vector<std::uint16_t>{std::uint16_t(strokes(x, y))};
             }),
         {"/Filter /CCITTFaxDecode\n", grey1, "/BitsPerComponent 1\n"}},
        {"png_white_black_palette_takes_group_4",
         "q.png",
         Png(400, 300, PNG_COLOR_TYPE_PALETTE, 1, false,
             [strokes = ScannedStrokes(400, 300)](int x, int y) {
                 // This palette lists white first, so 1 - strokes turns ink (0) into index 1,
                 // which is black: the same page as the grey text PNG.
                 return std::vector<std::uint16_t>{std::uint16_t(1 - strokes(x, y))};
             },
             {{255, 255, 255}, {0, 0, 0}}),
         {"/Filter /CCITTFaxDecode\n", grey1, "/BitsPerComponent 1\n"}},
        {"png_1_bit_noise_stays_copied",
         "p.png",
         Png(200, 150, PNG_COLOR_TYPE_GRAY, 1, false,
             [random = std::make_shared<std::mt19937>(5)](int, int) {
                 // Noise at 1 bit is expected with the PNG predictor kept, not Group 4.
                 return std::vector<std::uint16_t>{std::uint16_t((*random)() & 1)};
             }),
         {"/Predictor 15\n", grey1, "/BitsPerComponent 1\n"}},
        {"grey_jpeg_at_quality_75",
         "n.jpg",
         test::GradientJpeg(greyJpeg),
         {"/Filter [/DCTDecode ]\n", grey1, "/BitsPerComponent 8\n"},
         false},
    };

    const test::TScratchFolder scratch;
    // Zero margins, --no-stretch and A4 portrait put each image unscaled at the centre, as
    // ImageArea assumes. --keep-order makes page i + 1 show cases[i], and that page's image is Img
    // i.
    std::vector<std::string> arguments = {"--quiet", "--keep-order", "--quality",  "75",
                                          "--paper", "A4",           "--portrait", "--margins",
                                          "0,0,0,0", "--no-stretch"};
    for (const TCase& c : cases) {
        arguments.push_back(scratch.WriteFile(c.File, c.Bytes));
    }
    // The same file whether one worker prepares the images or several (the title is the
    // file's name, so both are named alike).
    const std::string path = scratch.Join("one/out.pdf");
    const std::string threePath = scratch.Join("three/out.pdf");
    std::vector<std::string> oneJob = arguments;
    oneJob.insert(oneJob.end(), {"--jobs", "1", "-o", path});
    std::vector<std::string> threeJobs = arguments;
    threeJobs.insert(threeJobs.end(), {"--jobs", "3", "-o", threePath});
    const test::TProgramRun run = Cli(scratch, oneJob);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ASSERT_EQ(Cli(scratch, threeJobs).ExitCode, 0);
    // The whole files must match byte for byte, which needs every run to write the same dates,
    // names and object order.
    EXPECT_TRUE(test::ReadBytes(path) == test::ReadBytes(threePath));
    EXPECT_TRUE(test::PassesQpdfCheck(path));

    const std::string pdf = test::ReadText(path);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        // Image names count from 0 while pages count from 1, so case i is Img i on page i + 1.
        const std::string dictionary = ImageDictionary(pdf, "Img" + std::to_string(i));
        for (const std::string& entry : c.Entries) {
            EXPECT_NE(dictionary.find(entry), std::string::npos) << entry << " in " << dictionary;
        }
        const test::TRgbRaster expected = DrawnOverWhite(scratch / c.File);
        const test::TRgbRaster rendered =
            ImageArea(test::RenderPage(path, static_cast<int>(i) + 1, scratch), expected.Width,
                      expected.Height);
        const test::TRasterDifference difference = test::Compare(rendered, expected);
        if (c.Exact) {
            // Lossless cases must match in every channel of every pixel.
            EXPECT_EQ(difference.Largest, 0);
        } else {
            // JPEG cases may differ by a mean under 2 and by at most 24 in any channel.
            EXPECT_LT(difference.Mean, 2.0);
            EXPECT_LE(difference.Largest, 24);
        }
    }
}

} // namespace
} // namespace mosaro
