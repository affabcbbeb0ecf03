// Helper of bench/cli/bench.sh: writes photo-like test images and measures the floors that
// mosaro-cli is compared with (decoding alone, and decoding plus zlib level 7 of the samples),
// over the same libraries the program uses.
//
//   mosaro-bench-tool gen-jpeg OUT WIDTH HEIGHT QUALITY SEED
//   mosaro-bench-tool gen-png  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool gen-bmp  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool gen-png-alpha photo|screen OUT WIDTH HEIGHT SEED
//       a PNG with alpha (so that it is decoded, not copied): the photo-like picture with an
//       alpha ramp, or a screenshot of a few colours with a transparent border
//   mosaro-bench-tool gen-scan grey|bilevel|palette OUT SEED
//       an A4 page scanned at 300 dpi (8-bit grey with paper noise, or 1 bit per pixel), or a
//       1600 x 1000 screenshot of a few dozen colours (8-bit palette); PNG with its resolution
//   mosaro-bench-tool decode      FILE...   (PNG or 24-bit BMP)
//   mosaro-bench-tool decode-zlib FILE...   (the same, then deflate the RGB samples at level 7)

#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Encodes the photo-like pixels for this seed as a JPEG of the given size and quality, then writes
// the bytes to path.
void GenerateJpeg(const std::string& path, int width, int height, int quality, std::uint64_t seed) {
    mosaro::test::TJpegFixtureOptions options;
    options.Width = width;
    options.Height = height;
    options.Quality = quality;
    mosaro::test::WriteBytes(path, mosaro::test::EncodeJpeg(options, mosaro::test::PhotoLikePixels(
                                                                         width, height, seed)));
}

void GeneratePng(const std::string& path, int width, int height, std::uint64_t seed) {
    mosaro::test::WriteBytes(
        path, mosaro::test::EncodePngRgb(width, height,
                                         mosaro::test::PhotoLikePixels(width, height, seed)));
}

void GenerateBmp(const std::string& path, int width, int height, std::uint64_t seed) {
    mosaro::test::WriteBytes(
        path, mosaro::test::EncodeBmp24(width, height,
                                        mosaro::test::PhotoLikePixels(width, height, seed)));
}

void GeneratePngWithAlpha(const std::string& kind, const std::string& path, int width, int height,
                          std::uint64_t seed) {
    const bool photo = kind == "photo";
    // Any kind other than "photo" or "screen" is refused before any pixels are made.
    if (!photo && kind != "screen") {
        throw std::runtime_error("unknown kind " + kind);
    }
    const std::vector<std::uint8_t> rgb = mosaro::test::PhotoLikePixels(width, height, seed);
    // Four bytes per pixel; the width is widened to size_t first so the product does not overflow
    // int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    static constexpr std::uint8_t Screen[4][3] = {
        {245, 245, 245}, {30, 30, 30}, {40, 90, 200}, {220, 60, 40}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            std::uint8_t* pixel = rgba.data() + i * 4;
            if (photo) {
                std::copy_n(rgb.data() + i * 3, 3, pixel);
                // The alpha ramps from 128 at the left edge towards 255 but never reaches it: with
                // width 1000, x = 999 gives 128 + 126873 / 1000 = 254. Every pixel is therefore
                // partly transparent.
                pixel[3] = static_cast<std::uint8_t>(128 + (x * 127) / width);
                continue;
            }
            // Windows and text-like strokes; a transparent margin of 16 pixels.
            const int window = (x / 400 + y / 300) % 3 == 0 ? 2 : 0;
            // Within the first 14 rows of each 24-row band, columns where (7x + y) mod 11 is below
            // 4 are drawn in the dark colour 1, which looks like lines of text.
            const int stroke = (y % 24 < 14 && (x * 7 + y) % 11 < 4) ? 1 : window;
            // Blocks of 1000 x 700 whose block column plus block row leaves 4 modulo 5 are painted
            // red over everything else.
            std::copy_n(Screen[(x / 1000 + y / 700) % 5 == 4 ? 3 : stroke], 3, pixel);
            const bool margin = x < 16 || y < 16 || x >= width - 16 || y >= height - 16;
            pixel[3] = margin ? 0 : 255;
        }
    }
    mosaro::test::WriteBytes(path, mosaro::test::EncodePngRgba(width, height, rgba));
}

