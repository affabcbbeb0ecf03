// Writes the fuzz targets' seed pictures: small BMP, PNG and JPEG files of the kinds the
// decoders read, made with the same fixture makers as the tests. Run as
//   make_codec_fuzz_seeds tests/fuzz/corpus
#include "tests/codec/CodecFixtures.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"

#include <cstdio>
#include <png.h>

using namespace mosaro::test;

namespace {

// Repeats the pattern until count bytes are reached and then trims the last copy; Repeat(12,
// {0xA5, 0x80, 0, 0}) gives three whole copies.
std::vector<std::uint8_t> Repeat(std::size_t count, std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    while (out.size() < count) {
        out.insert(out.end(), bytes);
    }
    out.resize(count);
    return out;
}

// The header sizes 40, 12 and 124 used below are the BMP info, core and V5 header sizes, and
// compression 0, 1, 2 and 3 mean none, RLE8, RLE4 and bit fields.
TBmpFixture Bmp(std::uint32_t header, int width, int height, int bits, std::uint32_t compression,
                std::vector<std::uint8_t> pixels) {
    TBmpFixture f;
    f.HeaderSize = header;
    f.Width = width;
    f.Height = height;
    f.BitsPerPixel = static_cast<std::uint16_t>(bits);
    f.Compression = compression;
    f.Pixels = std::move(pixels);
    // Formats of 8 bits or fewer get a full palette of 2^bits entries. The products are cast to
    // bytes, so 8-bit entries above 255 wrap.
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            f.Palette.push_back({static_cast<std::uint8_t>(i * 17),
                                 static_cast<std::uint8_t>(i * 3),
                                 static_cast<std::uint8_t>(255 - i)});
        }
    }
    return f;
}

// Every PNG seed is 9 x 7, small enough to keep the corpus tiny while still holding several rows
// and a width that fills no whole byte at small bit depths.
TPngFixture Png(int colourType, int depth, bool interlaced, bool transparency) {
    TPngFixture f;
    f.Width = 9;
    f.Height = 7;
    f.ColourType = colourType;
    f.BitDepth = depth;
    f.Interlaced = interlaced;
    // The channel count follows the PNG colour type: RGBA 4, RGB 3, grey with alpha 2, and grey or
    // palette 1.
    const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    // Every sample is taken modulo levels, so it stays a valid value at the bit depth, or a valid
    // index when the picture uses a palette.
    const int levels = 1 << depth;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < levels; ++i) {
            f.Palette.push_back({static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(i * 7)});
            // Palette alpha entries i * 60 are cast to bytes, so they wrap past 255 and give a
            // varied set of opacities.
            if (transparency) {
                f.PaletteAlpha.push_back(static_cast<std::uint8_t>(i * 60));
            }
        }
    } else if (transparency) {
        // Colour types without a palette mark a single transparent colour instead of per-entry
        // alpha.
        f.HasTransparentColour = true;
    }
    for (int y = 0; y < f.Height; ++y) {
        std::vector<std::uint16_t> row;
        row.reserve(static_cast<std::size_t>(f.Width) * channels);
        for (int i = 0; i < f.Width * channels; ++i) {
            // For 2-bit grey, row 0 gives i * 5 % 4: 0, 1, 2, 3, 0, ... and each later row is
            // shifted by y * 11.
            row.push_back(static_cast<std::uint16_t>((i * 5 + y * 11) % levels));
        }
        f.Samples.push_back(row);
    }
    return f;
}

// The options and samples of one seed JPEG.
struct TJpegSeed {
    TJpegFixtureOptions Options;
    std::vector<std::uint8_t> Samples;
};

// Each JPEG seed is 16 x 16 at quality 50, with one sample per component per pixel.
TJpegSeed Jpeg(TJpegColour colour) {
    TJpegSeed seed;
    seed.Options.Width = 16;
    seed.Options.Height = 16;
    seed.Options.Colour = colour;
    seed.Options.Quality = 50;
    const int components = ComponentCount(colour);
    for (int i = 0; i < 16 * 16 * components; ++i) {
        // i * 7 is cast to a byte, so the pattern wraps every so often instead of saturating.
        const auto stored = static_cast<std::uint8_t>(i * 7);
        // Four-component files carry Adobe's marker, under which the encoder inverts the
        // values it is given; these are the values to store.
        seed.Samples.push_back(components == 4 ? static_cast<std::uint8_t>(255 - stored) : stored);
    }
    return seed;
}

std::vector<std::uint8_t> WriteJpeg(const TJpegSeed& seed) {
    return EncodeJpeg(seed.Options, seed.Samples);
}

