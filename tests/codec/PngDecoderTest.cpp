/*
 * Round-trip tests for the PNG decoder, driven by a table of colour types, bit depths,
 * interlacing, tRNS and sizes. For each case, MakeFixture fills a TPngFixture and, from the PNG
 * rules alone, the RGBA pixels a correct reader must produce. WritePng then turns the fixture into
 * a file, and DecodePng's BGRA output is compared with those pixels. Other tests hand-build
 * damaged files or files that claim huge pictures. They check that decoding fails, leaves the
 * image empty, and allocates no pixel memory.
 */
#include "codec/PngDecoder.h"

#include "tests/codec/CodecFixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace mosaro::test {
namespace {

constexpr int FixtureWidth = 7; // odd sizes leave partial bytes and partial interlace passes
constexpr int FixtureHeight = 5;

// One table row. The defaults give an opaque, non-interlaced 7 x 5 picture; ColourType and
// BitDepth are used only in pairs PNG allows.
struct TPngCase {
    const char* Name;
    int ColourType;
    int BitDepth;
    bool Interlaced = false;
    bool Transparency = false; // tRNS chunk
    int Width = FixtureWidth;
    int Height = FixtureHeight;
};

// Scales a sample of the given depth to 0..255, rounding to nearest. With depth 2, max is 3: value
// 1 gives (255 + 1) / 3 = 85 and value 3 gives 766 / 3 = 255.
std::uint8_t To8Bits(std::uint32_t value, int depth) {
    const std::uint32_t max = (1U << depth) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// Builds a fixture whose samples sweep the whole range of the depth, and the RGBA pixels a
// correct reader makes of it, worked out from the PNG rules independently of the decoder.
TPngFixture MakeFixture(const TPngCase& c, std::vector<std::array<std::uint8_t, 4>>& expected) {
    TPngFixture f;
    f.Width = c.Width;
    f.Height = c.Height;
    f.ColourType = c.ColourType;
    f.BitDepth = c.BitDepth;
    f.Interlaced = c.Interlaced;
    const int channels = PngChannelCount(c.ColourType);
    const std::uint32_t levels = 1U << c.BitDepth;
    // The palette has one entry per level, so any sample of the depth indexes it; depth 8 gives
    // 256 entries.
    if (c.ColourType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint32_t i = 0; i < levels; ++i) {
            f.Palette.push_back({static_cast<std::uint8_t>(i * 37),
                                 static_cast<std::uint8_t>(i * 91),
                                 static_cast<std::uint8_t>(255 - i * 13)});
            if (c.Transparency) {
                // Alpha ramps from 0 to 255 across the palette; with depth 2 it is 0, 85, 170,
                // 255.
                f.PaletteAlpha.push_back(static_cast<std::uint8_t>(i * 255 / (levels - 1)));
            }
        }
    } else if (c.Transparency) {
        f.HasTransparentColour = true;
    }
    for (int y = 0; y < f.Height; ++y) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < f.Width; ++x) {
            // Zero-initialised so the channels a grey pixel lacks stay 0, which keeps the unused
            // tRNS components zero too.
            std::array<std::uint32_t, 4> sample{};
            for (int ch = 0; ch < channels; ++ch) {
                // The step differs by column, row and channel. At 16 bits the product wraps modulo
                // 65536 to scatter samples over the whole range. Below 16 bits the step wraps
                // modulo the number of levels.
                const auto step = static_cast<std::uint32_t>(x * 7 + y * 13 + ch * 5);
                sample[ch] = c.BitDepth == 16 ? step * 4099 % 65536 : step % levels;
                // Samples are stored interleaved by channel, so sample ch of pixel x sits at x *
                // channels + ch, as the tRNS scan below reads it.
                row.push_back(static_cast<std::uint16_t>(sample[ch]));
            }
            // The tRNS colour is copied from pixel (0,0), so at least that pixel becomes
            // transparent and the image is expected to report alpha.
            if (c.Transparency && c.ColourType != PNG_COLOR_TYPE_PALETTE && x == 0 && y == 0) {
                f.TransparentColour = {static_cast<std::uint16_t>(sample[0]),
                                       static_cast<std::uint16_t>(sample[1]),
                                       static_cast<std::uint16_t>(sample[2])};
            }
            std::array<std::uint8_t, 4> rgba{}; // red, green, blue, alpha
            const auto v = [&](int ch) { return To8Bits(sample[ch], c.BitDepth); };
            switch (c.ColourType) {
            case PNG_COLOR_TYPE_GRAY:
                rgba = {v(0), v(0), v(0), 255};
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                rgba = {v(0), v(0), v(0), v(1)};
                break;
            case PNG_COLOR_TYPE_RGB:
                rgba = {v(0), v(1), v(2), 255};
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                rgba = {v(0), v(1), v(2), v(3)};
                break;
            default: {
                // Only the palette type reaches here; sample[0] is below levels and so within
                // Palette and PaletteAlpha.
                const auto& entry = f.Palette[sample[0]];
                rgba = {entry[0], entry[1], entry[2],
                        c.Transparency ? f.PaletteAlpha[sample[0]] : std::uint8_t{255}};
            }
            }
            expected.push_back(rgba);
        }
        f.Samples.push_back(row);
    }
    if (f.HasTransparentColour) {
        // Every pixel equal to the tRNS colour is fully transparent.
        for (int y = 0; y < f.Height; ++y) {
            for (int x = 0; x < f.Width; ++x) {
                bool same = true;
                for (int ch = 0; ch < channels; ++ch) {
                    same = same && f.Samples[y][x * channels + ch] == f.TransparentColour[ch];
                }
                if (same) {
                    // This overwrites the 255 alpha set in the switch; RGB compares all three
                    // channels, grey only the first.
                    expected[y * f.Width + x][3] = 0;
                }
            }
        }
    }
    return f;
}

