/*
 * Reads the marker segments of a JPEG file through a 64 KiB buffer. The buffer mirrors the stream
 * from FStart; FIndex is the read point within the FLength bytes loaded. ReadStart must come
 * first. NextMarker then steps from segment to segment, with FSegmentEnd recording where the
 * current one stops, so ReadData reads within it and the next call skips whatever was not read.
 * WalkScansToEnd takes over after a start-of-scan marker: it searches the coded data for 0xFF
 * bytes and hands each following segment with a length to the visitor. JfifResolution reads the
 * density from a JFIF APP0 segment's bytes.
 */
#include "codec/JpegSegments.h"

#include <algorithm>
#include <cstring>

namespace mosaro {

namespace {

constexpr int kEndOfData = -1;
constexpr int kMarkerPrefix = 0xFF;
// "JFIF", a zero byte, two version bytes, the unit and two 2-byte densities.
constexpr std::size_t kJfifDensityEnd = 12;

} // namespace

bool IsStandaloneMarker(int code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD9);
}

// The size is taken once; Skip and Refill judge the end of the data against it.
TJpegSegmentReader::TJpegSegmentReader(TStream& stream) : FStream(stream), FSize(stream.Size()) {}

TJpegSegmentReader::~TJpegSegmentReader() {
    // Puts the stream at the next unread byte rather than where the last buffered read left it,
    // which may be up to a buffer's length further.
    FStream.Seek(Position());
}

int TJpegSegmentReader::ReadByte() {
    // When the buffer is used up the next block is loaded; -1 comes only at the stream's end or
    // from a read of zero bytes.
    if (FIndex == FLength && !Refill()) {
        return kEndOfData;
    }
    return FBuffer[FIndex++];
}

int TJpegSegmentReader::ReadWord() {
    const int high = ReadByte();
    const int low = ReadByte();
    if (high == kEndOfData || low == kEndOfData) {
        return kEndOfData;
    }
    return (high << 8) | low;
}

// Moves count bytes ahead; false when that would leave no byte to read after them.
bool TJpegSegmentReader::Skip(std::int64_t count) {
    const std::int64_t target = Position() + count;
    // A target equal to FSize fails too, because every caller goes on to read a byte there.
    if (count < 0 || target >= FSize) {
        return false;
    }
    // A target inside the loaded bytes, or just past them, keeps the buffer. A target further on
    // empties it with FStart at the target, so Refill (which adds the zero FLength) reads from
    // there: with 65536 bytes loaded from 0, a skip to 70000 sets FStart to 70000 and FLength to
    // 0.
    if (target <= FStart + static_cast<std::int64_t>(FLength)) {
        FIndex = static_cast<std::size_t>(target - FStart);
    } else {
        FStart = target;
        FIndex = 0;
        FLength = 0;
    }
    return true;
}

// Moves just past the next 0xFF byte; false when the data ends first.
bool TJpegSegmentReader::SkipPastMarkerPrefix() {
    for (;;) {
        // memchr searches only the loaded bytes not yet read; the marker code after the 0xFF is
        // left for the caller to read.
        const void* found = std::memchr(FBuffer.data() + FIndex, kMarkerPrefix, FLength - FIndex);
        if (found != nullptr) {
            FIndex =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - FBuffer.data()) +
                1;
            return true;
        }
        FIndex = FLength;
        if (!Refill()) {
            return false;
        }
    }
}

bool TJpegSegmentReader::Refill() {
    // The next block starts right after the one just used, or at the target that Skip set.
    FStart += static_cast<std::int64_t>(FLength);
    FIndex = 0;
    FLength = 0;
    if (FStart >= FSize) {
        return false;
    }
    FStream.Seek(FStart);
    FLength = FStream.Read(FBuffer.data(), FBuffer.size());
    return FLength > 0;
}

bool TJpegSegmentReader::ReadStart() {
    FStart = 0;
    FIndex = 0;
    FLength = 0;
    const bool start = ReadByte() == kMarkerPrefix && ReadByte() == jpeg_marker::StartOfImage;
    // The segment end is set just past FF D8, so the first NextMarker has nothing to skip.
    FSegmentEnd = Position();
    return start;
}

