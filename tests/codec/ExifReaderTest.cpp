#include "codec/ExifReader.h"

#include "tests/support/ExifFixtures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace mosaro {
namespace {

using test::ExifBlock;
using test::TExifFixture;
using test::WithExifChunk;
using test::WithExifSegment;

std::vector<std::uint8_t> SmallJpeg() {
    return test::EncodeJpeg({.Width = 4, .Height = 2}, test::SolidPixels(4, 2, test::Red));
}

std::vector<std::uint8_t> SmallPng() {
    return test::EncodePngRgb(4, 2, test::SolidPixels(4, 2, test::Green));
}

// Reads from a heap copy of exactly the given bytes, so that the sanitizer catches any read
// past the end.
TExifInfo ReadExact(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), copy.get());
    return ReadExifInfo(copy.get(), size);
}

TEST(ExifReader, OrientationFromJpegAndPngInBothByteOrders) {
    struct TCase {
        std::optional<int> Stored;
        int Expected;
    };
    const TCase cases[] = {{std::nullopt, 1},
                           {1, 1},
                           {2, 2},
                           {3, 3},
                           {4, 4},
                           {5, 5},
                           {6, 6},
                           {7, 7},
                           {8, 8},
                           {0, 1},
                           {9, 1},
                           {0xFFFF, 1}};
    const auto jpeg = SmallJpeg();
    const auto png = SmallPng();
    for (const TCase& c : cases) {
        for (const bool bigEndian : {false, true}) {
            const auto block = ExifBlock(
                {.Orientation = c.Stored, .DateTaken = std::nullopt, .BigEndian = bigEndian});
            const auto withSegment = WithExifSegment(jpeg, block);
            const auto withChunk = WithExifChunk(png, block);
            const std::string label =
                std::to_string(c.Stored.value_or(-1)) + (bigEndian ? " MM" : " II");
            EXPECT_EQ(ReadExifInfo(withSegment.data(), withSegment.size()).Orientation, c.Expected)
                << "JPEG " << label;
            EXPECT_EQ(ReadExifInfo(withChunk.data(), withChunk.size()).Orientation, c.Expected)
                << "PNG " << label;
            EXPECT_EQ(ParseExifBlock(block.data(), block.size()).Orientation, c.Expected) << label;
        }
    }
    // Files without Exif data, and things that are no picture at all.
    EXPECT_EQ(ReadExifInfo(jpeg.data(), jpeg.size()).Orientation, 1);
    EXPECT_EQ(ReadExifInfo(png.data(), png.size()).Orientation, 1);
    EXPECT_EQ(ReadExifInfo(nullptr, 0).Orientation, 1);
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(ReadExifInfo(text.data(), text.size()).Orientation, 1);
}

TEST(ExifReader, DateTakenMustBeARealDate) {
    struct TCase {
        const char* Stored;
        std::optional<TExifDateTime> Expected;
    };
    const TCase cases[] = {
        {"2023:07:14 09:05:59", TExifDateTime{2023, 7, 14, 9, 5, 59}},
        {"1999:12:31 23:59:60", TExifDateTime{1999, 12, 31, 23, 59, 60}},
        {"0000:00:00 00:00:00", std::nullopt}, // a camera without a clock
        {"    :  :     :  :  ", std::nullopt},
        {"2023:13:01 00:00:00", std::nullopt},
        {"2023:01:01 24:00:00", std::nullopt},
        {"2023-01-01 10:00:00", std::nullopt},
        {"2023:01:01", std::nullopt}, // too short to hold a time
    };
    const auto jpeg = SmallJpeg();
    for (const TCase& c : cases) {
        const auto bytes =
            WithExifSegment(jpeg, ExifBlock({.Orientation = 6, .DateTaken = c.Stored}));
        const TExifInfo info = ReadExifInfo(bytes.data(), bytes.size());
        EXPECT_EQ(info.DateTaken, c.Expected) << c.Stored;
        EXPECT_EQ(info.Orientation, 6) << c.Stored;
    }
}

TEST(ExifReader, FindsTheExifSegmentAfterOtherSegments) {
    const auto block = ExifBlock({.Orientation = 8, .DateTaken = std::nullopt});
    // An XMP APP1 segment and fill bytes before the Exif segment.
    const std::vector<std::uint8_t> xmp{0xFF, 0xFF, 0xE1, 0x00, 0x08, 'h', 't', 't', 'p', ':', '/'};
    auto bytes = WithExifSegment(SmallJpeg(), block);
    bytes.insert(bytes.begin() + 2, xmp.begin(), xmp.end());
    EXPECT_EQ(ReadExifInfo(bytes.data(), bytes.size()).Orientation, 8);
    // After the scan nothing counts.
    const auto jpeg = SmallJpeg();
    std::vector<std::uint8_t> late(jpeg.begin(), jpeg.end() - 2);
    const auto segment = WithExifSegment({0xFF, 0xD8}, block);
    late.insert(late.end(), segment.begin() + 2, segment.end());
    late.insert(late.end(), {0xFF, 0xD9});
    EXPECT_EQ(ReadExifInfo(late.data(), late.size()).Orientation, 1);
}

