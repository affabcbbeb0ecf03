// Rows of whole-byte samples take PNG's row filters only where that deflates them smaller.
#include "pdf/SampleDeflater.h"

#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfObjects.h"
#include "tests/support/ImageFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace mosaro {
namespace {

// A scanned page in grey: paper with a little noise and lines of the same dark strokes.
std::vector<std::uint8_t> PagePixels(int width, int height) {
    std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool stroke = (y / 12) % 3 == 1 && (x / 3 + y) % 7 < 2 && x % 90 < 70;
            const int noise = (x * 7919 + y * 104729) % 5;
            page[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(stroke ? 30 + noise : 230 + noise);
        }
    }
    return page;
}

struct TDeflated {
    std::int64_t Size = 0;
    bool Filtered = false;
    std::vector<std::uint8_t> Bytes;
};

TDeflated Deflate(const std::vector<std::uint8_t>& pixels, std::size_t rowBytes,
                  std::size_t pixelBytes) {
    THeapMemoryStream out;
    const int height = static_cast<int>(pixels.size() / rowBytes);
    TSampleDeflater deflater(out, rowBytes, pixelBytes, height);
    for (int y = 0; y < height; ++y) {
        deflater.Put(pixels.data() + rowBytes * static_cast<std::size_t>(y));
    }
    deflater.Finish();
    return {out.Size(), deflater.Filtered(),
            std::vector<std::uint8_t>(out.Memory(), out.Memory() + out.Size())};
}

std::vector<std::uint8_t> PlainlyDeflated(const std::vector<std::uint8_t>& pixels) {
    THeapMemoryStream out;
    TPdfDeflater deflater(out);
    deflater.Put(pixels.data(), pixels.size());
    deflater.Finish();
    return {out.Memory(), out.Memory() + out.Size()};
}

TEST(SampleDeflater, APhotoIsFilteredAndComesOutSmaller) {
    const std::vector<std::uint8_t> photo = test::PhotoLikePixels(600, 400, 11);
    const TDeflated deflated = Deflate(photo, 600 * 3, 3);
    EXPECT_TRUE(deflated.Filtered);
    EXPECT_LT(deflated.Size * 10, static_cast<std::int64_t>(PlainlyDeflated(photo).size()) * 9);
}

// Pages whose rows repeat what came before deflate smaller as they are, and then keep exactly
// the bytes every deflated stream always had; a picture shorter than the trial is decided on
// all its rows.
TEST(SampleDeflater, APageOfRepeatedStrokesStaysAsItIs) {
    for (const int height : {600, 5}) {
        SCOPED_TRACE(height);
        const std::vector<std::uint8_t> page = PagePixels(800, height);
        const TDeflated deflated = Deflate(page, 800, 1);
        EXPECT_FALSE(deflated.Filtered);
        EXPECT_EQ(deflated.Bytes, PlainlyDeflated(page));
    }
}

} // namespace
} // namespace mosaro
