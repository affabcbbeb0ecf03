/*
 * Reads the width and height an image file claims for itself, without decoding any pixels. It
 * recognises PNG, BMP, JPEG, GIF, WebP, TIFF and files with an ftyp box by their leading bytes.
 * ReadClaimedSize records the stream position and passes it to ClaimedSizeFrom, which reads up to
 * 32 leading bytes. The size is taken straight from those bytes or, for JPEG, TIFF and ftyp files,
 * from a walk through the file's structure, and the stream is put back where it started. An empty
 * size comes back for anything unrecognised or cut short.
 */
#include "codec/ClaimedSize.h"

#include "base/FileSource.h"
#include "codec/TiffReader.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace mosaro {

namespace {

// Builds an unsigned integer from raw bytes, most significant byte first for Big and last for
// Little; for example, Big16 of 01 02 gives 258 and Little16 gives 513.
std::uint32_t Big16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 8 | p[1];
}

std::uint32_t Big32(const std::uint8_t* p) {
    return Big16(p) << 16 | Big16(p + 2);
}

std::uint32_t Little16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

std::uint32_t Little24(const std::uint8_t* p) {
    return Little16(p) | std::uint32_t{p[2]} << 16;
}

std::uint32_t Little32(const std::uint8_t* p) {
    return Little24(p) | std::uint32_t{p[3]} << 24;
}

// The largest page's size among the directories' ImageWidth and ImageLength (either byte
// order): pages are decoded one after another, so the largest is what a file needs at once.
// The chain of directories is followed to its end, to one seen before, or to MaxTiffPages.
TClaimedSize TiffLargestPage(TStream& source, std::int64_t start, const std::uint8_t* head) {
    constexpr std::uint32_t MaxEntries = 4096;
    // The caller has already matched "II" or "MM", so a leading 'I' means little-endian and
    // anything else big-endian.
    const bool little = head[0] == 'I';
    const auto read16 = [little](const std::uint8_t* p) { return little ? Little16(p) : Big16(p); };
    const auto read32 = [little](const std::uint8_t* p) { return little ? Little32(p) : Big32(p); };
    TClaimedSize largest;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint8_t> directory;
    // Offsets count from the file's start, and the first directory's offset sits at byte 4;
    // inserting into seen fails on a repeated offset, which ends a loop in the chain.
    for (std::uint32_t offset = read32(head + 4);
         offset != 0 && seen.size() < MaxTiffPages && seen.insert(offset).second;) {
        source.Seek(start + offset);
        std::uint8_t count[2];
        if (ReadFully(source, count, 2) != 2) {
            break;
        }
        const std::uint32_t entries = read16(count);
        // The entries and the next directory's offset after them.
        directory.resize(std::min(entries, MaxEntries) * std::size_t{12} + 4);
        const std::size_t got = ReadFully(source, directory.data(), directory.size());
        TClaimedSize size;
        // The buffer carries 4 extra bytes for the next offset, so the entry count bounds the
        // scan, and got keeps it within what was actually read.
        for (std::size_t at = 0; at + 12 <= got && at < entries * std::size_t{12}; at += 12) {
            const std::uint8_t* entry = directory.data() + at;
            const std::uint32_t tag = read16(entry);
            if (tag != 256 && tag != 257) {
                continue;
            }
            const std::uint32_t type = read16(entry + 2);
            // Type 3 is a 16-bit and type 4 a 32-bit value, held in the entry's value field at
            // byte 8; any other type leaves the dimension at 0.
            const std::int64_t value = type == 3   ? read16(entry + 8)
                                       : type == 4 ? read32(entry + 8)
                                                   : 0;
            (tag == 256 ? size.Width : size.Height) = value;
        }
        if (size.Pixels() > largest.Pixels()) {
            largest = size;
        }
        // A truncated read or an over-long directory means the last 4 bytes of the buffer are not
        // the next offset, so the walk ends here.
        if (entries > MaxEntries || got != directory.size()) {
            break;
        }
        offset = read32(directory.data() + directory.size() - 4);
    }
    return largest;
}

// The largest image spatial extent ('ispe') among the item properties of a HEIF file: the
// boxes meta, iprp and ipco are entered, everything else is skipped by its size.
TClaimedSize HeifLargestExtent(TStream& source, std::int64_t start) {
    constexpr int MaxBoxes = 10000;
    TClaimedSize largest;
    std::int64_t position = start;
    std::int64_t end = source.Size();
    // Boxes are counted across every level, so MaxBoxes bounds the whole walk.
    for (int box = 0; box < MaxBoxes && position + 8 <= end; ++box) {
        source.Seek(position);
        std::uint8_t header[16];
        const std::size_t got = ReadFully(source, header, sizeof header);
        if (got < 8) {
            return largest;
        }
        // A size of 1 means a 64-bit size follows the type, and 0 means the box runs to the end of
        // its enclosing box.
        std::uint64_t size = Big32(header);
        std::int64_t body = position + 8;
        if (size == 1) {
            if (got < 16) {
                return largest;
            }
            size = std::uint64_t{Big32(header + 8)} << 32 | Big32(header + 12);
            body += 8;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(end - position);
        }
        // A size smaller than the header (for example, 4 with an 8-byte header) or reaching past
        // the enclosing box ends the walk.
        if (size < static_cast<std::uint64_t>(body - position) ||
            size > static_cast<std::uint64_t>(end - position)) {
            return largest;
        }
        const std::int64_t next = position + static_cast<std::int64_t>(size);
        const std::uint32_t type = Big32(header + 4);
        const auto is = [type](const char* name) {
            return type == Big32(reinterpret_cast<const std::uint8_t*>(name));
        };
        // Entering a container narrows end to that box and never widens it again, so the walk
        // finishes with the last child of the innermost container entered.
        if (is("meta")) {
            // A full box: version and flags come before its children.
            position = body + 4;
            end = next;
        } else if (is("iprp") || is("ipco")) {
            position = body;
            end = next;
        } else {
            // ispe is a full box with 4 bytes of version and flags, followed by a 32-bit width and
            // a 32-bit height.
            if (is("ispe") && next - body >= 12) {
                source.Seek(body + 4);
                std::uint8_t extent[8];
                if (ReadFully(source, extent, sizeof extent) == sizeof extent) {
                    const TClaimedSize size{Big32(extent), Big32(extent + 4)};
                    if (size.Pixels() > largest.Pixels()) {
                        largest = size;
                    }
                }
            }
            position = next;
        }
    }
    return largest;
}

