// Throughput of the PDF engine: number and text formatting, large byte blocks, stream
// compression against zlib alone, and whole documents saved to memory.
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfObjects.h"
#include "pdf/PdfWrite.h"
#include "tests/pdf/PdfTestSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

// Smooth gradients with sensor-like noise: compresses roughly as photo samples do.
const std::vector<std::uint8_t>& PhotoSamples(std::size_t size) {
    // The samples are cached in a static and rebuilt only when a different size is asked for.
    // Every caller here asks for 32 MiB, so they are built once.
    static std::vector<std::uint8_t> samples;
    if (samples.size() != size) {
        samples.resize(size);
        // A fixed seed makes every benchmark and every run see the same bytes.
        std::mt19937 random(42);
        int value = 128;
        for (std::size_t i = 0; i < size; ++i) {
            // A random walk with steps of -3..3, clamped to 16..240, plus 0..4 of noise, keeps
            // each byte between 16 and 244.
            int step = static_cast<int>(random() % 7) - 3;
            value = std::clamp(value + step, 16, 240);
            samples[i] = static_cast<std::uint8_t>(value + static_cast<int>(random() % 5));
        }
    }
    return samples;
}

void BM_PutInteger(benchmark::State& state) {
    // Keeps only the count of the bytes: measures the writer, not a destination.
    test::TCountingSink sink;
    TPdfWrite w(sink, 65001);
    std::vector<std::int32_t> values(4096);
    std::mt19937 random(1);
    for (auto& v : values) {
        // Mixed magnitudes, as object numbers, lengths and offsets are.
        v = static_cast<std::int32_t>(random() >> (random() % 31));
    }
    for (auto _ : state) {
        for (std::int32_t v : values) {
            w.PutIntegerSpaced(v);
        }
    }
    // Items per second count each of the 4096 integers written.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_PutInteger);

void BM_PutRealSpaced(benchmark::State& state) {
    // Keeps only the count of the bytes: measures the writer, not a destination.
    test::TCountingSink sink;
    TPdfWrite w(sink, 65001);
    std::vector<float> values(4096);
    std::mt19937 random(2);
    for (auto& v : values) {
        // (random() % 200000) / 100 gives 0..1999.99, and subtracting 500 gives -500..1499.99 with
        // two decimals.
        v = static_cast<float>(random() % 200000) / 100.0F - 500.0F; // page coordinates
    }
    for (auto _ : state) {
        for (float v : values) {
            w.PutRealSpaced(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_PutRealSpaced);

void BM_PutEscapedText(benchmark::State& state) {
    // Keeps only the count of the bytes: measures the writer, not a destination.
    test::TCountingSink sink;
    TPdfWrite w(sink, 65001);
    std::string text;
    for (int i = 0; i < 64; ++i) {
        // Each copy holds parentheses, a backslash, CR and LF, the characters that PDF
        // literal-string escaping must handle; 64 copies are joined.
        text += "Holiday photo (page 12)\\final\r\n";
    }
    for (auto _ : state) {
        w.PutEscapedText(text);
    }
    // The byte rate counts the input text, not the escaped output.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PutEscapedText);

void BM_PutBytesLargeBlocks(benchmark::State& state) {
    // The block size comes from Arg: 64 KiB or 1 MiB.
    const auto blockSize = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t>& block = PhotoSamples(32 << 20);
    THeapMemoryStream stream;
    // Memory is reserved once, outside the loop, at twice the 32 MiB input.
    stream.Reserve(64 << 20);
    for (auto _ : state) {
        // Rewinding makes every iteration overwrite the same memory instead of appending to it.
        stream.Seek(0);
        TPdfWrite w(stream, 65001);
        // Only whole blocks are written. 32 MiB is a multiple of both sizes, so every byte goes
        // out: 512 blocks of 64 KiB or 32 blocks of 1 MiB.
        for (std::size_t done = 0; done + blockSize <= block.size(); done += blockSize) {
            w.PutBytes(block.data() + done, blockSize);
        }
        // Flushing inside the timed loop makes buffered bytes count too.
        w.Flush();
        benchmark::DoNotOptimize(stream.Memory());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_PutBytesLargeBlocks)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_StreamCompression(benchmark::State& state) {
    const std::vector<std::uint8_t>& samples = PhotoSamples(32 << 20);
    // Keeps the size from the last iteration for the ratio counter.
    std::size_t packedSize = 0;
    for (auto _ : state) {
        THeapMemoryStream packed;
        PdfDeflate(samples.data(), samples.size(), packed);
        packedSize = static_cast<std::size_t>(packed.Size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    // The ratio is compressed size over input size; for example, 12 MiB out of 32 MiB gives 0.375.
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(samples.size());
}
// MinTime(3) keeps it running for at least 3 s, since each iteration compresses 32 MiB.
BENCHMARK(BM_StreamCompression)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ZlibCompress2Level7(benchmark::State& state) {
    const std::vector<std::uint8_t>& samples = PhotoSamples(32 << 20);
    // compressBound gives zlib's worst-case output size, so the buffer is always large enough for
    // compress2.
    std::vector<Bytef> out(compressBound(samples.size()));
    uLongf outSize = 0;
    for (auto _ : state) {
        // Reset in each iteration because compress2 replaces outSize with the length it actually
        // wrote.
        outSize = out.size();
        // Level 7 on the same 32 MiB as BM_StreamCompression, so the two rates and ratios can be
        // compared directly.
        compress2(out.data(), &outSize, samples.data(), samples.size(), 7);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.counters["ratio"] = static_cast<double>(outSize) / static_cast<double>(samples.size());
}
BENCHMARK(BM_ZlibCompress2Level7)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ThousandPagesSavedToMemory(benchmark::State& state) {
    const std::vector<std::uint8_t>& samples = PhotoSamples(32 << 20);
    // A 16 x 16 RGB image is 768 bytes. Page p takes its bytes from offset p * 768, so the 1000
    // pages use 768,000 bytes of the 32 MiB block.
    const std::size_t imageBytes = 16 * 16 * 3;
    std::int64_t fileSize = 0;
    for (auto _ : state) {
        TPdfDocument document(0);
        for (int page = 0; page < 1000; ++page) {
            document.AddPage();
            std::string name = "Img" + std::to_string(page);
            document.RegisterXObject(
                NewRegistered<test::TTestImage>(document, 16, 16,
                                                samples.data() + page * imageBytes, imageBytes),
                name);
            document.Canvas().DrawXObject(name, 36, 36, 523, 770);
        }
        THeapMemoryStream out;
        document.SaveToStream(out, {2026, 1, 1, 0, 0, 0});
        fileSize = out.Size();
    }
    state.counters["file_bytes"] = static_cast<double>(fileSize);
    // Items are pages, 1000 per iteration.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandPagesSavedToMemory)->Unit(benchmark::kMillisecond);

// The save of one page with a 100 MiB sample stream, against zlib compressing the same bytes.
void BM_LargeImageSave(benchmark::State& state) {
    // 100 << 20 = 104,857,600 bytes.
    const std::size_t size = 100 << 20;
    // Static, like PhotoSamples, so the 100 MiB is built only on the first run of the benchmark.
    static std::vector<std::uint8_t> samples;
    if (samples.size() != size) {
        const std::vector<std::uint8_t>& base = PhotoSamples(32 << 20);
        samples.resize(size);
        // Tiles the 32 MiB pattern: three whole copies, with std::min cutting the fourth to the 4
        // MiB that remain.
        for (std::size_t i = 0; i < size; i += base.size()) {
            std::memcpy(samples.data() + i, base.data(), std::min(base.size(), size - i));
        }
    }
    TPdfDocument document(0);
    document.AddPage();
    // 5120 * 6826 * 3 = 104,847,360 bytes, 10,240 below the 100 MiB buffer, so the image lies
    // inside it.
    document.RegisterXObject(
        NewRegistered<test::TTestImage>(document, 5120, 6826, samples.data(), 5120 * 6826 * 3),
        "Img0");
    document.Canvas().DrawXObject("Img0", 0, 0, 595, 842);
    THeapMemoryStream out;
    // 80 MiB is reserved once, outside the timed loop.
    out.Reserve(80 << 20);
    for (auto _ : state) {
        // Rewinding and truncating empty the stream, so each save starts from nothing.
        out.Seek(0);
        out.SetSize(0);
        document.SaveToStream(out, {2026, 1, 1, 0, 0, 0});
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(5120 * 6826 * 3));
}
// A fixed count of 3 iterations, since each save compresses about 100 MiB.
BENCHMARK(BM_LargeImageSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargeImageZlibAlone(benchmark::State& state) {
    // The same size as the image in BM_LargeImageSave, tiled the same way: three copies of 32 MiB
    // plus 4,184,064 bytes.
    const std::size_t size = 5120 * 6826 * 3;
    const std::vector<std::uint8_t>& base = PhotoSamples(32 << 20);
    std::vector<std::uint8_t> samples(size);
    for (std::size_t i = 0; i < size; i += base.size()) {
        std::memcpy(samples.data() + i, base.data(), std::min(base.size(), size - i));
    }
    std::vector<Bytef> out(compressBound(size));
    for (auto _ : state) {
        // Reset in each iteration because compress2 overwrites it with the compressed length.
        uLongf outSize = out.size();
        compress2(out.data(), &outSize, samples.data(), size, 7);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_LargeImageZlibAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace mosaro
