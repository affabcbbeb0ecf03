#include "codec/ClaimedSize.h"

#include "base/FileSource.h"

#include <cstring>

namespace mosaro {

namespace {

std::uint32_t Big16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 8 | p[1];
}

std::uint32_t Big32(const std::uint8_t* p) {
    return Big16(p) << 16 | Big16(p + 2);
}

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The frame header's size: markers are walked from the start of image to the first frame
// header, each segment skipped by its length; a scan before it, or too many segments, ends
// the search.
TClaimedSize JpegFrameSize(TStream& source, std::int64_t start) {
    constexpr int MaxSegments = 1000;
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
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // standalone markers carry no length
        }
        if (marker == 0xDA || marker == 0xD9 || marker == 0x00) {
            return {};
        }
        std::uint8_t segmentStart[7];
        const std::size_t got = ReadFully(source, segmentStart, sizeof segmentStart);
        if (got < 2) {
            return {};
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (got < sizeof segmentStart) {
                return {};
            }
            return {Big16(segmentStart + 5), Big16(segmentStart + 3)};
        }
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
    std::uint8_t head[26] = {};
    const std::size_t got = ReadFully(source, head, sizeof head);
    if (got >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(head + 12, "IHDR", 4) == 0) {
        return {Big32(head + 16), Big32(head + 20)};
    }
    if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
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
    return {};
}

} // namespace

TClaimedSize ReadClaimedSize(TStream& source) {
    const std::int64_t start = source.Position();
    const TClaimedSize size = ClaimedSizeFrom(source, start);
    source.Seek(start);
    return size;
}

} // namespace mosaro
