#include "pdf/JpegInfo.h"

#include "codec/DecodedImage.h"

#include <array>
#include <cstring>

namespace mosaro {

namespace {

constexpr int kEndOfData = -1;

// Reading through a buffer, with an end-of-data value instead of an error, so a truncated
// file simply ends the walk. The buffer lets the walk over the coded data find markers with
// memchr instead of one stream call per byte.
class TJpegByteReader {
public:
    explicit TJpegByteReader(TStream& stream) : Stream(stream), Size(stream.Size()) {}
    TJpegByteReader(const TJpegByteReader&) = delete;
    TJpegByteReader& operator=(const TJpegByteReader&) = delete;
    // The stream is left where the reading stopped.
    ~TJpegByteReader() { Stream.Seek(Position()); }

    std::int64_t StreamSize() const { return Size; }
    std::int64_t Position() const { return Start + static_cast<std::int64_t>(Index); }

    int ReadByte() {
        if (Index == Length && !Refill()) {
            return kEndOfData;
        }
        return Buffer[Index++];
    }

    int ReadWord() {
        const int high = ReadByte();
        const int low = ReadByte();
        if (high == kEndOfData || low == kEndOfData) {
            return kEndOfData;
        }
        return (high << 8) | low;
    }

    // Moves count bytes ahead; false when that would leave no byte to read after them.
    bool Skip(std::int64_t count) {
        const std::int64_t target = Position() + count;
        if (count < 0 || target >= Size) {
            return false;
        }
        if (target <= Start + static_cast<std::int64_t>(Length)) {
            Index = static_cast<std::size_t>(target - Start);
        } else {
            Start = target;
            Index = 0;
            Length = 0;
        }
        return true;
    }

    // Moves just past the next 0xFF byte; false when the data ends first.
    bool SkipPastMarkerPrefix() {
        for (;;) {
            const void* found = std::memchr(Buffer.data() + Index, 0xFF, Length - Index);
            if (found != nullptr) {
                Index = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) -
                                                 Buffer.data()) +
                        1;
                return true;
            }
            Index = Length;
            if (!Refill()) {
                return false;
            }
        }
    }

private:
    bool Refill() {
        Start += static_cast<std::int64_t>(Length);
        Index = 0;
        Length = 0;
        if (Start >= Size) {
            return false;
        }
        Stream.Seek(Start);
        Length = Stream.Read(Buffer.data(), Buffer.size());
        return Length > 0;
    }

    TStream& Stream;
    std::int64_t Size;
    std::array<std::uint8_t, 65536> Buffer{};
    std::int64_t Start = 0;
    std::size_t Index = 0;
    std::size_t Length = 0;
};

// Baseline, extended and progressive Huffman coding: what DCTDecode readers take. Lossless
// (SOF3) and the other processes are walked over like any segment.
bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xC2;
}

// Markers without a length field: TEM, the restart markers, SOI and EOI.
bool IsStandalone(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

constexpr int kMarkerPrefix = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;
constexpr int kAdobeApp14 = 0xEE;
// "Adobe", version, two flag words and the transform byte.
constexpr int kAdobeApp14DataLength = 12;

// The entropy-coded data from just after a scan header: stuffed zeros and restart markers
// belong to it; table segments and further scans of a progressive file may follow; the end
// of the image must come. True when it does and the first scan holds data.
bool WalkScansToEnd(TJpegByteReader& reader) {
    const std::int64_t firstScan = reader.Position();
    bool scanData = false;
    for (;;) {
        if (!reader.SkipPastMarkerPrefix()) {
            return false;
        }
        if (reader.Position() - 1 > firstScan) {
            scanData = true;
        }
        int marker = reader.ReadByte();
        while (marker == kMarkerPrefix) {
            marker = reader.ReadByte();
        }
        if (marker == kEndOfData || marker == kStartOfImage) {
            return false;
        }
        if (marker == kEndOfImage) {
            return scanData;
        }
        if (marker == 0x00 || IsStandalone(marker)) {
            continue;
        }
        const int length = reader.ReadWord();
        if (length < 2 || !reader.Skip(length - 2)) {
            return false;
        }
    }
}

} // namespace

bool ReadJpegInfo(TStream& stream, TJpegInfo& info) {
    info = TJpegInfo{};
    TJpegByteReader reader(stream);
    const std::int64_t size = reader.StreamSize();
    if (size <= 8) {
        return false;
    }
    if (reader.ReadByte() != kMarkerPrefix || reader.ReadByte() != kStartOfImage) {
        return false;
    }

    // The walk goes on past the frame header to the start of the scan: the Adobe marker that
    // tells how to read the colours of a four-component file may follow the frame header.
    bool frameFound = false;
    int byte = reader.ReadByte();
    while (reader.Position() < size - 8 && byte == kMarkerPrefix) {
        const int marker = reader.ReadByte();
        if (marker == kMarkerPrefix) {
            // A fill byte: the byte after it is read as the marker.
            continue;
        }
        if (!frameFound && IsFrameHeader(marker)) {
            const int length = reader.ReadWord();
            const int precision = reader.ReadByte();
            info.Height = reader.ReadWord();
            info.Width = reader.ReadWord();
            const int components = reader.ReadByte();
            // PDF readers decode 8-bit samples of one, three or four components only; others
            // would make a blank or broken page. The pixel bound is the decoders' own.
            if (precision != 8 || !PictureSizeAllowed(info.Width, info.Height) ||
                (components != 1 && components != 3 && components != 4)) {
                return false;
            }
            info.ComponentBits = components * 8;
            frameFound = true;
            // Past the component table to the next marker.
            if (length < 8 || !reader.Skip(length - 8)) {
                return false;
            }
            byte = reader.ReadByte();
            continue;
        }
        if (IsStandalone(marker)) {
            byte = reader.ReadByte();
            continue;
        }
        const int length = reader.ReadWord();
        if (length < 2) {
            return false;
        }
        if (marker == kStartOfScan) {
            return frameFound && reader.Skip(length - 2) && WalkScansToEnd(reader);
        }
        std::int64_t remaining = length - 2;
        // The marker counts before the frame header, and after it for four components only.
        const bool adobeCounts = !frameFound || info.ComponentBits == 32;
        if (marker == kAdobeApp14 && remaining >= kAdobeApp14DataLength && adobeCounts) {
            std::array<char, 5> tag{};
            for (char& c : tag) {
                c = static_cast<char>(reader.ReadByte());
            }
            if (std::memcmp(tag.data(), "Adobe", tag.size()) == 0) {
                info.AdobeMarker = true;
            }
            remaining -= static_cast<std::int64_t>(tag.size());
        }
        if (!reader.Skip(remaining)) {
            return false;
        }
        byte = reader.ReadByte();
    }
    return false;
}

} // namespace mosaro
