// Decoding speed of a 4000 x 3000 photo-like picture per format, beside the time of reading
// the file alone and, for PNG, of libpng decoding it with no conversion of ours.
#include "codec/Bitmap.h"
#include "codec/BmpDecoder.h"
#include "codec/JpegCodec.h"
#include "codec/JpegImage.h"
#include "codec/PngDecoder.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
// 12 megapixels per decode. SetRate turns this into the MP/s counter.
constexpr double MegaPixels = Width * Height / 1e6;

// A write-only sink in memory. Position and Size both report the bytes appended so far; Read
// returns nothing and Seek is ignored.
class TByteStream : public mosaro::TStream {
public:
    std::vector<std::uint8_t> Bytes;
    void Write(const void* data, std::size_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Bytes.insert(Bytes.end(), bytes, bytes + count);
    }
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Bytes.size()); }
    void Seek(std::int64_t /*position*/) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(Bytes.size()); }
};

// Smooth gradients, a few soft shapes and fine noise: compresses like a photograph.
mosaro::TDecodedImage PhotoLike() {
    // Four bytes per pixel with alpha last and set opaque. EncodePng and EncodeBmp read the first
    // three bytes in B, G, R order.
    mosaro::TDecodedImage image;
    image.Allocate(Width, Height);
    // A 32-bit xorshift (13, 17, 5) from a fixed state, so the picture is the same on every run.
    std::uint32_t noise = 2463534242U;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < Width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double fx = x / double(Width);
            const double fy = y / double(Height);
            const double wave = std::sin(fx * 17.0 + std::cos(fy * 9.0) * 3.0);
            // Grain in -4..4 is added to every channel of a pixel.
            const int grain = static_cast<int>(noise % 9) - 4;
            const double channel[3] = {90 + 80 * fy + 30 * wave, 60 + 120 * fx * fy + 20 * wave,
                                       140 + 90 * (1 - fx) - 25 * wave};
            for (int c = 0; c < 3; ++c) {
                const double v = channel[c] + grain;
                // Each channel is clamped to 0..255 before it is narrowed to a byte.
                row[x * 4 + c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            row[x * 4 + 3] = 255;
        }
    }
    return image;
}

// Uses libpng's simplified API twice: once to learn the encoded size, then to write. The buffer is
// trimmed to the size actually written.
std::vector<std::uint8_t> EncodePng(const mosaro::TDecodedImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // Row stride 0 means rows are packed with no padding, as in Bgra.
    png_image_write_get_memory_size(png, size, 0, image.Bgra.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, image.Bgra.data(), 0, nullptr);
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const mosaro::TDecodedImage& image) {
    // 4000 x 3 = 12000 is already a multiple of 4, so these rows carry no padding.
    const std::size_t stride = (std::size_t(Width) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out(54 + stride * Height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    out[0] = 'B';
    out[1] = 'M';
    // The header holds the file size at byte 2, the pixel offset 54 at 10, the info header size 40
    // at 14, then the width and height.
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, Width);
    // A positive height means bottom-up rows, so the loop below writes the last picture row first.
    put32(22, Height);
    // One colour plane at byte 26 and 24 bits per pixel at byte 28. The compression field stays 0
    // for uncompressed.
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* source = image.Row(Height - 1 - y);
        std::uint8_t* target = out.data() + 54 + stride * y;
        for (int x = 0; x < Width; ++x) {
            // Copies B, G, R and drops the alpha byte; BMP stores its pixels in this same order.
            std::memcpy(target + x * 3, source + x * 4, 3);
        }
    }
    return out;
}

// The benchmark's picture files; removed when the program ends.
struct TFiles {
    std::string Jpeg;
    std::string Png;
    std::string Bmp;
    // The PNG's bytes are kept in memory for BM_LibpngOnly.
    std::vector<std::uint8_t> PngBytes;

    TFiles(std::string jpeg, std::string png, std::string bmp, std::vector<std::uint8_t> pngBytes)
        : Jpeg(std::move(jpeg)), Png(std::move(png)), Bmp(std::move(bmp)),
          PngBytes(std::move(pngBytes)) {}
    TFiles(const TFiles&) = delete;
    TFiles& operator=(const TFiles&) = delete;
    // Deletes all three files.
    ~TFiles() {
        for (const std::string* path : {&Jpeg, &Png, &Bmp}) {
            ::unlink(path->c_str());
        }
    }
};

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

const TFiles& Files() {
    // A function-local static is built on the first benchmark that asks for it. It is destroyed at
    // program exit, and its destructor deletes the files.
    static const std::unique_ptr<TFiles> files = [] {
        const mosaro::TDecodedImage image = PhotoLike();
        // The process id keeps concurrent runs from overwriting each other's files.
        const std::string base = "/tmp/mosaro-codec-bench-" + std::to_string(::getpid());
        auto f =
            std::make_unique<TFiles>(base + ".jpg", base + ".png", base + ".bmp", EncodePng(image));
        std::vector<std::uint8_t> jpeg;
        // JPEG quality 90.
        mosaro::EncodeJpeg(image, 90, jpeg);
        Save(f->Jpeg, jpeg);
        Save(f->Png, f->PngBytes);
        Save(f->Bmp, EncodeBmp(image));
        return f;
    }();
    return *files;
}

const std::string& PathOf(const std::string& format) {
    // Any format other than "jpeg" or "png" selects the BMP file.
    return format == "jpeg" ? Files().Jpeg : format == "png" ? Files().Png : Files().Bmp;
}

