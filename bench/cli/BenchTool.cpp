// Helper of bench/cli/bench.sh: writes photo-like test images and measures the floors that
// mosaro-cli is compared with (decoding alone, and decoding plus zlib level 7 of the samples),
// over the same libraries the program uses.
//
//   mosaro-bench-tool gen-jpeg OUT WIDTH HEIGHT QUALITY SEED
//   mosaro-bench-tool gen-png  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool gen-bmp  OUT WIDTH HEIGHT SEED
//   mosaro-bench-tool decode      FILE...   (PNG or 24-bit BMP)
//   mosaro-bench-tool decode-zlib FILE...   (the same, then deflate the RGB samples at level 7)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

struct TRandom {
    std::uint64_t State;
    explicit TRandom(std::uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<std::uint32_t>(State >> 16);
    }
    double Unit() { return (Next() & 0xFFFFFF) / static_cast<double>(0x1000000); }
};

// A grid of random values interpolated bilinearly: one octave of smooth "scenery".
class TValueNoise {
public:
    TValueNoise(int width, int height, int cell, TRandom& random)
        : Cell(cell), Columns(width / cell + 2), Rows(height / cell + 2),
          Values(static_cast<std::size_t>(Columns) * Rows) {
        for (auto& v : Values) {
            v = static_cast<float>(random.Unit());
        }
    }
    float At(int x, int y) const {
        const int cx = x / Cell;
        const int cy = y / Cell;
        const float fx = static_cast<float>(x % Cell) / Cell;
        const float fy = static_cast<float>(y % Cell) / Cell;
        const float* row0 = &Values[static_cast<std::size_t>(cy) * Columns + cx];
        const float* row1 = row0 + Columns;
        const float top = row0[0] + (row0[1] - row0[0]) * fx;
        const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int Cell;
    int Columns;
    int Rows;
    std::vector<float> Values;
};

// RGB rows, top row first: broad colour areas, medium detail and sensor-like grain.
std::vector<std::uint8_t> PhotoLike(int width, int height, std::uint64_t seed) {
    TRandom random(seed);
    std::vector<TValueNoise> octaves;
    for (int channel = 0; channel < 3; ++channel) {
        octaves.emplace_back(width, height, std::max(8, width / 6), random);
        octaves.emplace_back(width, height, std::max(4, width / 40), random);
        octaves.emplace_back(width, height, 6, random);
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const auto* o = &octaves[static_cast<std::size_t>(channel) * 3];
                const float value = 150.0F * o[0].At(x, y) + 70.0F * o[1].At(x, y) +
                                    28.0F * o[2].At(x, y) + static_cast<float>(random.Next() % 13) -
                                    6.0F;
                pixels[i++] = static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F));
            }
        }
    }
    return pixels;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void GenerateJpeg(const std::string& path, int width, int height, int quality, std::uint64_t seed) {
    const auto pixels = PhotoLike(width, height, seed);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row =
            const_cast<JSAMPLE*>(&pixels[static_cast<std::size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    WriteFile(path, std::vector<std::uint8_t>(buffer, buffer + size));
    // libjpeg allocated the buffer with malloc.
    std::free(buffer); // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
}

void GeneratePng(const std::string& path, int width, int height, std::uint64_t seed) {
    const auto pixels = PhotoLike(width, height, seed);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path + ": " + image.message);
    }
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void GenerateBmp(const std::string& path, int width, int height, std::uint64_t seed) {
    const auto pixels = PhotoLike(width, height, seed);
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 54 + imageSize, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 24, 2);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, imageSize, 4);
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 2835, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    WriteFile(path, out);
}

// Decodes to 8-bit RGB rows without padding, as the PDF samples are laid out.
std::vector<std::uint8_t> DecodeToRgb(const std::string& path) {
    const auto bytes = ReadFile(path);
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
