#include "codec/ClaimedSize.h"

#include "base/FileSource.h"
#include "tests/codec/CodecFixtures.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

namespace mosaro::test {
namespace {

TEST(ClaimedSize, ReadsEachFormatsHeaderAndLeavesTheStreamWhereItWas) {
    TJpegFixtureOptions jpeg;
    jpeg.Width = 24;
    jpeg.Height = 10;
    jpeg.AppSegmentBytes = 3000; // a segment to skip before the frame header
    TBmpFixture topDown;
    topDown.Width = 5;
    topDown.Height = -7;
    topDown.BitsPerPixel = 24;
    TBmpFixture core = topDown;
    core.HeaderSize = 12;
    core.Height = 9;
    const struct {
        const char* Name;
        std::vector<std::uint8_t> File;
        std::int64_t Width;
        std::int64_t Height;
    } cases[] = {
        {"Jpeg", GradientJpeg(jpeg), 24, 10},
        {"Png", EncodePngRgb(3, 4, std::vector<std::uint8_t>(36, 0)), 3, 4},
        {"BmpTopDown", WriteBmp(topDown), 5, 7},
        {"BmpCoreHeader", WriteBmp(core), 5, 9},
        {"NoPicture", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, 0, 0},
        {"JpegWithoutFrame", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, 0, 0},
    };
    for (const auto& c : cases) {
        TMemoryReader stream(c.File.data(), c.File.size());
        const TClaimedSize size = ReadClaimedSize(stream);
        EXPECT_EQ(size.Width, c.Width) << c.Name;
        EXPECT_EQ(size.Height, c.Height) << c.Name;
        EXPECT_EQ(stream.Position(), 0) << c.Name;
    }
}

} // namespace
} // namespace mosaro::test
