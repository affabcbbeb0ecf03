// Decoding and embedding a 4000 x 3000 photo-like image per format, beside the time of
// reading the file alone. Figures are megapixels per second (MP/s).
#include "codec/GdiPlusPicture.h"
#include "codec/JpegImage.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "tests/support/ImageFiles.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace mosaro {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Smooth shapes with fine grain, so the encoders face something like a photograph.
std::vector<std::uint8_t> PhotoLikePixels() {
    // Three bytes per pixel (red, green, blue), stored row by row: 4000 * 3000 * 3 = 36,000,000
    // bytes, with the width widened to size_t before the multiplication.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    // A fixed seed makes every run build the same pixels, so the encoded files come out the same
    // from run to run.
    std::uint32_t noise = 12345;
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential step on a 32-bit unsigned value, which wraps modulo 2^32 by
            // the language's rules.
            noise = noise * 1664525U + 1013904223U;
            // The top four bits of the state give 0..15, and subtracting 8 gives a grain of -8..7.
            const int grain = static_cast<int>(noise >> 28) - 8;
            // The shape swings between -105 and 105 (60 + 45) and changes slowly over hundreds of
            // pixels, so neighbouring pixels stay close.
            const double shape = 60 * std::sin(x / 170.0) + 45 * std::cos(y / 95.0 + x / 400.0);
            // Each channel mixes the shape, a slow ramp in y or x, and the same grain. For
            // example, at x = 0 and y = 0 the shape is 45 * cos(0) = 45, so red is 173 plus the
            // grain.
            const int values[3] = {static_cast<int>(128 + shape) + grain,
                                   static_cast<int>(110 + 0.7 * shape + y / 60.0) + grain,
                                   static_cast<int>(150 - 0.5 * shape + x / 80.0) + grain};
            for (const int value : values) {
                // Clamping before the cast makes sums outside 0..255 saturate instead of wrapping,
                // since the green and blue ramps can push values past 255.
                rgb[i++] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
    return rgb;
}

// Writes the three encoded files once into a temporary folder, and removes the folder when the
// object is destroyed.
struct TPhotoFiles {
    std::filesystem::path Folder;
    std::string Jpeg;
    std::string Png;
    std::string Bmp;

    TPhotoFiles() {
        // The process id in the folder name keeps benchmark processes that run at the same time
        // from sharing or deleting each other's files.
        Folder = std::filesystem::temp_directory_path() /
                 ("mosaro-image-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder);
        const std::vector<std::uint8_t> rgb = PhotoLikePixels();
        test::TJpegFixtureOptions options;
        options.Width = kWidth;
        options.Height = kHeight;
        // The JPEG is lossy at quality 90, while the PNG and BMP hold the same pixels losslessly.
        options.Quality = 90;
        Jpeg = Write("photo.jpg", test::EncodeJpeg(options, rgb));
        Png = Write("photo.png", test::EncodePngRgb(kWidth, kHeight, rgb));
        Bmp = Write("photo.bmp", test::EncodeBmp24(kWidth, kHeight, rgb));
    }
    // Copying is deleted because a copy's destructor would remove the folder that the original
    // still uses.
    TPhotoFiles(const TPhotoFiles&) = delete;
    TPhotoFiles& operator=(const TPhotoFiles&) = delete;
    ~TPhotoFiles() {
        // The error_code overload makes a failed removal pass silently instead of throwing from
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    // Returns the full path. The unnamed ofstream is destroyed at the end of its statement, which
    // closes the file before the path is handed out.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::string path = (Folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// The function-local static creates the files on the first call, made by whichever benchmark runs
// first, and deletes them at program exit.
const TPhotoFiles& Files() {
    static const TPhotoFiles files;
    return files;
}

void CountPixels(benchmark::State& state) {
    // kIsRate divides by the elapsed time, so MP/s = 12 * iterations / seconds; for example, 50
    // iterations in 2 s give 300. The plain file reads are counted in pixels too, so they line up
    // with the decodes.
    state.counters["MP/s"] = benchmark::Counter(
        kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ReadFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // A new stream in each iteration makes every iteration load the whole file again.
        THeapMemoryStream stream;
        stream.LoadFromFile(path);
        benchmark::DoNotOptimize(stream.Memory());
    }
    CountPixels(state);
    // The file's size in MB, printed beside the rate, so read speed can be related to how much
    // each format compresses.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_ReadFileJpeg(benchmark::State& state) {
    ReadFile(state, Files().Jpeg);
}
void BM_ReadFilePng(benchmark::State& state) {
    ReadFile(state, Files().Png);
}
void BM_ReadFileBmp(benchmark::State& state) {
    ReadFile(state, Files().Bmp);
}

// The JPEG file's bytes become the image's content unchanged.
void BM_JpegPassthroughEmbed(benchmark::State& state) {
    const std::string& path = Files().Jpeg;
    for (auto _ : state) {
        // A new document per iteration keeps earlier embeds from piling up in one document.
        TPdfDocument document;
        document.AddPage();
        benchmark::DoNotOptimize(TPdfImage::CreateFromJpegFile(document, path));
    }
    CountPixels(state);
}

template <class TPicture>
void Decode(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        TPicture picture;
        picture.LoadFromFile(path);
        // Passing the width through DoNotOptimize keeps the load from being dropped as unused.
        benchmark::DoNotOptimize(picture.Width());
    }
    CountPixels(state);
}

template <class TPicture>
void DecodeAndEmbed(benchmark::State& state, const std::string& path, int jpegQuality) {
    for (auto _ : state) {
        TPicture picture;
        picture.LoadFromFile(path);
        TPdfDocument document;
        // The quality is set on the document before the picture is turned into an image.
        document.SetJpegQuality(jpegQuality);
        document.AddPage();
        benchmark::DoNotOptimize(TPdfImage::CreateFromPicture(document, picture));
    }
    CountPixels(state);
}

void BM_JpegDecode(benchmark::State& state) {
    Decode<TJpegImage>(state, Files().Jpeg);
}
void BM_JpegReencode75Embed(benchmark::State& state) {
    DecodeAndEmbed<TJpegImage>(state, Files().Jpeg, 75);
}
void BM_PngDecode(benchmark::State& state) {
    Decode<TGdiPlusPicture>(state, Files().Png);
}
void BM_PngEmbed(benchmark::State& state) {
    DecodeAndEmbed<TGdiPlusPicture>(state, Files().Png, 0);
}
void BM_BmpDecode(benchmark::State& state) {
    Decode<TGdiPlusPicture>(state, Files().Bmp);
}
void BM_BmpEmbed(benchmark::State& state) {
    DecodeAndEmbed<TGdiPlusPicture>(state, Files().Bmp, 0);
}

// libpng's own share: the file read and decoded to RGB by its simplified interface alone.
void BM_PngLibpngAlone(benchmark::State& state) {
    const std::string& path = Files().Png;
    for (auto _ : state) {
        THeapMemoryStream file;
        file.LoadFromFile(path);
        // The simplified interface needs a zeroed png_image with its version set before begin_read
        // fills in the header fields.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.Memory(), static_cast<size_t>(file.Size()));
        // The format is set after begin_read, so finish_read converts the pixels to 8-bit RGB, and
        // PNG_IMAGE_SIZE becomes 4000 * 3000 * 3 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows packed at their natural width; no background colour and no
        // colormap are passed.
        png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
    CountPixels(state);
}

// Writing a document holding the samples of one decoded picture: deflating them dominates.
void BM_SampleImageSave(benchmark::State& state) {
    // The decode and the setup happen once, outside the loop, so only SaveToStream is timed.
    TGdiPlusPicture picture;
    picture.LoadFromFile(Files().Png);
    TPdfDocument document;
    document.AddPage();
    document.RegisterXObject(TPdfImage::CreateFromPicture(document, picture), "Img0");
    for (auto _ : state) {
        THeapMemoryStream out;
        document.SaveToStream(out);
        benchmark::DoNotOptimize(out.Memory());
    }
    CountPixels(state);
}

BENCHMARK(BM_ReadFileJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPassthroughEmbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegReencode75Embed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFilePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEmbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEmbed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleImageSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mosaro
