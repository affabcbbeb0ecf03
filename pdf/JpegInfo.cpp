#include "pdf/JpegInfo.h"

#include <array>
#include <cstring>

namespace mosaro {

namespace {

constexpr int kEndOfData = -1;

// Byte-wise reading with an end-of-data value instead of an error, so a truncated file
// simply ends the marker walk.
class TJpegByteReader {
public:
    explicit TJpegByteReader(TStream& stream) : Stream(stream), Size(stream.Size()) {}

    std::int64_t StreamSize() const { return Size; }
    std::int64_t Position() const { return Stream.Position(); }

    int ReadByte() {
        std::uint8_t byte = 0;
        return Stream.Read(&byte, 1) == 1 ? byte : kEndOfData;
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
        const std::int64_t target = Stream.Position() + count;
        if (target >= Size) {
            return false;
        }
        Stream.Seek(target);
        return true;
    }

private:
    TStream& Stream;
    std::int64_t Size;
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
constexpr int kAdobeApp14 = 0xEE;
// "Adobe", version, two flag words and the transform byte.
constexpr int kAdobeApp14DataLength = 12;

} // namespace

bool ReadJpegInfo(TStream& stream, TJpegInfo& info) {
    info = TJpegInfo{};
    stream.Seek(0);
    TJpegByteReader reader(stream);
    const std::int64_t size = reader.StreamSize();
    if (size <= 8) {
        return false;
    }
    if (reader.ReadByte() != kMarkerPrefix || reader.ReadByte() != kStartOfImage) {
        return false;
    }

    // Once a four-component frame header has been read the walk goes on to the start of
    // the scan, because the Adobe marker that tells how to read the colours may follow it.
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
            // PDF readers decode 8-bit samples only; a 12-bit file would make a broken page.
            if (precision != 8 || info.Height <= 0 || info.Width <= 0 || components <= 0) {
                return false;
            }
            info.ComponentBits = components * 8;
            if (components != 4 || info.AdobeMarker) {
                return true;
            }
            frameFound = true;
            // Past the component table to the next marker.
            if (length < 8 || !reader.Skip(length - 8)) {
                break;
            }
            byte = reader.ReadByte();
            continue;
        }
        if (IsStandalone(marker)) {
            byte = reader.ReadByte();
            continue;
        }
        if (frameFound && marker == kStartOfScan) {
            break;
        }
        const int length = reader.ReadWord();
        if (length < 2) {
            break;
        }
        std::int64_t remaining = length - 2;
        if (marker == kAdobeApp14 && remaining >= kAdobeApp14DataLength) {
            std::array<char, 5> tag{};
            for (char& c : tag) {
                c = static_cast<char>(reader.ReadByte());
            }
            if (std::memcmp(tag.data(), "Adobe", tag.size()) == 0) {
                info.AdobeMarker = true;
            }
            remaining -= static_cast<std::int64_t>(tag.size());
            if (frameFound && info.AdobeMarker) {
                return true;
            }
        }
        if (!reader.Skip(remaining)) {
            break;
        }
        byte = reader.ReadByte();
    }
    return frameFound;
}

} // namespace mosaro
