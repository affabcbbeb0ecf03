#include "pdf/InvisibleTrueType.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace mosaro {

namespace {

// Big-endian table bytes, as the format stores every number.
class TTableBytes {
public:
    TTableBytes& U16(int value) {
        Bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
        Bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        return *this;
    }
    TTableBytes& U32(std::uint32_t value) {
        U16(static_cast<int>(value >> 16));
        return U16(static_cast<int>(value & 0xFFFF));
    }
    TTableBytes& Zeros(std::size_t count) {
        Bytes.insert(Bytes.end(), count, 0);
        return *this;
    }
    TTableBytes& Text(std::string_view text) {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        return *this;
    }
    std::vector<std::uint8_t> Bytes;
};

constexpr int GlyphCount = 2;
constexpr int Ascent = InvisibleFontAscent;
constexpr int Descent = InvisibleFontDescent;
constexpr int Advance = InvisibleFontAdvance;

std::vector<std::uint8_t> Os2Table() {
    TTableBytes t;
    t.U16(1).U16(Advance).U16(400).U16(5).U16(0); // version, xAvgCharWidth, weight, width, fsType
    t.Zeros(20);                                  // sub- and superscript, strikeout
    t.U16(0).Zeros(10);                           // family class, PANOSE
    t.Zeros(16);                                  // Unicode ranges
    t.Text("MOSA");                               // vendor
    t.U16(0x40).U16(0x20).U16(0x20);              // regular; first and last character
    t.U16(Ascent).U16(Descent & 0xFFFF).U16(0);   // typographic ascender, descender, gap
    t.U16(Ascent).U16(-Descent);                  // Windows ascent and descent
    t.U32(1).U32(0);                              // code pages: Latin 1
    return t.Bytes;
}

std::vector<std::uint8_t> CmapTable() {
    // One format 4 subtable: the space to glyph 1, everything else to .notdef.
    TTableBytes t;
    t.U16(0).U16(1).U16(3).U16(1).U32(12);
    t.U16(4).U16(32).U16(0);           // format, length, language
    t.U16(4).U16(4).U16(1).U16(0);     // two segments
    t.U16(0x20).U16(0xFFFF).U16(0);    // end codes, pad
    t.U16(0x20).U16(0xFFFF);           // start codes
    t.U16((1 - 0x20) & 0xFFFF).U16(1); // deltas
    t.U16(0).U16(0);                   // range offsets
    return t.Bytes;
}

std::vector<std::uint8_t> HeadTable() {
    TTableBytes t;
    t.U32(0x00010000).U32(0x00010000).U32(0); // version, revision, checksum adjustment
    t.U32(0x5F0F3CF5).U16(0x000B).U16(InvisibleFontUnitsPerEm);
    t.Zeros(16); // created, modified
    t.U16(0).U16(Descent & 0xFFFF).U16(Advance).U16(Ascent);
    t.U16(0).U16(8).U16(2).U16(0).U16(0); // style, smallest size, direction, short loca, format
    return t.Bytes;
}

std::vector<std::uint8_t> HheaTable() {
    TTableBytes t;
    t.U32(0x00010000).U16(Ascent).U16(Descent & 0xFFFF).U16(0);
    t.U16(Advance).U16(0).U16(0).U16(0); // widest advance, bearings, extent
    t.U16(1).U16(0).U16(0).Zeros(8);     // caret, reserved
    t.U16(0).U16(GlyphCount);            // metric format, metrics
    return t.Bytes;
}

std::vector<std::uint8_t> HmtxTable() {
    TTableBytes t;
    for (int i = 0; i < GlyphCount; ++i) {
        t.U16(Advance).U16(0);
    }
    return t.Bytes;
}

std::vector<std::uint8_t> LocaTable() {
    // Every glyph is empty: all offsets 0.
    TTableBytes t;
    return t.Zeros(2 * (GlyphCount + 1)).Bytes;
}

std::vector<std::uint8_t> MaxpTable() {
    TTableBytes t;
    t.U32(0x00010000).U16(GlyphCount);
    t.U16(0).U16(0).U16(0).U16(0).U16(2); // points, contours, composites, zones
    t.Zeros(16);
    return t.Bytes;
}

std::vector<std::uint8_t> NameTable() {
    const std::array<std::pair<int, std::string_view>, 4> names{{
        {1, "Mosaro Invisible"},
        {2, "Regular"},
        {4, "Mosaro Invisible"},
        {6, "MosaroInvisible"},
    }};
    TTableBytes t;
    t.U16(0).U16(static_cast<int>(names.size())).U16(6 + 12 * static_cast<int>(names.size()));
    TTableBytes strings;
    for (const auto& [id, text] : names) {
        t.U16(3).U16(1).U16(0x409).U16(id);
        t.U16(static_cast<int>(text.size() * 2)).U16(static_cast<int>(strings.Bytes.size()));
        for (const char c : text) {
            strings.U16(static_cast<unsigned char>(c));
        }
    }
    t.Bytes.insert(t.Bytes.end(), strings.Bytes.begin(), strings.Bytes.end());
    return t.Bytes;
}

std::vector<std::uint8_t> PostTable() {
    TTableBytes t;
    t.U32(0x00030000).U32(0).U16(-100 & 0xFFFF).U16(50).U32(0).Zeros(16);
    return t.Bytes;
}

std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (i + k < bytes.size() ? bytes[i + k] : 0U);
        }
        sum += word;
    }
    return sum;
}

} // namespace

std::vector<std::uint8_t> InvisibleTrueType() {
    // The directory lists its tables sorted by tag.
    const std::array<std::pair<std::string_view, std::vector<std::uint8_t>>, 10> tables{{
        {"OS/2", Os2Table()},
        {"cmap", CmapTable()},
        {"glyf", std::vector<std::uint8_t>(4, 0)},
        {"head", HeadTable()},
        {"hhea", HheaTable()},
        {"hmtx", HmtxTable()},
        {"loca", LocaTable()},
        {"maxp", MaxpTable()},
        {"name", NameTable()},
        {"post", PostTable()},
    }};
    const int count = static_cast<int>(tables.size());
    TTableBytes font;
    font.U32(0x00010000).U16(count).U16(128).U16(3).U16(count * 16 - 128);
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(count);
    std::size_t headOffset = 0;
    for (const auto& [tag, bytes] : tables) {
        font.Text(tag)
            .U32(Checksum(bytes))
            .U32(offset)
            .U32(static_cast<std::uint32_t>(bytes.size()));
        if (tag == "head") {
            headOffset = offset;
        }
        offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~std::size_t{3});
    }
    for (const auto& [tag, bytes] : tables) {
        font.Bytes.insert(font.Bytes.end(), bytes.begin(), bytes.end());
        font.Zeros((4 - bytes.size() % 4) % 4);
    }
    // The whole file sums to a fixed value once the head table's adjustment is in.
    const std::uint32_t adjustment = 0xB1B0AFBAU - Checksum(font.Bytes);
    for (std::size_t k = 0; k < 4; ++k) {
        font.Bytes[headOffset + 8 + k] = static_cast<std::uint8_t>(adjustment >> (24 - 8 * k));
    }
    return font.Bytes;
}

} // namespace mosaro