// The frame header's size: markers are walked from the start of image to the first frame
// header, each segment skipped by its length; a scan before it, or too many segments, ends
// the search.
TClaimedSize JpegFrameSize(TStream& source, std::int64_t start) {
    constexpr int MaxSegments = 1000;
    // Skips the two start-of-image bytes the caller has already matched.
    std::int64_t position = start + 2;
    for (int segment = 0; segment < MaxSegments; ++segment) {
        source.Seek(position);
        std::uint8_t byte = 0;
        // Fill bytes may come before a marker.
        do {
            if (ReadFully(source, &byte, 1) != 1) {
                return {};
            }
        } while (byte == 0xFF);
        const std::uint8_t marker = byte;
        position = source.Position();
        // TEM and RST0 to RST7 have no length field, so the next marker follows immediately.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // standalone markers carry no length
        }
        // Start of scan, end of image, or a stuffed zero all mean that no frame header can come
        // first.
        if (marker == 0xDA || marker == 0xD9 || marker == 0x00) {
            return {};
        }
        // The two length bytes, the precision byte, a 16-bit height and a 16-bit width.
        std::uint8_t segmentStart[7];
        const std::size_t got = ReadFully(source, segmentStart, sizeof segmentStart);
        if (got < 2) {
            return {};
        }
        // SOF0 to SOF15, except C4, C8 and CC, which share that range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (got < sizeof segmentStart) {
                return {};
            }
            // For example, 00 11 08 01 E0 02 80 gives a height of 480 and a width of 640.
            return {Big16(segmentStart + 5), Big16(segmentStart + 3)};
        }
        // The length counts its own two bytes, so it is added to the position just after the
        // marker.
        position += Big16(segmentStart);
        // The next marker's 0xFF is the byte after the segment.
        source.Seek(position);
        if (ReadFully(source, &byte, 1) != 1 || byte != 0xFF) {
            return {};
        }
        position = source.Position();
    }
    return {};
}

TClaimedSize ClaimedSizeFrom(TStream& source, std::int64_t start) {
    // Zeroed so that bytes not read compare as zero, although every branch also checks got.
    std::uint8_t head[32] = {};
    const std::size_t got = ReadFully(source, head, sizeof head);
    // The IHDR chunk always comes first: 8 signature bytes, a 4-byte length, the type, then the
    // width and height.
    if (got >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(head + 12, "IHDR", 4) == 0) {
        return {Big32(head + 16), Big32(head + 20)};
    }
    if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
        // A 12-byte core header holds 16-bit sizes; other headers hold 32-bit signed sizes, where
        // a negative height marks top-down rows, so a height of 0xFFFFFE00 gives 512.
        if (Little32(head + 14) == 12) {
            return {head[18] | head[19] << 8, head[20] | head[21] << 8};
        }
        const auto height = static_cast<std::int32_t>(Little32(head + 22));
        return {static_cast<std::int32_t>(Little32(head + 18)),
                height < 0 ? -std::int64_t{height} : height};
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return JpegFrameSize(source, start);
    }
    if (got >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        return {Little16(head + 6), Little16(head + 8)};
    }
    if (got >= 25 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) {
        // After the 0x2F signature come a 14-bit width minus one and a 14-bit height minus one, so
        // a low field of 639 gives 640.
        if (std::memcmp(head + 12, "VP8L", 4) == 0 && head[20] == 0x2F) {
            const std::uint32_t bits = Little32(head + 21);
            return {(bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1};
        }
        // The VP8X and VP8 fields below reach byte 29.
        if (got < 30) {
            return {};
        }
        if (std::memcmp(head + 12, "VP8X", 4) == 0) {
            // 24-bit width minus one and height minus one.
            return {Little24(head + 24) + 1, Little24(head + 27) + 1};
        }
        if (std::memcmp(head + 12, "VP8 ", 4) == 0 && head[23] == 0x9D && head[24] == 0x01 &&
            head[25] == 0x2A) {
            // The top two bits of each 16-bit field are masked off, leaving a 14-bit size.
            return {Little16(head + 26) & 0x3FFF, Little16(head + 28) & 0x3FFF};
        }
        return {};
    }
    if (got >= 8 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) {
        return TiffLargestPage(source, start, head);
    }
    // An ftyp box at the start makes the file a sequence of boxes, which the walk reads from the
    // start.
    if (got >= 12 && std::memcmp(head + 4, "ftyp", 4) == 0) {
        return HeifLargestExtent(source, start);
    }
    return {};
}

} // namespace

// Offsets are measured from the current position, so an image can start partway through a larger
// stream; restoring the position lets the caller decode from the same place.
TClaimedSize ReadClaimedSize(TStream& source) {
    const std::int64_t start = source.Position();
    const TClaimedSize size = ClaimedSizeFrom(source, start);
    source.Seek(start);
    return size;
}

} // namespace mosaro
