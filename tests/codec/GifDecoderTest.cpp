#include "codec/GifDecoder.h"

#include "base/FileSource.h"
#include "codec/PictureRefusal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A GIF whose screen and one frame are side x side, black and white, with the LZW data given
// (minimum code size 2) in one block.
TBytes SquareGif(int side, const TBytes& data) {
    const auto low = static_cast<std::uint8_t>(side & 0xFF);
    const auto high = static_cast<std::uint8_t>(side >> 8);
    TBytes gif = {'G',
                  'I',
                  'F',
                  '8',
                  '9',
                  'a',
                  low,
                  high,
                  low,
                  high,
                  0x80,
                  0,
                  0,
                  0,
                  0,
                  0,
                  255,
                  255,
                  255,
                  ',',
                  0,
                  0,
                  0,
                  0,
                  low,
                  high,
                  low,
                  high,
                  0,
                  2,
                  static_cast<std::uint8_t>(data.size())};
    gif.insert(gif.end(), data.begin(), data.end());
    gif.insert(gif.end(), {0, ';'});
    return gif;
}

// A frame whose data is far too short for its size is refused before its pixels are
// allocated; one whose data can fill it is decoded.
TEST(GifDecoder, RefusesAFrameItsDataCannotFillBeforeAllocating) {
    // Clear, white, white, white, end: a 2 x 2 white frame.
    const TBytes small = SquareGif(2, {0x8C, 0x2D, 0x00});
    TMemoryReader smallSource(small.data(), small.size());
    TDecodedImage image;
    ASSERT_TRUE(DecodeGif(smallSource, image));
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Row(1)[4 + 2], 255);

    // The same few bytes claiming 4096 x 4096 pixels: at most 16384 pixels a byte.
    const TBytes claiming = SquareGif(4096, {0x8C, 0x2D, 0x00});
    TMemoryReader source(claiming.data(), claiming.size());
    const std::uint64_t before = PixelBytesAllocatedOnThisThread();
    const TPictureRefusal refusal;
    EXPECT_FALSE(DecodeGif(source, image));
    EXPECT_EQ(PixelBytesAllocatedOnThisThread(), before);
    EXPECT_EQ(refusal.Reason(), "damaged: the file ends long before its frame is filled");
}

} // namespace
} // namespace mosaro