bool TJpegSegmentReader::NextMarker(TJpegMarker& marker) {
    marker = TJpegMarker{};
    // Whatever ReadData did not take of the current segment is passed over; Skip refuses when no
    // byte would follow it.
    if (FSegmentEnd > Position() && !Skip(FSegmentEnd - Position())) {
        return false;
    }
    if (ReadByte() != kMarkerPrefix) {
        return false;
    }
    int code = ReadByte();
    while (code == kMarkerPrefix) {
        code = ReadByte(); // a fill byte: the byte after it is read as the marker
    }
    // 0xFF 0x00 is a stuffed byte of coded data, not a marker.
    if (code == kEndOfData || code == 0x00) {
        return false;
    }
    marker.Code = code;
    if (!IsStandaloneMarker(code)) {
        const int length = ReadWord();
        if (length < 2) {
            return false;
        }
        marker.DataLength = length - 2;
    }
    // A standalone marker's segment ends where it was read, since its DataLength is 0.
    FSegmentEnd = Position() + marker.DataLength;
    return true;
}

std::size_t TJpegSegmentReader::ReadData(void* target, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(target);
    std::size_t done = 0;
    while (done < count && Position() < FSegmentEnd) {
        if (FIndex == FLength && !Refill()) {
            break;
        }
        // Each copy is bounded by what is asked, what the buffer holds and what the segment has
        // left: with 100 asked, 30 buffered and 50 left, it copies 30, then refills for the rest.
        const auto left = static_cast<std::uint64_t>(FSegmentEnd - Position());
        const std::size_t taken = static_cast<std::size_t>(
            std::min<std::uint64_t>({count - done, FLength - FIndex, left}));
        std::memcpy(out + done, FBuffer.data() + FIndex, taken);
        FIndex += taken;
        done += taken;
    }
    return done;
}

bool TJpegSegmentReader::WalkScansToEnd(const TSegmentVisitor& visit) {
    if (FSegmentEnd > Position() && !Skip(FSegmentEnd - Position())) {
        return false;
    }
    // The position just past the scan header, where the first coded byte should stand.
    const std::int64_t firstScan = Position();
    bool scanData = false;
    for (;;) {
        if (!SkipPastMarkerPrefix()) {
            return false;
        }
        // A 0xFF found beyond that point means coded bytes were passed before it; a 0xFF right at
        // it leaves the flag unset.
        if (Position() - 1 > firstScan) {
            scanData = true;
        }
        int code = ReadByte();
        while (code == kMarkerPrefix) {
            code = ReadByte();
        }
        // A second start-of-image among the scans refuses the file.
        if (code == kEndOfData || code == jpeg_marker::StartOfImage) {
            return false;
        }
        if (code == jpeg_marker::EndOfImage) {
            FSegmentEnd = Position();
            return scanData;
        }
        // Stuffed zeros and restart markers are part of the coded data, so the search for 0xFF
        // goes on.
        if (code == 0x00 || IsStandaloneMarker(code)) {
            continue;
        }
        const int length = ReadWord();
        if (length < 2) {
            return false;
        }
        FSegmentEnd = Position() + length - 2;
        // FSegmentEnd is set before the visitor runs, so its ReadData calls stay inside this
        // segment.
        if (visit && !visit(TJpegMarker{code, length - 2})) {
            return false;
        }
        // Whatever the visitor did not read is skipped; the search for 0xFF then resumes in the
        // next scan's data.
        if (!Skip(FSegmentEnd - Position())) {
            return false;
        }
    }
}

TResolution JfifResolution(const std::uint8_t* data, std::size_t size) {
    // The five bytes compared include the zero after "JFIF"; fewer than 12 bytes cannot hold both
    // densities.
    if (data == nullptr || size < kJfifDensityEnd || std::memcmp(data, "JFIF", 5) != 0) {
        return {};
    }
    const int unit = data[7];
    // Each density is a big-endian 16-bit value.
    const int x = (data[8] << 8) | data[9];
    const int y = (data[10] << 8) | data[11];
    if (unit == 1) {
        return ResolutionFromDensity(TDensityUnit::Inch, x, y);
    }
    if (unit == 2) {
        return ResolutionFromDensity(TDensityUnit::Centimetre, x, y);
    }
    // Unit 0 gives only the aspect ratio; it and any other unit leave the resolution unknown.
    return {};
}

} // namespace mosaro