void SetRate(benchmark::State& state) {
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time, which yields megapixels per second.
    state.counters["MP/s"] =
        benchmark::Counter(MegaPixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Reading the whole file into a new buffer, as LoadFromFile does before decoding.
void BM_ReadFileOnly(benchmark::State& state, const std::string& format) {
    // The size comes from lseek, then read is called until the buffer is full or read returns 0 or
    // an error.
    const std::string& path = PathOf(format);
    std::size_t fileSize = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        const int file = ::open(path.c_str(), O_RDONLY);
        const off_t size = ::lseek(file, 0, SEEK_END);
        ::lseek(file, 0, SEEK_SET);
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(file, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(file);
        benchmark::DoNotOptimize(bytes.data());
        // The file size is reported as a counter in megabytes.
        fileSize = bytes.size();
    }
    state.counters["MB"] = double(fileSize) / 1e6;
    SetRate(state);
}

void BM_LoadFromFile(benchmark::State& state, const std::string& format) {
    const std::string& path = PathOf(format);
    for (auto _ : state) {
        // A fresh picture each iteration, so every pass reads and decodes from scratch.
        mosaro::TGdiPlusPicture picture;
        picture.LoadFromFile(path);
        // A width other than 4000 is treated as a failed decode and stops this benchmark.
        if (picture.Width() != Width) {
            state.SkipWithError("picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(picture.Pixels().Bgra.data());
    }
    SetRate(state);
}

// Decoding from bytes already in memory: the decoder's own share of LoadFromFile.
void BM_DecodeFromMemory(benchmark::State& state, const std::string& format) {
    std::vector<std::uint8_t> bytes;
    {
        // The file is read once, outside the timed loop.
        std::ifstream file(PathOf(format), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        mosaro::TDecodedImage image;
        const bool decoded =
            format == "jpeg"  ? mosaro::DecodeJpeg(bytes.data(), bytes.size(), image)
            : format == "png" ? mosaro::DecodePng(bytes.data(), bytes.size(), image)
                              : mosaro::DecodeBmp(bytes.data(), bytes.size(), image);
        if (!decoded) {
            state.SkipWithError("picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.Bgra.data());
    }
    SetRate(state);
}

// libpng decoding the same file into memory with no transformation: what PNG decoding costs
// before any work of ours.
void BM_LibpngOnly(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = Files().PngBytes;
    for (auto _ : state) {
        struct TSource {
            const std::vector<std::uint8_t>* Data;
            std::size_t Position;
        } source{&file, 0};
        png_structp reader =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(reader);
        // A lambda with no captures converts to the plain function pointer that libpng takes.
        png_set_read_fn(reader, &source, [](png_structp p, png_bytep out, png_size_t count) {
            auto* s = static_cast<TSource*>(png_get_io_ptr(p));
            std::memcpy(out, s->Data->data() + s->Position, count);
            s->Position += count;
        });
        // No transformations are set, so rows keep the file's own sample layout and
        // png_get_rowbytes gives their size.
        png_read_info(reader, info);
        const std::size_t rowBytes = png_get_rowbytes(reader, info);
        const png_uint_32 height = png_get_image_height(reader, info);
        // The whole picture is kept, as a decoder must; only the layout is libpng's own.
        mosaro::TPixelBuffer pixels(rowBytes * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(reader, pixels.data() + rowBytes * y, nullptr);
        }
        png_destroy_read_struct(&reader, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    SetRate(state);
}

// Drawing the decoded picture onto a white 24-bit bitmap at its own size, as the PDF image's
// sample route does.
void BM_DrawOnto24Bit(benchmark::State& state) {
    mosaro::TGdiPlusPicture picture;
    // Decoded once, outside the loop, so the loop times only the drawing.
    picture.LoadFromFile(Files().Png);
    for (auto _ : state) {
        // A new bitmap each iteration, so no pass draws onto an earlier result.
        mosaro::TBitmap bitmap(Width, Height, 24);
        picture.Draw(bitmap, {0, 0, Width, Height});
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetRate(state);
}

void BM_JpegEncode(benchmark::State& state) {
    mosaro::TJpegImage picture;
    picture.LoadFromFile(Files().Jpeg);
    // Quality comes from the registered argument, 75.
    picture.SetCompressionQuality(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh stream each pass keeps Bytes from growing across iterations.
        TByteStream stream;
        picture.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Bytes.data());
    }
    SetRate(state);
}

// Keeping the original bytes of a loaded JPEG picture: one copy of the file.
void BM_JpegSaveOriginal(benchmark::State& state) {
    mosaro::TJpegImage picture;
    picture.LoadFromFile(Files().Jpeg);
    for (auto _ : state) {
        TByteStream stream;
        picture.SaveOriginalToStream(stream);
        benchmark::DoNotOptimize(stream.Bytes.data());
    }
    SetRate(state);
}

} // namespace

// The benchmarks for each format run in order: reading the file alone, full load, then decoding
// from memory. All times are in milliseconds.
BENCHMARK_CAPTURE(BM_ReadFileOnly, jpeg, std::string("jpeg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromFile, jpeg, std::string("jpeg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFromMemory, jpeg, std::string("jpeg"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFileOnly, png, std::string("png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromFile, png, std::string("png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFromMemory, png, std::string("png"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFileOnly, bmp, std::string("bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromFile, bmp, std::string("bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFromMemory, bmp, std::string("bmp"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOnto24Bit)->Unit(benchmark::kMillisecond);
// Encodes at quality 75.
BENCHMARK(BM_JpegEncode)->Arg(75)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveOriginal)->Unit(benchmark::kMillisecond);
