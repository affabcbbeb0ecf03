// Helper of bench/cli/bench.sh: writes photo-like test images and measures the floors that
// mosaro-cli is compared with (decoding alone, and decoding plus zlib level 7 of the samples),
// over the same libraries the program uses.
//
//   mosaro-bench-tool gen-jpeg OUT WIDTH HEIGHT QUALITY SEED
//   mosaro-bench-tool gen-png  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool gen-bmp  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool decode      FILE...   (PNG or 24-bit BMP)
//   mosaro-bench-tool decode-zlib FILE...   (the same, then deflate the RGB samples at level 7)

#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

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

// Decodes to 8-bit RGB rows without padding, as the PDF samples are laid out.
std::vector<std::uint8_t> DecodeToRgb(const std::string& path) {
    const auto bytes = mosaro::test::ReadBytes(path);
    if (bytes.empty()) {
        throw std::runtime_error("cannot read " + path);
    }
    if (bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            throw std::runtime_error(path + ": " + image.message);
        }
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        png_color white{255, 255, 255};
        if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
            throw std::runtime_error(path + ": " + image.message);
        }
        return rgb;
    }
    if (bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M') {
        auto read32 = [&](std::size_t at) {
            return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                             static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        };
        const std::int32_t offset = read32(10);
        const std::int32_t width = read32(18);
        const std::int32_t height = read32(22);
        if ((bytes[28] | bytes[29] << 8) != 24 || width <= 0 || height <= 0) {
            throw std::runtime_error(path + ": only bottom-up 24-bit bitmaps are measured");
        }
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
        if (static_cast<std::size_t>(offset) + stride * height > bytes.size()) {
            throw std::runtime_error(path + ": truncated");
        }
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* source = &bytes[offset + stride * (height - 1 - y)];
            std::uint8_t* target = &rgb[static_cast<std::size_t>(y) * width * 3];
            for (std::int32_t x = 0; x < width; ++x) {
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
    z_stream stream{};
    if (deflateInit2(&stream, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, samples.size()));
    stream.next_in = const_cast<Bytef*>(samples.data());
    stream.avail_in = static_cast<uInt>(samples.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return produced;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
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
        if (args.size() >= 2 && (args[0] == "decode" || args[0] == "decode-zlib")) {
            std::uint64_t samples = 0;
            std::uint64_t compressed = 0;
            for (std::size_t i = 1; i < args.size(); ++i) {
                const auto rgb = DecodeToRgb(args[i]);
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
        std::cerr << "usage: see the comment at the top of bench/cli/BenchTool.cpp\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "mosaro-bench-tool: " << error.what() << "\n";
        return 1;
    }
}
