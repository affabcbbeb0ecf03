#include "codec/WebpDecoder.h"

#include "base/FileSource.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>
#include <webp/encode.h>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

void PutLittle(TBytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutChunk(TBytes& file, const char* type, const TBytes& body) {
    file.insert(file.end(), type, type + 4);
    PutLittle(file, static_cast<std::uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        file.push_back(0);
    }
}

// The VP8L chunk (header included) of a lossless still of one opaque colour.
TBytes SolidFrameChunk(int width, int height, std::uint8_t blue, std::uint8_t green,
                       std::uint8_t red) {
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < width * height; ++i) {
        bgra.insert(bgra.end(), {blue, green, red, 255});
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size =
        WebPEncodeLosslessBGRA(bgra.data(), width, height, width * 4, &encoded);
    TBytes chunk(encoded + 12, encoded + size); // after RIFF, its size and WEBP
    WebPFree(encoded);
    return chunk;
}

struct TFrame {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    TBytes Chunk;
};

// An animated WebP of the frames on a canvas of width x height.
TBytes AnimatedWebp(int width, int height, const std::vector<TFrame>& frames) {
    TBytes body = {'W', 'E', 'B', 'P'};
    TBytes header = {0x12, 0, 0, 0}; // animation and alpha
    PutLittle(header, static_cast<std::uint32_t>(width - 1), 3);
    PutLittle(header, static_cast<std::uint32_t>(height - 1), 3);
    PutChunk(body, "VP8X", header);
    PutChunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
    for (const TFrame& frame : frames) {
        TBytes animationFrame;
        PutLittle(animationFrame, static_cast<std::uint32_t>(frame.X / 2), 3);
        PutLittle(animationFrame, static_cast<std::uint32_t>(frame.Y / 2), 3);
        PutLittle(animationFrame, static_cast<std::uint32_t>(frame.Width - 1), 3);
        PutLittle(animationFrame, static_cast<std::uint32_t>(frame.Height - 1), 3);
        PutLittle(animationFrame, 100, 3);
        animationFrame.push_back(0);
        animationFrame.insert(animationFrame.end(), frame.Chunk.begin(), frame.Chunk.end());
        PutChunk(body, "ANMF", animationFrame);
    }
    TBytes file = {'R', 'I', 'F', 'F'};
    PutLittle(file, static_cast<std::uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// An animation's first frame is shown in its place on the canvas, transparent around it;
// the later frames are not drawn.
TEST(WebpDecoder, FirstFrameOfAnAnimationSitsOnItsCanvas) {
    const TBytes webp = AnimatedWebp(40, 30,
                                     {{6, 4, 10, 8, SolidFrameChunk(10, 8, 0, 0, 255)},
                                      {0, 0, 40, 30, SolidFrameChunk(40, 30, 255, 0, 0)}});
    TMemoryReader source(webp.data(), webp.size());
    TDecodedImage image;
    ASSERT_TRUE(DecodeWebp(source, image));
    ASSERT_EQ(image.Width, 40);
    ASSERT_EQ(image.Height, 30);
    EXPECT_TRUE(image.HasAlpha);
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = image.Row(y) + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const std::vector<int> red = {0, 0, 255, 255};
    const std::vector<int> clear = {0, 0, 0, 0};
    EXPECT_EQ(pixel(6, 4), red);
    EXPECT_EQ(pixel(15, 11), red);
    for (const auto& [x, y] : {std::pair{5, 4}, {16, 4}, {6, 3}, {6, 12}, {0, 0}, {39, 29}}) {
        EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
        EXPECT_EQ(pixel(x, y), clear) << x << "," << y;
    }
}

// A lossy still whose frame header claims far more pixels than its data can code is refused
// before its pixels are allocated; the same file with its own size decodes.
TEST(WebpDecoder, RefusesLossyDataTooShortForItsClaimedSize) {
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < 64 * 64; ++i) {
        bgra.insert(bgra.end(), {30, 200, 10, 255});
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeBGRA(bgra.data(), 64, 64, 64 * 4, 80, &encoded);
    const TBytes lossy(encoded, encoded + size);
    WebPFree(encoded);
    TDecodedImage image;
    {
        TMemoryReader source(lossy.data(), lossy.size());
        ASSERT_TRUE(DecodeWebp(source, image));
        EXPECT_EQ(image.Width, 64);
    }
    // The frame header's start code, then 14 bits of width and of height.
    TBytes claiming = lossy;
    const std::uint8_t startCode[] = {0x9D, 0x01, 0x2A};
    const auto at = std::search(claiming.begin(), claiming.end(), startCode, startCode + 3);
    ASSERT_NE(at, claiming.end());
    at[3] = at[5] = 0x00;
    at[4] = at[6] = 0x10; // 4096 x 4096
    TMemoryReader source(claiming.data(), claiming.size());
    const std::uint64_t before = PixelBytesAllocatedOnThisThread();
    EXPECT_FALSE(DecodeWebp(source, image));
    EXPECT_EQ(PixelBytesAllocatedOnThisThread(), before);
}

} // namespace
} // namespace mosaro
