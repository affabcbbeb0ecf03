#include "codec/ClaimedSize.h"

#include "base/FileSource.h"
#include "tests/codec/CodecFixtures.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace mosaro::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

void Append(TBytes& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

void AppendText(TBytes& to, const char* text) {
    to.insert(to.end(), text, text + std::char_traits<char>::length(text));
}

void AppendBig32(TBytes& to, std::uint32_t value) {
    Append(to, {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// A box of the ISO file format: its size, its type and what it holds.
TBytes Box(const char* type, const TBytes& body) {
    TBytes box;
    AppendBig32(box, static_cast<std::uint32_t>(8 + body.size()));
    AppendText(box, type);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

TBytes Joined(std::initializer_list<TBytes> parts) {
    TBytes joined;
    for (const TBytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A HEIF file whose item properties give a tile and the whole picture's extent.
TBytes HeifWithExtents() {
    const auto extent = [](std::uint32_t width, std::uint32_t height) {
        TBytes body = {0, 0, 0, 0};
        AppendBig32(body, width);
        AppendBig32(body, height);
        return Box("ispe", body);
    };
    const TBytes brand = {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    const TBytes handler = Box("hdlr", TBytes(25, 0));
    const TBytes properties =
        Box("iprp", Box("ipco", Joined({extent(512, 512), extent(4032, 3024)})));
    return Joined({Box("ftyp", brand), Box("meta", Joined({{0, 0, 0, 0}, handler, properties})),
                   Box("mdat", TBytes(16, 0))});
}

// The first bytes of a WebP file holding the given chunk.
TBytes WebpStart(const char* chunk, std::initializer_list<std::uint8_t> data) {
    TBytes file;
    AppendText(file, "RIFF");
    Append(file, {100, 0, 0, 0});
    AppendText(file, "WEBP");
    AppendText(file, chunk);
    Append(file, {static_cast<std::uint8_t>(data.size()), 0, 0, 0});
    Append(file, data);
    return file;
}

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
        {"GifScreen", {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x27, 0x20, 0x4E, 0, 0}, 10000, 20000},
        // Canvas of 3000 x 2000, stored less one, in 24 bits.
        {"WebpExtended", WebpStart("VP8X", {0, 0, 0, 0, 0xB7, 0x0B, 0, 0xCF, 0x07, 0}), 3000, 2000},
        // 14 bits each, less one: 640 x 480.
        {"WebpLossless", WebpStart("VP8L", {0x2F, 0x7F, 0xC2, 0x77, 0}), 640, 480},
        {"WebpLossy", WebpStart("VP8 ", {0, 0, 0, 0x9D, 0x01, 0x2A, 0x80, 0x02, 0xE0, 0x01}), 640,
         480},
        {"TiffBigEndian",
         {'M', 'M',  0,    42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 3, 0, 0,    0,
          1,   0x0F, 0xA0, 0,  0, 1, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0x0B, 0xB8},
         4000,
         3000},
        // A page of 7 x 5 whose directory names itself as the next: read once.
        {"TiffLoopOfDirectories",
         {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0, 0, 1, 3, 0, 1, 0, 0, 0, 7,
          0,   0,   0,  1, 1, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0, 8, 0, 0, 0},
         7,
         5},
        {"HeifLargestExtent", HeifWithExtents(), 4032, 3024},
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