// Decodes to 8-bit RGB rows without padding, as the PDF samples are laid out.
std::vector<std::uint8_t> DecodeToRgb(const std::string& path) {
    // Only PNG files and uncompressed 24-bit BMP files are recognised. An empty result counts as
    // an unreadable file.
    const auto bytes = mosaro::test::ReadBytes(path);
    if (bytes.empty()) {
        throw std::runtime_error("cannot read " + path);
    }
    // The four-byte PNG signature is checked, and more than 8 bytes are required before libpng is
    // given the data.
    if (bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            throw std::runtime_error(path + ": " + image.message);
        }
        // libpng's simplified API converts any PNG colour type and bit depth to packed 8-bit RGB.
        image.format = PNG_FORMAT_RGB;
        // With row stride 0, PNG_IMAGE_SIZE is width x 3 x height bytes.
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        // The background is passed to libpng so that alpha is composited onto white, since the RGB
        // output has no alpha channel.
        png_color white{255, 255, 255};
        if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
            throw std::runtime_error(path + ": " + image.message);
        }
        return rgb;
    }
    // 54 bytes covers the 14-byte file header plus the 40-byte info header whose fields are read
    // below.
    if (bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M') {
        // Little-endian read. The top byte is widened to unsigned before the shift by 24, so
        // values of 128 or more do not overflow int.
        auto read32 = [&](std::size_t at) {
            return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                             static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        };
        // The header gives the pixel-data offset at byte 10, the width at 18 and the height at 22;
        // the bits per pixel are at 28.
        const std::int32_t offset = read32(10);
        const std::int32_t width = read32(18);
        const std::int32_t height = read32(22);
        // A negative height marks a top-down bitmap. It is refused along with every depth other
        // than 24.
        if ((bytes[28] | bytes[29] << 8) != 24 || width <= 0 || height <= 0) {
            throw std::runtime_error(path + ": only bottom-up 24-bit bitmaps are measured");
        }
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, plus 3 is 18, masked
        // down to 16.
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        // The whole pixel area is checked to fit inside the file before any row is read.
        if (static_cast<std::size_t>(offset) + stride * height > bytes.size()) {
            throw std::runtime_error(path + ": truncated");
        }
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::int32_t y = 0; y < height; ++y) {
            // BMP rows are stored bottom-up, so output row y comes from file row height - 1 - y.
            const std::uint8_t* source = &bytes[offset + stride * (height - 1 - y)];
            std::uint8_t* target = &rgb[static_cast<std::size_t>(y) * width * 3];
            for (std::int32_t x = 0; x < width; ++x) {
                // Each pixel's B, G, R bytes are swapped into R, G, B order.
                target[x * 3] = source[x * 3 + 2];
                target[x * 3 + 1] = source[x * 3 + 1];
                target[x * 3 + 2] = source[x * 3];
            }
        }
        return rgb;
    }
    throw std::runtime_error(path + ": neither PNG nor BMP");
}

