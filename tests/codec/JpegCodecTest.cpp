/*
 * Encodes small synthetic JPEGs with the test fixture encoder, decodes them, and checks the
 * decoded pixels, sizes and failures. Each TJpegCase pairs a fixture of per-quadrant samples with
 * the colour expected at each quadrant's centre. The parameterised test covers baseline,
 * progressive, arithmetic, restart-marker, large-segment, grey, CMYK and YCCK variants. The other
 * tests damage or cut encoded files and expect DecodeJpeg and DecodeJpegReduced to fail with an
 * empty image. They also check the reduced-scale size rule, accept a file that lacks only its end
 * marker, and check that EncodeJpeg's output size follows quality, transparent pixels come out
 * white and an empty picture is refused.
 */
#include "codec/JpegCodec.h"

#include "base/FileSource.h"
#include "tests/codec/CodecFixtures.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

namespace mosaro::test {
namespace {

constexpr int Side = 32; // four flat 16 x 16 quadrants, aligned with the chroma blocks

using TColour = std::array<std::uint8_t, 3>; // red, green, blue
using TSample = std::vector<std::uint8_t>;   // one pixel's samples as the encoder takes them

// Quadrants in the order top left, top right, bottom left, bottom right.
std::vector<std::uint8_t> Quadrants(const std::array<TSample, 4>& quadrant) {
    // Samples go out row by row with each pixel's components side by side, so three-component
    // quadrants give 32 * 32 * 3 bytes.
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The quadrant index is 2 for the bottom half plus 1 for the right half; x = 20, y = 5
            // gives 1, the top right.
            const TSample& s = quadrant[(y >= Side / 2 ? 2 : 0) + (x >= Side / 2 ? 1 : 0)];
            samples.insert(samples.end(), s.begin(), s.end());
        }
    }
    return samples;
}

// The encoder's options and the samples it is given.
struct TJpegFixture {
    TJpegFixtureOptions Options;
    std::vector<std::uint8_t> Samples;
};

// Turns a fixture into file bytes through the fixtures' EncodeJpeg, which takes options plus raw
// samples.
std::vector<std::uint8_t> WriteJpeg(const TJpegFixture& fixture) {
    return EncodeJpeg(fixture.Options, fixture.Samples);
}

// Name becomes the suffix of the generated test's name, and Expected holds red, green, blue in the
// same quadrant order as Quadrants.
struct TJpegCase {
    const char* Name;
    TJpegFixture Fixture;
    std::array<TColour, 4> Expected;
};

