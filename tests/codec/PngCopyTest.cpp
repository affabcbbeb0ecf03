// The check that lets a PNG's compressed data be copied: what it hands over beside the data,
// and the forms it leaves to the decoder. Damaged files and every colour type are covered end
// to end by the command-line tests.
#include "codec/PngCopy.h"

#include "base/FileSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace mosaro {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Collects what is written to it.
class TCollector : public TStream {
public:
    // Appends every write, so after a check Bytes holds exactly what was handed over as image
    // data.
    void Write(const void* data, std::size_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Bytes.insert(Bytes.end(), bytes, bytes + count);
    }
    // Only Write is used in these tests, and Position and Size both report the number of bytes
    // collected.
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Bytes.size()); }
    void Seek(std::int64_t /*position*/) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(Bytes.size()); }

    TBytes Bytes;
};

// PNG stores lengths and header fields most significant byte first.
void PutBigEndian(TBytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The length counts only the data, and the CRC covers the type and data but not the length, which
// is why it starts at start.
void PutChunk(TBytes& png, const char* type, const TBytes& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
}

struct TChunk {
    const char* Type;
    TBytes Data;
};

// A 3 x 2 grey picture of 8 bits with the given chunks before its data, and IEND when asked.
TBytes GreyPng(const std::vector<TChunk>& before, bool end = true, std::uint8_t interlace = 0) {
    // The first eight bytes are the fixed PNG signature.
    TBytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    TBytes header;
    PutBigEndian(header, 3);
    PutBigEndian(header, 2);
    // After width 3 and height 2 come bit depth 8, colour type 0 (grey), compression 0, filter 0,
    // and the interlace method.
    header.insert(header.end(), {8, 0, 0, 0, interlace});
    PutChunk(png, "IHDR", header);
    for (const TChunk& chunk : before) {
        PutChunk(png, chunk.Type, chunk.Data);
    }
    // Two rows, each a filter byte and three samples. The second row uses filter 1, so its samples
    // are differences from the pixel to the left.
    const TBytes rows = {0, 10, 20, 30, 1, 5, 5, 5};
    // compress may need more space than the input, so the buffer starts at compressBound and is
    // cut to the size actually written.
    TBytes packed(compressBound(rows.size()));
    uLongf size = packed.size();
    compress(packed.data(), &size, rows.data(), rows.size());
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    if (end) {
        PutChunk(png, "IEND", {});
    }
    return png;
}

// pHYs holds pixels per unit on x and y and a unit byte, where 1 means metre and 0 gives only an
// aspect ratio.
TBytes Physical(std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    TBytes data;
    PutBigEndian(data, x);
    PutBigEndian(data, y);
    data.push_back(unit);
    return data;
}

// gAMA stores the gamma times 100000, so 100000 is a gamma of 1.
TBytes Gamma(std::uint32_t value) {
    TBytes data;
    PutBigEndian(data, value);
    return data;
}

TEST(PngCopy, HandsOverTheResolutionAndLeavesOtherFormsToTheDecoder) {
    struct TCase {
        const char* Name;
        TBytes File;
        TPngCopyCheck Expected;
        double ResolutionX;
        double ResolutionY;
    };
    // 11811 dots per metre times 0.0254 is 299.9994 per inch, and 3937 gives 99.9998. An
    // aspect-only pHYs gives no resolution. Only the 45455 gamma can be copied. tRNS, a palette in
    // a grey file, an unknown critical chunk (capital first letter) and Adam7 interlacing all need
    // decoding. Interlace value 2 is outside the two defined methods, so the file is damaged.
    const std::vector<TCase> cases = {
        {"dots_per_metre", GreyPng({{"pHYs", Physical(11811, 3937, 1)}}), TPngCopyCheck::Copyable,
         299.9994, 99.9998},
        {"aspect_only", GreyPng({{"pHYs", Physical(2, 1, 0)}}), TPngCopyCheck::Copyable, 0, 0},
        {"display_gamma", GreyPng({{"gAMA", Gamma(45455)}}), TPngCopyCheck::Copyable, 0, 0},
        {"no_end_after_the_data", GreyPng({}, false), TPngCopyCheck::Copyable, 0, 0},
        {"other_gamma", GreyPng({{"gAMA", Gamma(100000)}}), TPngCopyCheck::Decode, 0, 0},
        {"transparency", GreyPng({{"tRNS", {0, 5}}}), TPngCopyCheck::Decode, 0, 0},
        {"palette_in_grey", GreyPng({{"PLTE", {1, 2, 3}}}), TPngCopyCheck::Decode, 0, 0},
        {"unknown_critical_chunk", GreyPng({{"ABCD", {}}}), TPngCopyCheck::Decode, 0, 0},
        {"interlaced", GreyPng({}, true, 1), TPngCopyCheck::Decode, 0, 0},
        {"bad_interlace", GreyPng({}, true, 2), TPngCopyCheck::Damaged, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryReader source(c.File.data(), c.File.size());
        TCollector idat;
        TPngCopyInfo info;
        // The check streams the compressed image data into idat and fills info, and the verdict
        // has to match before anything else is examined.
        ASSERT_EQ(CheckPngCopy(source, idat, info), c.Expected);
        if (c.Expected == TPngCopyCheck::Copyable) {
            EXPECT_EQ(info.Width, 3);
            EXPECT_EQ(info.Height, 2);
            EXPECT_EQ(info.Colours, 1);
            EXPECT_EQ(info.BitsPerComponent, 8);
            EXPECT_TRUE(info.Palette.empty());
            EXPECT_NEAR(info.ResolutionX, c.ResolutionX, 1e-6);
            EXPECT_NEAR(info.ResolutionY, c.ResolutionY, 1e-6);
            // Two rows of one filter byte and three samples each inflate to 8 bytes, which must
            // equal the rows that were compressed, filter bytes included.
            TBytes plain(8);
            uLongf size = plain.size();
            ASSERT_EQ(uncompress(plain.data(), &size, idat.Bytes.data(), idat.Bytes.size()), Z_OK);
            EXPECT_EQ(plain, (TBytes{0, 10, 20, 30, 1, 5, 5, 5}));
        }
    }
}

} // namespace
} // namespace mosaro