// Prints each written path with its size, so a run lists the whole corpus it produced.
void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, bytes);
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 marks a usage error, separate from a successful run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // BMP rows are padded to 4 bytes, which sets the pixel byte counts. At 1 bit, 9 pixels need 2
    // bytes, padded to 4, so three rows take 12. At 24 bits, 3 pixels take 9 bytes, padded to 12,
    // so two rows take 24. A negative height marks a top-down file.
    const std::vector<std::pair<std::string, TBmpFixture>> bmps = {
        {"1bit", Bmp(40, 9, 3, 1, 0, Repeat(12, {0xA5, 0x80, 0, 0}))},
        {"4bit-topdown", Bmp(40, 5, -2, 4, 0, Repeat(8, {0x12, 0x3F, 0xE0, 0}))},
        {"8bit-core", Bmp(12, 3, 2, 8, 0, Repeat(8, {1, 2, 3, 0}))},
        {"rle8",
         Bmp(40, 4, 3, 8, 1, {3, 1, 0, 0, 0, 3, 2, 0, 1, 0, 1, 2, 0, 0, 0, 2, 2, 0, 2, 0, 0, 1})},
        {"rle4", Bmp(40, 8, 2, 4, 2, {5, 0x12, 0, 3, 0x12, 0x30, 0, 0, 8, 0x45, 0, 1})},
        {"16bit", Bmp(40, 3, 2, 16, 0, Repeat(16, {0x1F, 0x7C, 0xE0, 0x03}))},
        {"24bit", Bmp(40, 3, 2, 24, 0, Repeat(24, {10, 20, 30}))},
        {"32bit-v5-alpha", Bmp(124, 2, 2, 32, 3, Repeat(16, {1, 2, 3, 0x80}))},
    };
    for (const auto& [name, fixture] : bmps) {
        TBmpFixture f = fixture;
        // Bit-field compression needs channel masks, which Bmp() does not take, so they are set
        // here, with alpha in the top byte.
        if (name == "32bit-v5-alpha") {
            f.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        }
        const auto bytes = WriteBmp(f);
        // Each BMP is written twice, once under bmp and once under picture, so both corpus folders
        // get the same file.
        for (const char* folder : {"/bmp/", "/picture/"}) {
            std::string path = root;
            path += folder;
            path += name;
            path += ".bmp";
            Save(path, bytes);
        }
    }
    Save(root + "/picture/grey2-interlaced.png",
         WritePng(Png(PNG_COLOR_TYPE_GRAY, 2, true, false)));
    Save(root + "/picture/palette4-trns.png",
         WritePng(Png(PNG_COLOR_TYPE_PALETTE, 4, false, true)));
    Save(root + "/picture/rgb16-trns-interlaced.png",
         WritePng(Png(PNG_COLOR_TYPE_RGB, 16, true, true)));
    Save(root + "/picture/rgba8.png", WritePng(Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false)));
    // The JPEG seeds cover baseline RGB, progressive with a restart after every unit,
    // arithmetic-coded grey and four-component YCCK.
    Save(root + "/picture/baseline.jpg", WriteJpeg(Jpeg(TJpegColour::Rgb)));
    TJpegSeed progressive = Jpeg(TJpegColour::Rgb);
    progressive.Options.Progressive = true;
    progressive.Options.RestartInterval = 1;
    Save(root + "/picture/progressive-restart.jpg", WriteJpeg(progressive));
    TJpegSeed arithmetic = Jpeg(TJpegColour::Grey);
    arithmetic.Options.Arithmetic = true;
    Save(root + "/picture/grey-arithmetic.jpg", WriteJpeg(arithmetic));
    Save(root + "/picture/ycck.jpg", WriteJpeg(Jpeg(TJpegColour::Ycck)));

    // Exif data as cameras write it, in both byte orders, in a JPEG, a PNG and bare.
    const auto little =
        ExifBlock({.Orientation = 6, .DateTaken = "2021:06:07 08:09:10", .BigEndian = false});
    // Orientation values 6 and 8 are the two Exif cases that need a quarter turn, and the two
    // blocks differ in byte order as well.
    const auto big =
        ExifBlock({.Orientation = 8, .DateTaken = "2019:01:02 03:04:05", .BigEndian = true});
    // Both JPEGs are the same 8 x 8 gradient, differing only in the Exif segment added after
    // encoding.
    Save(root + "/exif/rotated-ii.jpg",
         WithExifSegment(EncodeJpeg({.Width = 8, .Height = 8}, GradientPixels(8, 8, 3)), little));
    Save(root + "/exif/rotated-mm.jpg",
         WithExifSegment(EncodeJpeg({.Width = 8, .Height = 8}, GradientPixels(8, 8, 3)), big));
    Save(root + "/exif/rotated-mm.png",
         WithExifChunk(EncodePngRgb(2, 2, GradientPixels(2, 2, 3)), big));
    // The little-endian block is also saved on its own, with no picture around it.
    Save(root + "/exif/block-ii.tif", little);
    return 0;
}