// Quality 95 keeps the encoder's loss small, so the decoded quadrant centres can stay within the
// tolerance of 6 that the test allows.
TJpegFixture Colour() {
    TJpegFixture f;
    f.Options.Width = Side;
    f.Options.Height = Side;
    f.Options.Quality = 95;
    f.Samples = Quadrants({TSample{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}});
    return f;
}
const std::array<TColour, 4> ColourExpected = {
    TColour{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};

// The fixture is taken by value, so each case changes its own copy; captureless lambdas convert to
// the function pointer.
TJpegFixture Tweak(TJpegFixture f, void (*change)(TJpegFixture&)) {
    change(f);
    return f;
}

// Inks: red is magenta plus yellow, blue is cyan plus magenta, then half black and no ink.
const std::array<TSample, 4> Inks = {
    TSample{0, 255, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}};
// Half black is 128, which leaves 255 - 128 = 127 in each channel, and no ink shows as white.
const std::array<TColour, 4> InkExpected = {
    TColour{255, 0, 0}, {0, 0, 255}, {127, 127, 127}, {255, 255, 255}};

// With Adobe's marker the encoder stores each ink value inverted, as Adobe's files do.
TJpegFixture Cmyk(TJpegColour kind, bool adobe) {
    // All three kinds are given the same inks and all expect InkExpected, so the decoder must undo
    // the inversion only when the Adobe marker is present.
    TJpegFixture f;
    f.Options.Width = Side;
    f.Options.Height = Side;
    f.Options.Quality = 95;
    f.Options.Colour = kind;
    f.Options.AdobeMarker = adobe;
    f.Samples = Quadrants(Inks);
    return f;
}

class JpegDecodes : public testing::TestWithParam<TJpegCase> {};

TEST_P(JpegDecodes, QuadrantColoursMatch) {
    const TJpegCase& c = GetParam();
    const std::vector<std::uint8_t> file = WriteJpeg(c.Fixture);
    TDecodedImage image;
    // ASSERT stops the case here, because the reads below index rows that would not exist after a
    // failed decode.
    ASSERT_TRUE(DecodeJpeg(file.data(), file.size(), image));
    ASSERT_EQ(image.Width, Side);
    ASSERT_EQ(image.Height, Side);
    EXPECT_FALSE(image.HasAlpha);
    for (int q = 0; q < 4; ++q) {
        // The pixel read is 8 pixels in from each edge of its quadrant: q = 3 gives x = 16 + 8 =
        // 24 and y = 24, well away from the colour boundaries.
        const int x = (q % 2) * Side / 2 + Side / 4;
        const int y = (q / 2) * Side / 2 + Side / 4;
        // Decoded rows hold four bytes per pixel in blue, green, red, alpha order, so pixel[2] is
        // compared with red and pixel[0] with blue.
        const std::uint8_t* pixel = image.Row(y) + x * 4;
        SCOPED_TRACE(testing::Message() << "quadrant " << q);
        EXPECT_NEAR(pixel[2], c.Expected[q][0], 6);
        EXPECT_NEAR(pixel[1], c.Expected[q][1], 6);
        EXPECT_NEAR(pixel[0], c.Expected[q][2], 6);
        EXPECT_EQ(pixel[3], 255);
    }
}

// The name generator uses each case's Name, so the names must stay unique and made of letters,
// digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Variants, JpegDecodes,
    testing::Values(
        TJpegCase{"Baseline", Colour(), ColourExpected},
        TJpegCase{"Progressive",
                  Tweak(Colour(), [](TJpegFixture& f) { f.Options.Progressive = true; }),
                  ColourExpected},
        TJpegCase{"Arithmetic",
                  Tweak(Colour(), [](TJpegFixture& f) { f.Options.Arithmetic = true; }),
                  ColourExpected},
        TJpegCase{"RestartMarkers",
                  Tweak(Colour(), [](TJpegFixture& f) { f.Options.RestartInterval = 1; }),
                  ColourExpected},
        TJpegCase{"LargeAppSegment",
                  Tweak(Colour(), [](TJpegFixture& f) { f.Options.AppSegmentBytes = 65533; }),
                  ColourExpected},
        TJpegCase{"Grey",
                  Tweak(Colour(),
                        [](TJpegFixture& f) {
                            // The grey encoder takes one sample per pixel, and the decoder is
                            // expected to repeat each level into all three channels.
                            f.Options.Colour = TJpegColour::Grey;
                            f.Samples = Quadrants({TSample{0}, {85}, {170}, {255}});
                        }),
                  {TColour{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}},
        TJpegCase{"CmykAdobeInverted", Cmyk(TJpegColour::Cmyk, true), InkExpected},
        TJpegCase{"CmykPlain", Cmyk(TJpegColour::Cmyk, false), InkExpected},
        TJpegCase{"YcckAdobeInverted", Cmyk(TJpegColour::Ycck, true), InkExpected}),
    [](const testing::TestParamInfo<TJpegCase>& info) { return std::string(info.param.Name); });

// Returns the offset of the first 0xFF byte followed by the marker code, or file.size() when there
// is none. 0xC0 is the baseline frame marker.
std::size_t FindMarker(const std::vector<std::uint8_t>& file, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == marker) {
            return i;
        }
    }
    return file.size();
}

TEST(JpegDecoder, BrokenFilesGiveEmptyImage) {
    const std::vector<std::uint8_t> good = WriteJpeg(Colour());
    std::vector<std::vector<std::uint8_t>> bad;
    // Half the file keeps every header but stops inside the entropy-coded scan.
    bad.emplace_back(good.begin(), good.begin() + good.size() / 2); // cut in the scan
    bad.emplace_back(good.begin(), good.begin() + 20);              // cut in the headers
    // The file has a start marker, an application segment whose length of 2 covers only the length
    // field, and an end marker, with no frame or scan between them.
    bad.push_back({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xD9});
    auto huge = good;
    // The frame header claims 20000 x 20000, beyond the 2^28-pixel bound.
    const std::size_t frame = FindMarker(huge, 0xC0);
    // The encoder's baseline output must contain the frame marker, or the bytes patched below
    // would land outside it.
    ASSERT_LT(frame, huge.size());
    // After the marker come a 2-byte length and a 1-byte precision, so the height is at frame + 5
    // and the width at frame + 7. Both are big-endian, and 0x4E20 is 20000, giving 400,000,000
    // pixels, more than 2^28 = 268,435,456.
    for (const std::size_t at : {frame + 5, frame + 7}) {
        huge[at] = 0x4E;
        huge[at + 1] = 0x20;
    }
    bad.push_back(huge);
    auto progressive =
        WriteJpeg(Tweak(Colour(), [](TJpegFixture& f) { f.Options.Progressive = true; }));
    // Keeping two thirds leaves a valid start but drops later progressive scans, which the decoder
    // must treat as a failure rather than a partial picture.
    progressive.resize(progressive.size() * 2 / 3); // later scans missing
    bad.push_back(progressive);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TDecodedImage image;
        EXPECT_FALSE(DecodeJpeg(bad[i].data(), bad[i].size(), image));
        // On failure the output image must be left empty, with no width and no pixel bytes.
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Bgra.empty());
        // Decoding at a reduced scale judges the file the same.
        TMemoryReader stream(bad[i].data(), bad[i].size());
        // A minimum long side of 1 asks for the smallest reduced scale, so the damage is reached
        // by the reduced decode path as well.
        EXPECT_FALSE(DecodeJpegReduced(stream, 1, image));
        EXPECT_EQ(image.Width, 0);
    }
}