class PngDecodes : public testing::TestWithParam<TPngCase> {};

TEST_P(PngDecodes, PixelsMatchReference) {
    const TPngCase& c = GetParam();
    std::vector<std::array<std::uint8_t, 4>> expected;
    const std::vector<std::uint8_t> file = WritePng(MakeFixture(c, expected));
    TDecodedImage image;
    // ASSERT stops the case, so a failed decode does not go on to read rows of an empty image.
    ASSERT_TRUE(DecodePng(file.data(), file.size(), image));
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, c.Height);
    // Reducing 16 bits to 8 may round either way.
    const int tolerance = c.BitDepth == 16 ? 1 : 0;
    bool anyTransparent = false;
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            const auto& want = expected[y * c.Width + x];
            // The decoder writes 4 bytes per pixel in blue, green, red, alpha order, so got[2] is
            // compared with the expected red.
            const std::uint8_t* got = image.Row(y) + x * 4;
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_NEAR(got[3], want[3], tolerance);
            anyTransparent = anyTransparent || want[3] != 255;
            if (want[3] != 0) { // a fully transparent pixel's colour does not matter
                EXPECT_NEAR(got[2], want[0], tolerance);
                EXPECT_NEAR(got[1], want[1], tolerance);
                EXPECT_NEAR(got[0], want[2], tolerance);
            }
        }
    }
    // HasAlpha must be true exactly when some expected pixel is not fully opaque, so opaque cases
    // without tRNS must report false.
    EXPECT_EQ(image.HasAlpha, anyTransparent);
}