// One deflate call that finishes the stream: level 7, 15-bit window, memory level 8.
std::size_t DeflateLevel7(const std::vector<std::uint8_t>& samples) {
    // Level 7, window 15 and memory level 8 give a plain zlib stream.
    z_stream stream{};
    if (deflateInit2(&stream, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound is the worst-case output size, so a single Z_FINISH call has room to finish the
    // stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, samples.size()));
    stream.next_in = const_cast<Bytef*>(samples.data());
    stream.avail_in = static_cast<uInt>(samples.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The count is taken before deflateEnd releases the stream's state.
    const std::size_t produced = stream.total_out;
    deflateEnd(&stream);
    // The stream is ended before this check, so its memory is freed on the failure path as well.
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return produced;
}

// A pseudo-random sequence that is the same on every machine, so the inputs are too.
class TSequence {
public:
    // The seed goes through a multiply-add first. Seed 0 then starts from a nonzero state; an
    // all-zero xorshift state would only ever produce zeros.
    explicit TSequence(std::uint64_t seed)
        : State(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // A 64-bit xorshift step with shifts 13, 7 and 17. Bits 16 to 47 of the state are returned.
    std::uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<std::uint32_t>(State >> 16);
    }
    // A value in 0..limit-1 by remainder; limit must be positive, and Below(1) is always 0.
    int Below(int limit) { return static_cast<int>(Next() % static_cast<std::uint32_t>(limit)); }

private:
    std::uint64_t State;
};

// Lines of word-like strokes on a page: what text looks like to a compressor. Each "word" is
// a run of letter cells, each letter a few vertical and horizontal strokes.
void DrawTextLines(std::vector<std::uint8_t>& ink, int width, int height, int margin, int lineStep,
                   int letterWidth, TSequence& random) {
    // Baselines start one lineStep below the top margin and repeat every lineStep while they stay
    // above the bottom margin.
    for (int baseline = margin + lineStep; baseline < height - margin; baseline += lineStep) {
        int x = margin;
        // Each line stops a random distance, up to a quarter of the width, before the right
        // margin, so the right edge is ragged.
        const int lineEnd = width - margin - random.Below(width / 4);
        while (x < lineEnd) {
            // A word has 2 to 9 letters. It is cut short when the next letter cell would reach the
            // line's end.
            const int letters = 2 + random.Below(8);
            for (int l = 0; l < letters && x + letterWidth < lineEnd; ++l, x += letterWidth) {
                // Letters are 1.5 letter widths tall, and one in three is a further letter width
                // taller: with letterWidth 22, that is 33 or 55 rows.
                const int top =
                    baseline - letterWidth * 3 / 2 - (random.Below(3) == 0 ? letterWidth : 0);
                const int strokes = 1 + random.Below(3);
                for (int s = 0; s < strokes; ++s) {
                    // Strokes are two pixels wide. The column runs from x + 1 to x + letterWidth -
                    // 3, so column + 1 still falls inside the cell.
                    const int column = x + 1 + random.Below(letterWidth - 3);
                    for (int y = top; y < baseline; ++y) {
                        ink[static_cast<std::size_t>(y) * width + column] = 1;
                        ink[static_cast<std::size_t>(y) * width + column + 1] = 1;
                    }
                }
                // One horizontal bar, two rows thick, sits at a random height from the top of the
                // letter down to the row just above the baseline.
                const int bar = top + random.Below(baseline - top);
                for (int c = x + 1; c < x + letterWidth - 1; ++c) {
                    ink[static_cast<std::size_t>(bar) * width + c] = 1;
                    ink[static_cast<std::size_t>(bar + 1) * width + c] = 1;
                }
            }
            // Leaves a gap of two letter widths after each word.
            x += letterWidth * 2;
        }
    }
}

// Describes what WritePng emits. The defaults are 8-bit grey with no palette and no resolution.
struct TPngRows {
    int Width = 0;
    int Height = 0;
    int BitDepth = 8;
    int ColourType = PNG_COLOR_TYPE_GRAY;
    std::vector<png_color> Palette;
    std::vector<std::uint8_t> Rows; // packed rows, (Width * bits + 7) / 8 bytes each
    // Zero leaves out the pHYs chunk, so the file states no resolution.
    int PixelsPerMetre = 0;
};

// Writes one-channel pictures (grey or palette index) row by row from the packed Rows.
void WritePng(const std::string& path, const TPngRows& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by long-jumping back here with a nonzero value. The structures and
    // file are then released and the failure is raised as an exception.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.Width, picture.Height, picture.BitDepth, picture.ColourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.Palette.empty()) {
        png_set_PLTE(png, info, picture.Palette.data(), static_cast<int>(picture.Palette.size()));
    }
    if (picture.PixelsPerMetre > 0) {
        png_set_pHYs(png, info, picture.PixelsPerMetre, picture.PixelsPerMetre,
                     PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // Only one sample per pixel is assumed: 2480 pixels at 1 bit give 310 bytes, and 1600 at 8
    // bits give 1600.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.Width) * picture.BitDepth + 7) / 8;
    for (int y = 0; y < picture.Height; ++y) {
        png_write_row(png, picture.Rows.data() + rowBytes * y);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void GenerateScan(const std::string& kind, const std::string& path, std::uint64_t seed) {
    TSequence random(seed + 1);
    TPngRows picture;
    if (kind == "palette") {
        // A window-like screenshot: panels, title bars, buttons and text in a few dozen colours.
        picture.Width = 1600;
        picture.Height = 1000;
        picture.ColourType = PNG_COLOR_TYPE_PALETTE;
        // Forty random colours are drawn, then entry 0 is set to white for the background and
        // entry 1 to near-black for text.
        for (int i = 0; i < 40; ++i) {
            picture.Palette.push_back(png_color{static_cast<png_byte>(random.Below(256)),
                                                static_cast<png_byte>(random.Below(256)),
                                                static_cast<png_byte>(random.Below(256))});
        }
        picture.Palette[0] = png_color{255, 255, 255};
        picture.Palette[1] = png_color{20, 20, 20};
        std::vector<std::uint8_t>& rows = picture.Rows;
        // One palette index per pixel. Every pixel starts as 0, the white background.
        rows.assign(static_cast<std::size_t>(picture.Width) * picture.Height, 0);
        for (int panel = 0; panel < 30; ++panel) {
            // Each panel is at least 60 x 30 pixels. Its right and bottom edges are clipped to the
            // picture.
            const int left = random.Below(picture.Width - 100);
            const int top = random.Below(picture.Height - 60);
            const int right = std::min(picture.Width, left + 60 + random.Below(600));
            const int bottom = std::min(picture.Height, top + 30 + random.Below(400));
            // Panels use indices 2 to 39 only, never the background or the text colour.
            const auto colour = static_cast<std::uint8_t>(2 + random.Below(38));
            for (int y = top; y < bottom; ++y) {
                std::memset(&rows[static_cast<std::size_t>(y) * picture.Width + left], colour,
                            static_cast<std::size_t>(right - left));
            }
        }
        // Text is drawn into a separate mask and then stamped in index 1 over the panels.
        std::vector<std::uint8_t> ink(rows.size(), 0);
        DrawTextLines(ink, picture.Width, picture.Height, 20, 22, 8, random);
        for (std::size_t i = 0; i < ink.size(); ++i) {
            if (ink[i] != 0) {
                rows[i] = 1;
            }
        }
        WritePng(path, picture);
        return;
    }
    // An A4 page at 300 dpi.
    picture.Width = 2480;
    picture.Height = 3508;
    // 300 dots per inch divided by 0.0254 metres per inch is about 11811 pixels per metre.
    picture.PixelsPerMetre = 11811;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(picture.Width) * picture.Height, 0);
    // A 240-pixel margin is 0.8 inch at 300 dpi. Lines are 50 pixels apart and letters 22 pixels
    // wide.
    DrawTextLines(ink, picture.Width, picture.Height, 240, 50, 22, random);
    if (kind == "bilevel") {
        // A scanner's threshold leaves ragged stroke edges and specks of dust: pixels beside
        // an edge flip now and then, and a few lone dots fall anywhere.
        std::vector<std::uint8_t> ragged = ink;
        const int width = picture.Width;
        // The one-pixel border is skipped, so the neighbours at plus and minus 1 and plus and
        // minus width always exist.
        for (int y = 1; y + 1 < picture.Height; ++y) {
            for (int x = 1; x + 1 < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                // Neighbours are read from the unchanged ink while flips go to the copy, so a flip
                // never counts as an edge later in the same pass.
                const bool edge = ink[at - 1] != ink[at + 1] || ink[at - width] != ink[at + width];
                const int odds = ink[at] != 0 ? 24 : 10; // edges grow more often than they wear
                // Inked edge pixels flip 1 time in 24, blank edge pixels 1 time in 10, and any
                // pixel 1 time in 20000 as dust.
                if ((edge && random.Below(odds) == 0) || random.Below(20000) == 0) {
                    ragged[at] ^= 1;
                }
            }
        }
        ink.swap(ragged);
        picture.BitDepth = 1;
        const std::size_t rowBytes = (static_cast<std::size_t>(picture.Width) + 7) / 8;
        // In 1-bit grey a set bit is white, so every row starts as all paper and ink clears bits.
        picture.Rows.assign(rowBytes * picture.Height, 0xFF);
        for (int y = 0; y < picture.Height; ++y) {
            for (int x = 0; x < picture.Width; ++x) {
                if (ink[static_cast<std::size_t>(y) * picture.Width + x] != 0) {
                    // Pixels are packed most significant bit first: x = 10 clears bit 0x20 of byte
                    // 1.
                    picture.Rows[rowBytes * y + x / 8] &=
                        static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
                }
            }
        }
    } else if (kind == "grey") {
        // Paper is not white to a scanner: light noise everywhere, darker ink with its own.
        picture.Rows.resize(ink.size());
        for (std::size_t i = 0; i < ink.size(); ++i) {
            // Ink takes grey levels 30 to 69 and paper 226 to 249, each pixel drawn separately.
            picture.Rows[i] = ink[i] != 0 ? static_cast<std::uint8_t>(30 + random.Below(40))
                                          : static_cast<std::uint8_t>(226 + random.Below(24));
        }
    } else {
        // An unknown kind is refused only after the text is drawn; no file is written.
        throw std::runtime_error("unknown scan kind " + kind);
    }
    WritePng(path, picture);
}

} // namespace

int main(int argc, char** argv) {
    try {
        // The program name is left out, so args[0] is the command.
        const std::vector<std::string> args(argv + 1, argv + argc);
        // Bad numbers make stoi or stoull throw. The handler below then reports the error and
        // returns 1.
        if (args.size() == 6 && args[0] == "gen-jpeg") {
            GenerateJpeg(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]),
                         std::stoull(args[5]));
            return 0;
        }
        if (args.size() == 5 && (args[0] == "gen-png" || args[0] == "gen-bmp")) {
            if (args[0] == "gen-png") {
                GeneratePng(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoull(args[4]));
            } else {
                GenerateBmp(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoull(args[4]));
            }
            return 0;
        }
        if (args.size() == 6 && args[0] == "gen-png-alpha") {
            GeneratePngWithAlpha(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]),
                                 std::stoull(args[5]));
            return 0;
        }
        if (args.size() == 4 && args[0] == "gen-scan") {
            GenerateScan(args[1], args[2], std::stoull(args[3]));
            return 0;
        }
        // The decode commands total over all the files given and print a single line.
        if (args.size() >= 2 && (args[0] == "decode" || args[0] == "decode-zlib")) {
            std::uint64_t samples = 0;
            std::uint64_t compressed = 0;
            for (std::size_t i = 1; i < args.size(); ++i) {
                const auto rgb = DecodeToRgb(args[i]);
                // Sums the RGB sample bytes, 3 per pixel, across all files.
                samples += rgb.size();
                if (args[0] == "decode-zlib") {
                    compressed += DeflateLevel7(rgb);
                }
            }
            std::cout << samples << " sample bytes";
            if (args[0] == "decode-zlib") {
                std::cout << ", " << compressed << " deflated";
            }
            std::cout << "\n";
            return 0;
        }
        // Exit status 2 marks a usage error, as distinct from 1 for a failure.
        std::cerr << "usage: see the comment at the top of bench/cli/BenchTool.cpp\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "mosaro-bench-tool: " << error.what() << "\n";
        return 1;
    }
}