TEST(ExifReader, TruncatedFilesNeverReadPastTheirEnd) {
    const auto block = ExifBlock({.Orientation = 6, .DateTaken = "2020:01:02 03:04:05"});
    const auto jpeg = WithExifSegment(SmallJpeg(), block);
    const std::size_t segmentEnd = 2 + 2 + 2 + 6 + block.size();
    for (std::size_t size = 0; size <= jpeg.size(); ++size) {
        const TExifInfo info = ReadExact(jpeg, size);
        EXPECT_EQ(info.Orientation, size >= segmentEnd ? 6 : 1) << size;
    }
    const auto png = WithExifChunk(SmallPng(), block);
    for (std::size_t size = 0; size <= png.size(); ++size) {
        const TExifInfo info = ReadExact(png, size);
        EXPECT_TRUE(info.Orientation == 1 || info.Orientation == 6) << size;
    }
    EXPECT_EQ(ReadExact(png, png.size()).Orientation, 6);
}

TEST(ExifReader, HostileBlocksGiveTheDefaults) {
    const auto good = ExifBlock({.Orientation = 3, .DateTaken = "2020:01:02 03:04:05"});
    auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        auto block = good;
        std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
        return block;
    };
    // Offsets in the little-endian fixture: IFD0 at 8 (2 entries), the Exif pointer's value at
    // 30, the Exif IFD at 38, the date's offset field at 48.
    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Block;
        int Orientation;
        bool HasDate;
    };
    const TCase cases[] = {
        {"first directory past the end", patched(4, {0xF0, 0xFF, 0xFF, 0xFF}), 1, false},
        {"entry count far beyond the data", patched(8, {0xFF, 0xFF}), 3, true},
        {"Exif pointer past the end", patched(30, {0xFF, 0xFF, 0xFF, 0x7F}), 3, false},
        {"Exif pointer back to the first directory", patched(30, {8, 0, 0, 0}), 3, false},
        {"date text past the end", patched(48, {0xFE, 0xFF, 0xFF, 0xFF}), 3, false},
        {"orientation of the wrong type", patched(12, {4, 0}), 1, true},
        {"bad magic number", patched(2, {43, 0}), 1, false},
        {"unknown byte order", patched(0, {'I', 'M'}), 1, false},
    };
    for (const TCase& c : cases) {
        const TExifInfo info = ParseExifBlock(c.Block.data(), c.Block.size());
        EXPECT_EQ(info.Orientation, c.Orientation) << c.What;
        EXPECT_EQ(info.DateTaken.has_value(), c.HasDate) << c.What;
    }
    // A segment that claims more bytes than the file has is not read.
    auto jpeg = WithExifSegment(SmallJpeg(), good);
    jpeg[4] = 0xFF;
    jpeg[5] = 0xFF;
    EXPECT_EQ(ReadExifInfo(jpeg.data(), jpeg.size()).Orientation, 1);
}

TEST(ExifReader, ReadsFromAFileAndIgnoresWhatIsNoFile) {
    test::TScratchFolder folder;
    const auto block = ExifBlock({.Orientation = 5, .DateTaken = "2021:06:07 08:09:10"});
    const std::string jpegPath = folder.WriteFile("a.jpg", WithExifSegment(SmallJpeg(), block));
    const std::string pngPath = folder.WriteFile("a.png", WithExifChunk(SmallPng(), block));
    for (const std::string& path : {jpegPath, pngPath}) {
        const TExifInfo info = ReadExifInfoFromFile(path);
        EXPECT_EQ(info.Orientation, 5) << path;
        EXPECT_EQ(info.DateTaken, (TExifDateTime{2021, 6, 7, 8, 9, 10})) << path;
    }
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(ReadExifInfoFromFile(folder / "pipe.jpg").Orientation, 1);
    EXPECT_EQ(ReadExifInfoFromFile(folder / "missing.jpg").Orientation, 1);
    EXPECT_EQ(ReadExifInfoFromFile(folder.Path()).Orientation, 1);
}

} // namespace
} // namespace mosaro