// The Name field becomes the gtest case name, so each name must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Variants, PngDecodes,
    testing::Values(TPngCase{"Grey1", PNG_COLOR_TYPE_GRAY, 1},
                    TPngCase{"Grey2Interlaced", PNG_COLOR_TYPE_GRAY, 2, true},
                    TPngCase{"Grey4", PNG_COLOR_TYPE_GRAY, 4},
                    TPngCase{"Grey8Trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
                    TPngCase{"Grey16", PNG_COLOR_TYPE_GRAY, 16},
                    TPngCase{"Grey16TrnsInterlaced", PNG_COLOR_TYPE_GRAY, 16, true, true},
                    TPngCase{"Rgb16TrnsInterlaced", PNG_COLOR_TYPE_RGB, 16, true, true},
                    TPngCase{"Rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, true},
                    TPngCase{"Rgb8Trns", PNG_COLOR_TYPE_RGB, 8, false, true},
                    TPngCase{"Rgb16", PNG_COLOR_TYPE_RGB, 16},
                    TPngCase{"Palette1", PNG_COLOR_TYPE_PALETTE, 1},
                    TPngCase{"Palette2Trns", PNG_COLOR_TYPE_PALETTE, 2, false, true},
                    TPngCase{"Palette4Interlaced", PNG_COLOR_TYPE_PALETTE, 4, true},
                    TPngCase{"Palette8TrnsInterlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
                    TPngCase{"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                    TPngCase{"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
                    TPngCase{"Rgba8Interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                    TPngCase{"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                    // Interlaced pictures too small to have pixels in every pass.
                    TPngCase{"Rgb8Interlaced1x1", PNG_COLOR_TYPE_RGB, 8, true, false, 1, 1},
                    TPngCase{"Palette1Interlaced3x2", PNG_COLOR_TYPE_PALETTE, 1, true, false, 3, 2},
                    TPngCase{"Grey16Interlaced2x3", PNG_COLOR_TYPE_GRAY, 16, true, false, 2, 3}),
    [](const testing::TestParamInfo<TPngCase>& info) { return std::string(info.param.Name); });

// A 7 x 5, 8-bit RGB file, used only as a good base to damage.
std::vector<std::uint8_t> SmallRgbPng() {
    std::vector<std::array<std::uint8_t, 4>> unused;
    return WritePng(MakeFixture({"", PNG_COLOR_TYPE_RGB, 8}, unused));
}

TEST(PngDecoder, TruncatedOrCorruptFilesGiveEmptyImage) {
    const std::vector<std::uint8_t> good = SmallRgbPng();
    std::vector<std::vector<std::uint8_t>> bad;
    // Eight bytes is only the signature; 40 bytes ends partway through the chunks that follow the
    // header.
    bad.emplace_back(good.begin(), good.begin() + 8);  // signature only
    bad.emplace_back(good.begin(), good.begin() + 40); // cut in the header chunks
    bad.emplace_back(good.begin(), good.end() - 20);   // cut in the pixel data
    auto flipped = good;
    flipped[flipped.size() / 2] ^= 0x55; // pixel data that no longer inflates or checks
    bad.push_back(flipped);
    // A valid header (CRC and all) claiming 20000 x 20000, beyond the 2^28-pixel bound.
    auto huge = good;
    // IHDR data starts at offset 16, after the 8-byte signature, 4-byte length and 4-byte type.
    // Width and height are 4 big-endian bytes each, and 0x00004E20 is 20000.
    for (const std::size_t at : {16, 20}) { // width, height
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = 0x4E;
        huge[at + 3] = 0x20;
    }
    // The chunk CRC covers the 4-byte type and 13 data bytes, 17 bytes from offset 12, and is
    // stored big-endian at 29. Without it the header would fail its check instead of the size
    // bound.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    bad.push_back(huge);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TDecodedImage image;
        EXPECT_FALSE(DecodePng(bad[i].data(), bad[i].size(), image));
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Bgra.empty());
    }
}

// Appends one PNG chunk: big-endian length, type, data, then a CRC over type and data but not the
// length.
void PutChunk(std::vector<std::uint8_t>& file, const char* type,
              const std::vector<std::uint8_t>& data) {
    const auto put32 = [&](std::uint32_t value) {
        for (int i = 3; i >= 0; --i) {
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t from = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put32(static_cast<std::uint32_t>(crc32(0, file.data() + from, data.size() + 4)));
}

// An RGBA picture of zero rows (small on disk, large once decoded) with its data cut short.
std::vector<std::uint8_t> CutLargePng(std::uint32_t side, bool interlaced) {
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 13 IHDR bytes: width and height big-endian at 0 and 4, depth at 8, colour type at 9,
    // zero compression and filter methods, and the interlace flag at 12.
    std::vector<std::uint8_t> header(13);
    for (int i = 0; i < 4; ++i) {
        header[i] = header[4 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    }
    header[8] = 8;
    header[9] = PNG_COLOR_TYPE_RGB_ALPHA;
    header[12] = interlaced ? 1 : 0;
    PutChunk(file, "IHDR", header);
    // Zero rows inflate the same whether interlaced or not, near enough for a cut file.
    const std::vector<std::uint8_t> row(1 + std::size_t{side} * 4, 0);
    z_stream zlib{};
    deflateInit(&zlib, Z_BEST_COMPRESSION);
    std::vector<std::uint8_t> compressed(1 << 20);
    zlib.next_out = compressed.data();
    zlib.avail_out = static_cast<uInt>(compressed.size());
    for (std::uint32_t y = 0; y < side; ++y) {
        zlib.next_in = const_cast<Bytef*>(row.data());
        zlib.avail_in = static_cast<uInt>(row.size());
        // Z_FINISH on the last row flushes the stream and writes its end; earlier rows need no
        // flush.
        deflate(&zlib, y + 1 == side ? Z_FINISH : Z_NO_FLUSH);
    }
    // avail_out is what remains unused of the 1 MiB buffer, so this keeps only the bytes deflate
    // wrote.
    compressed.resize(compressed.size() - zlib.avail_out);
    deflateEnd(&zlib);
    PutChunk(file, "IDAT", compressed);
    PutChunk(file, "IEND", {});
    // Removing 200 bytes drops the 12-byte IEND and the end of IDAT, its CRC included.
    file.resize(file.size() - 200);
    return file;
}

// Data cut short is found before a large picture the header claims is allocated.
TEST(PngDecoder, CutPixelDataAllocatesNothing) {
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        // A 4096 x 4096 RGBA picture would need 64 MiB of pixels once decoded.
        const std::vector<std::uint8_t> file = CutLargePng(4096, interlaced);
        // The counter is per thread, so only allocations made by this decode change it.
        const std::uint64_t before = PixelBytesAllocatedOnThisThread();
        TDecodedImage image;
        EXPECT_FALSE(DecodePng(file.data(), file.size(), image));
        EXPECT_EQ(PixelBytesAllocatedOnThisThread(), before);
    }
}

} // namespace
} // namespace mosaro::test
