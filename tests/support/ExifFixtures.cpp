/*
 * Builds a small TIFF-structured Exif block from a fixture and splices such a block into a JPEG or
 * a PNG file. TTiffWriter appends integers in the chosen byte order. ExifBlock lays out the
 * header, IFD0, the Exif IFD, the date text and the rational values in that order. It works out
 * each offset in advance, so that pointers written early match where the data lands later. The
 * splicing functions insert the block right after SOI or right after IHDR and copy the rest of the
 * input unchanged.
 */
#include "tests/support/ExifFixtures.h"

#include <stdexcept>
#include <utility>
#include <zlib.h>

namespace mosaro::test {

namespace {

class TTiffWriter {
public:
    explicit TTiffWriter(bool bigEndian) : BigEndian(bigEndian) {}

    // Writes the low 16 bits of value; the casts drop any higher bits.
    void U16(std::uint32_t value) {
        if (BigEndian) {
            Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
            Bytes.push_back(static_cast<std::uint8_t>(value));
        } else {
            Bytes.push_back(static_cast<std::uint8_t>(value));
            Bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    // Splits the value into halves and orders them by BigEndian: 0x00010002 becomes 00 01 00 02
    // big-endian and 02 00 01 00 little-endian.
    void U32(std::uint32_t value) {
        if (BigEndian) {
            U16(value >> 16);
            U16(value & 0xFFFF);
        } else {
            U16(value & 0xFFFF);
            U16(value >> 16);
        }
    }
    // Writes the first eight bytes of a 12-byte IFD entry; the caller must follow with exactly
    // four value or offset bytes.
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count) {
        U16(tag);
        U16(type);
        U32(count);
    }
    // A SHORT value sits in the first two bytes of the four-byte value field.
    void ShortValue(std::uint16_t value) {
        U16(value);
        U16(0);
    }

    bool BigEndian;
    std::vector<std::uint8_t> Bytes;
};

void AppendU32BigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

} // namespace

std::vector<std::uint8_t> ExifBlock(const TExifFixture& fixture) {
    TTiffWriter w(fixture.BigEndian);
    w.Bytes = fixture.BigEndian ? std::vector<std::uint8_t>{'M', 'M'}
                                : std::vector<std::uint8_t>{'I', 'I'};
    // The TIFF magic number 42, then the offset of IFD0, which starts right after this 8-byte
    // header.
    w.U16(42);
    w.U32(8);
    // IFD0 at 8: the orientation and resolution tags (when given) and the Exif IFD pointer.
    const std::uint16_t ifd0Entries =
        1 + (fixture.Orientation ? 1 : 0) + (fixture.XResolution ? 1 : 0) +
        (fixture.YResolution ? 1 : 0) + (fixture.ResolutionUnit ? 1 : 0);
    // IFD0 takes a two-byte count, 12 bytes per entry and a four-byte next-IFD offset; with all
    // four optional tags there are 5 entries, so the Exif IFD starts at 8+2+60+4 = 74.
    const std::uint32_t exifIfd = 8 + 2 + 12 * ifd0Entries + 4;
    const std::uint16_t exifEntries = fixture.DateTaken ? 1 : 0;
    // The resolutions' values (numerator, denominator) follow the Exif IFD and its text.
    std::uint32_t rationalAt =
        exifIfd + 2 + 12 * exifEntries + 4 +
        (fixture.DateTaken ? static_cast<std::uint32_t>(fixture.DateTaken->size() + 1) : 0);
    // rationalAt advances 8 bytes for each rational entry written, and rationals collects the
    // numerator and denominator pairs in the same order, so the values appended at the end land at
    // the offsets written into the entries.
    std::vector<std::uint32_t> rationals;
    w.U16(ifd0Entries);
    if (fixture.Orientation) {
        w.Entry(0x0112, 3, 1);
        w.ShortValue(static_cast<std::uint16_t>(*fixture.Orientation));
    }
    // X is visited before Y, which is the order in which their values are appended after the date
    // text.
    for (const auto& [tag, value] :
         {std::pair{0x011A, fixture.XResolution}, std::pair{0x011B, fixture.YResolution}}) {
        if (value) {
            w.Entry(static_cast<std::uint16_t>(tag), 5, 1);
            w.U32(rationalAt);
            rationalAt += 8;
            // Each whole-number resolution is stored as the fraction value/1.
            rationals.insert(rationals.end(), {*value, 1});
        }
    }
    if (fixture.ResolutionUnit) {
        w.Entry(0x0128, 3, 1);
        w.ShortValue(static_cast<std::uint16_t>(*fixture.ResolutionUnit));
    }
    w.Entry(0x8769, 4, 1);
    w.U32(exifIfd);
    w.U32(0); // no next IFD
    // Exif IFD: DateTimeOriginal, its text right after the directory.
    w.U16(exifEntries);
    if (fixture.DateTaken) {
        // When a date is given, the Exif IFD holds a single entry, so its directory is 2+12+4
        // bytes long; this is the same text position that rationalAt skips over.
        const std::uint32_t textAt = exifIfd + 2 + 12 + 4;
        // Type 2 is ASCII, and the count includes the terminating zero pushed below.
        w.Entry(0x9003, 2, static_cast<std::uint32_t>(fixture.DateTaken->size() + 1));
        w.U32(textAt);
    }
    // A next-IFD offset of zero ends the chain after the Exif IFD.
    w.U32(0);
    if (fixture.DateTaken) {
        w.Bytes.insert(w.Bytes.end(), fixture.DateTaken->begin(), fixture.DateTaken->end());
        w.Bytes.push_back(0);
    }
    for (const std::uint32_t value : rationals) {
        w.U32(value);
    }
    return w.Bytes;
}

std::vector<std::uint8_t> WithExifSegment(const std::vector<std::uint8_t>& jpeg,
                                          const std::vector<std::uint8_t>& block) {
    // Requires the SOI marker at the start, and keeps the segment length, including its length
    // field and the Exif identifier, within 16 bits.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || block.size() + 8 > 0xFFFF) {
        throw std::runtime_error("WithExifSegment: not a JPEG file or block too large");
    }
    // The segment length counts its own two length bytes, the six identifier bytes and the block,
    // so a 100-byte block gives 108.
    const std::size_t length = 2 + 6 + block.size();
    std::vector<std::uint8_t> out{0xFF,
                                  0xD8,
                                  0xFF,
                                  0xE1,
                                  static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length),
                                  'E',
                                  'x',
                                  'i',
                                  'f',
                                  0,
                                  0};
    out.insert(out.end(), block.begin(), block.end());
    // Skips the input's own SOI, which is already written at the front.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

std::vector<std::uint8_t> WithExifChunk(const std::vector<std::uint8_t>& png,
                                        const std::vector<std::uint8_t>& block) {
    // Signature (8 bytes), then IHDR: length, type, 13 data bytes, CRC.
    constexpr std::size_t AfterIhdr = 8 + 4 + 4 + 13 + 4;
    // Only the length is checked; the first 33 bytes are taken as the signature plus IHDR without
    // looking at them.
    if (png.size() < AfterIhdr) {
        throw std::runtime_error("WithExifChunk: not a PNG file");
    }
    std::vector<std::uint8_t> out(png.begin(), png.begin() + AfterIhdr);
    AppendU32BigEndian(out, static_cast<std::uint32_t>(block.size()));
    // The chunk CRC covers the type and the data but not the length field, so it starts at typeAt.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), {'e', 'X', 'I', 'f'});
    out.insert(out.end(), block.begin(), block.end());
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), out.data() + typeAt, static_cast<uInt>(4 + block.size()));
    // Written big-endian, like the PNG length field above.
    AppendU32BigEndian(out, static_cast<std::uint32_t>(crc));
    out.insert(out.end(), png.begin() + AfterIhdr, png.end());
    return out;
}

} // namespace mosaro::test