// The smallest eighth of the size whose longer side is at least the one asked for.
TEST(JpegDecoder, ReducedScaleKeepsTheLongerSideAtLeastAsAsked) {
    TJpegFixtureOptions options;
    options.Width = 800;
    options.Height = 600;
    const std::vector<std::uint8_t> jpeg = GradientJpeg(options);
    // An 800 x 600 picture reduces in eighths: 100 x 75, 200 x 150 and so on. For 101 the 1/8 size
    // of 100 is too short, so 2/8 gives 200 x 150. For 5000 the picture stays at 800 x 600 and is
    // not enlarged.
    const struct {
        int MinLongSide;
        int Width;
        int Height;
    } cases[] = {{1, 100, 75}, {100, 100, 75}, {101, 200, 150}, {700, 700, 525}, {5000, 800, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MinLongSide);
        TMemoryReader stream(jpeg.data(), jpeg.size());
        TDecodedImage image;
        ASSERT_TRUE(DecodeJpegReduced(stream, c.MinLongSide, image));
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
    }
}

// All of the picture's data is there; only the closing marker is missing.
TEST(JpegDecoder, MissingEndMarkerStillDecodes) {
    for (const bool progressive : {false, true}) {
        TJpegFixture fixture = Colour();
        fixture.Options.Progressive = progressive;
        auto file = WriteJpeg(fixture);
        // The last two bytes of the encoder's output are the end marker, 0xFF 0xD9, and cutting
        // them leaves every scan intact.
        ASSERT_EQ(file[file.size() - 2], 0xFF);
        file.resize(file.size() - 2);
        TDecodedImage image;
        EXPECT_TRUE(DecodeJpeg(file.data(), file.size(), image)) << progressive;
        EXPECT_EQ(image.Width, Side);
    }
}

TEST(JpegEncoder, EncodesAtTheGivenQualityWithAlphaOverWhite) {
    TDecodedImage source;
    ASSERT_TRUE(source.Allocate(64, 64));
    // A fixed-seed linear congruential sequence gives the same noisy pixels on every run, and
    // noise resists compression, so the file size follows the quality setting.
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < source.Bgra.size(); i += 4) {
        noise = noise * 1103515245 + 12345;
        source.Bgra[i] = static_cast<std::uint8_t>(noise >> 16);
        source.Bgra[i + 1] = static_cast<std::uint8_t>(noise >> 8);
        source.Bgra[i + 2] = static_cast<std::uint8_t>(noise >> 24);
        source.Bgra[i + 3] = 255;
    }
    std::vector<std::uint8_t> low;
    std::vector<std::uint8_t> high;
    ASSERT_TRUE(EncodeJpeg(source, 10, low));
    ASSERT_TRUE(EncodeJpeg(source, 95, high));
    // The quality 10 file must be less than half the size of the quality 95 file.
    EXPECT_LT(low.size() * 2, high.size());

    // A fully transparent picture encodes as white.
    for (std::size_t i = 3; i < source.Bgra.size(); i += 4) {
        // Every pixel becomes fully transparent while the colour bytes keep their noise, so only
        // compositing over white can give a light result.
        source.Bgra[i] = 0;
    }
    // HasAlpha is set by hand because the alpha bytes were edited directly.
    source.HasAlpha = true;
    std::vector<std::uint8_t> clear;
    ASSERT_TRUE(EncodeJpeg(source, 90, clear));
    TDecodedImage decoded;
    ASSERT_TRUE(DecodeJpeg(clear.data(), clear.size(), decoded));
    // The byte checked is the blue channel of pixel (10, 10), which must come out at least 250 if
    // the transparent noise was laid over white.
    EXPECT_GE(decoded.Row(10)[10 * 4], 250);

    TDecodedImage empty;
    std::vector<std::uint8_t> none{1, 2, 3};
    // An image that was never allocated must be refused.
    EXPECT_FALSE(EncodeJpeg(empty, 80, none));
    // The output vector starts with bytes in it, and a failed encode must leave it empty.
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace mosaro::test
