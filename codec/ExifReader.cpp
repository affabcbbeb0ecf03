#include "codec/ExifReader.h"

#include "base/FileSource.h"
#include "codec/JpegSegments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace mosaro {

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ExifIfdTag = 0x8769;
constexpr std::uint16_t DateTimeOriginalTag = 0x9003;
constexpr std::uint16_t XResolutionTag = 0x011A;
constexpr std::uint16_t YResolutionTag = 0x011B;
constexpr std::uint16_t ResolutionUnitTag = 0x0128;

constexpr std::uint16_t AsciiType = 2;
constexpr std::uint16_t ShortType = 3;
constexpr std::uint16_t LongType = 4;
constexpr std::uint16_t RationalType = 5;
constexpr std::uint16_t IfdType = 13;

// "YYYY:MM:DD HH:MM:SS"
constexpr std::size_t DateTimeLength = 19;

// A JPEG has a few dozen segments before its scan; a walk that finds thousands is reading
// something hostile and gives up.
constexpr int MaxJpegSegments = 4096;

// A PNG has a handful of chunks before its image data; thousands mean something hostile.
constexpr int MaxPngChunks = 4096;

// No chunk before the image data larger than this is read (the Exif block included).
constexpr std::uint32_t MaxPngChunkBytes = 8U * 1024U * 1024U;

// "Exif", a zero byte and a pad byte precede the TIFF block of a JPEG's APP1 segment.
constexpr std::size_t ExifHeaderSize = 6;
constexpr std::array<std::uint8_t, 5> ExifName{'E', 'x', 'i', 'f', 0};

// Bounds-checked reads in the byte order of a TIFF block.
class TTiffView {
public:
    TTiffView(const std::uint8_t* data, std::size_t size, bool littleEndian)
        : Data(data), Size(size), LittleEndian(littleEndian) {}

    bool Contains(std::size_t offset, std::size_t count) const {
        return offset <= Size && count <= Size - offset;
    }
    bool U16(std::size_t offset, std::uint16_t& value) const {
        if (!Contains(offset, 2)) {
            return false;
        }
        const std::uint8_t* p = Data + offset;
        value = LittleEndian ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                             : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
        return true;
    }
    bool U32(std::size_t offset, std::uint32_t& value) const {
        if (!Contains(offset, 4)) {
            return false;
        }
        const std::uint8_t* p = Data + offset;
        value = LittleEndian ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24))
                             : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
        return true;
    }
    const std::uint8_t* At(std::size_t offset) const { return Data + offset; }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    bool LittleEndian;
};

struct TIfdEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::size_t ValueField = 0; // offset of the entry's 4-byte value or offset field
};

// Calls visit for each complete entry of the directory at offset; a directory cut short ends
// where its data ends.
template <typename TVisit>
void ForEachEntry(const TTiffView& tiff, std::size_t offset, TVisit visit) {
    std::uint16_t count = 0;
    if (!tiff.U16(offset, count)) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 2 + i * 12;
        TIfdEntry entry;
        if (!tiff.U16(at, entry.Tag) || !tiff.U16(at + 2, entry.Type) ||
            !tiff.U32(at + 4, entry.Count) || !tiff.Contains(at + 8, 4)) {
            return;
        }
        entry.ValueField = at + 8;
        visit(entry);
    }
}

// ResolutionUnit's values; 1 means the picture states no unit.
constexpr std::uint16_t InchUnit = 2;
constexpr std::uint16_t CentimetreUnit = 3;

// A RATIONAL entry's first value; 0 when it is of another type, outside the block, or has
// a zero denominator.
double Rational(const TTiffView& tiff, const TIfdEntry& entry) {
    std::uint32_t offset = 0;
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    if (entry.Type != RationalType || entry.Count < 1 || !tiff.U32(entry.ValueField, offset) ||
        !tiff.U32(offset, numerator) || !tiff.U32(std::size_t{offset} + 4, denominator) ||
        denominator == 0) {
        return 0;
    }
    return static_cast<double>(numerator) / denominator;
}

bool TwoDigits(const std::uint8_t* p, int& value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') {
        return false;
    }
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// "YYYY:MM:DD HH:MM:SS" with a real calendar date; cameras without a clock write zeros or
// blanks, which mean no date.
std::optional<TExifDateTime> ParseDateTime(const std::uint8_t* p) {
    TExifDateTime value;
    int century = 0;
    int year = 0;
    if (!TwoDigits(p, century) || !TwoDigits(p + 2, year) || p[4] != ':' ||
        !TwoDigits(p + 5, value.Month) || p[7] != ':' || !TwoDigits(p + 8, value.Day) ||
        p[10] != ' ' || !TwoDigits(p + 11, value.Hour) || p[13] != ':' ||
        !TwoDigits(p + 14, value.Minute) || p[16] != ':' || !TwoDigits(p + 17, value.Second)) {
        return std::nullopt;
    }
    value.Year = century * 100 + year;
    if (value.Year == 0 || value.Month < 1 || value.Month > 12 || value.Day < 1 || value.Day > 31 ||
        value.Hour > 23 || value.Minute > 59 || value.Second > 60) {
        return std::nullopt;
    }
    return value;
}

// Reads the first APP1 segment that holds Exif data, among the segments before the scan.
TExifInfo ReadJpegExif(TStream& stream) {
    TJpegSegmentReader reader(stream);
    if (!reader.ReadStart()) {
        return {};
    }
    TJpegMarker marker;
    for (int segments = 0; segments < MaxJpegSegments && reader.NextMarker(marker); ++segments) {
        const int code = marker.Code;
        if (code == jpeg_marker::StartOfScan || code == jpeg_marker::EndOfImage ||
            code == jpeg_marker::StartOfImage) {
            return {}; // no Exif data before the scan
        }
        if (code != jpeg_marker::App1 ||
            marker.DataLength < static_cast<std::int64_t>(ExifHeaderSize)) {
            continue;
        }
        // Read only when the whole segment is inside the file.
        std::vector<std::uint8_t> segment(static_cast<std::size_t>(marker.DataLength));
        if (reader.ReadData(segment.data(), segment.size()) != segment.size()) {
            return {};
        }
        if (const auto info = ParseExifSegment(segment.data(), segment.size())) {
            return *info;
        }
    }
    return {};
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Walks the chunks before the image data for an eXIf chunk. Each chunk must lie inside the
// file and be of a bounded size; the eXIf chunk's data is read only then, and counts only
// when its checksum holds.
TExifInfo ReadPngExif(TStream& stream) {
    const std::int64_t size = stream.Size();
    std::int64_t position = 8; // after the signature
    for (int chunks = 0; chunks < MaxPngChunks; ++chunks) {
        std::array<std::uint8_t, 8> header{};
        stream.Seek(position);
        if (ReadFully(stream, header.data(), header.size()) != header.size()) {
            return {};
        }
        const std::uint32_t length = BigEndian32(header.data());
        const bool first = chunks == 0;
        if ((first && std::memcmp(header.data() + 4, "IHDR", 4) != 0) ||
            std::memcmp(header.data() + 4, "IDAT", 4) == 0) {
            return {};
        }
        // Length, type, data and checksum.
        const std::int64_t end = position + 12 + std::int64_t{length};
        if (length > MaxPngChunkBytes || end > size) {
            return {};
        }
        if (std::memcmp(header.data() + 4, "eXIf", 4) == 0) {
            std::vector<std::uint8_t> chunk(4 + std::size_t{length} + 4);
            std::copy(header.begin() + 4, header.end(), chunk.begin());
            if (ReadFully(stream, chunk.data() + 4, chunk.size() - 4) != chunk.size() - 4) {
                return {};
            }
            const auto checked = static_cast<uInt>(4 + length);
            if (crc32(crc32(0L, Z_NULL, 0), chunk.data(), checked) !=
                BigEndian32(chunk.data() + checked)) {
                return {};
            }
            return ParseExifBlock(chunk.data() + 4, length);
        }
        position = end;
    }
    return {};
}

// Walks a WebP file's chunks for its EXIF chunk (a TIFF block, sometimes after the JPEG
// segment's "Exif" name). Each chunk must lie inside the file; the EXIF chunk is of a bounded
// size and read only then.
TExifInfo ReadWebpExif(TStream& stream) {
    const std::int64_t size = stream.Size();
    std::int64_t position = 12; // after "RIFF", the length and "WEBP"
    constexpr int MaxChunks = 64;
    for (int chunks = 0; chunks < MaxChunks && position + 8 <= size; ++chunks) {
        std::array<std::uint8_t, 8> header{};
        stream.Seek(position);
        if (ReadFully(stream, header.data(), header.size()) != header.size()) {
            return {};
        }
        const std::uint32_t length = std::uint32_t{header[4]} | (std::uint32_t{header[5]} << 8) |
                                     (std::uint32_t{header[6]} << 16) |
                                     (std::uint32_t{header[7]} << 24);
        const std::int64_t end = position + 8 + std::int64_t{length};
        if (end > size) {
            return {};
        }
        if (std::memcmp(header.data(), "EXIF", 4) == 0) {
            if (length > MaxPngChunkBytes) {
                return {};
            }
            std::vector<std::uint8_t> chunk(length);
            if (ReadFully(stream, chunk.data(), chunk.size()) != chunk.size()) {
                return {};
            }
            if (const auto info = ParseExifSegment(chunk.data(), chunk.size())) {
                return *info;
            }
            return ParseExifBlock(chunk.data(), chunk.size());
        }
        // Chunks are padded to an even length.
        position = end + (length & 1U);
    }
    return {};
}

TExifInfo ReadExif(TStream& stream) {
    std::array<std::uint8_t, 12> head{};
    stream.Seek(0);
    const std::size_t got = ReadFully(stream, head.data(), head.size());
    stream.Seek(0);
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        return ReadJpegExif(stream);
    }
    static constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P',  'N',  'G',
                                                              0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= PngSignature.size() &&
        std::equal(PngSignature.begin(), PngSignature.end(), head.begin())) {
        return ReadPngExif(stream);
    }
    if (got == head.size() && std::memcmp(head.data(), "RIFF", 4) == 0 &&
        std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        return ReadWebpExif(stream);
    }
    return {};
}

} // namespace

TExifInfo ParseExifBlock(const std::uint8_t* data, std::size_t size) {
    TExifInfo info;
    if (data == nullptr || size < 8) {
        return info;
    }
    bool littleEndian = false;
    if (data[0] == 'I' && data[1] == 'I') {
        littleEndian = true;
    } else if (!(data[0] == 'M' && data[1] == 'M')) {
        return info;
    }
    const TTiffView tiff(data, size, littleEndian);
    std::uint16_t magic = 0;
    std::uint32_t firstIfd = 0;
    if (!tiff.U16(2, magic) || magic != 42 || !tiff.U32(4, firstIfd)) {
        return info;
    }

    bool orientationSeen = false;
    std::optional<std::uint32_t> exifIfd;
    double xResolution = 0;
    double yResolution = 0;
    std::uint16_t resolutionUnit = InchUnit;
    ForEachEntry(tiff, firstIfd, [&](const TIfdEntry& entry) {
        if (entry.Tag == XResolutionTag) {
            xResolution = Rational(tiff, entry);
        } else if (entry.Tag == YResolutionTag) {
            yResolution = Rational(tiff, entry);
        } else if (entry.Tag == ResolutionUnitTag && entry.Type == ShortType && entry.Count >= 1) {
            tiff.U16(entry.ValueField, resolutionUnit);
        } else if (entry.Tag == OrientationTag && !orientationSeen) {
            orientationSeen = true;
            std::uint16_t value = 0;
            if (entry.Type == ShortType && entry.Count >= 1 && tiff.U16(entry.ValueField, value) &&
                value >= 1 && value <= 8) {
                info.Orientation = value;
            }
        } else if (entry.Tag == ExifIfdTag && !exifIfd &&
                   (entry.Type == LongType || entry.Type == IfdType) && entry.Count == 1) {
            std::uint32_t offset = 0;
            if (tiff.U32(entry.ValueField, offset)) {
                exifIfd = offset;
            }
        }
    });

    if (resolutionUnit == InchUnit || resolutionUnit == CentimetreUnit) {
        info.Resolution = ResolutionFromDensity(
            resolutionUnit == InchUnit ? TDensityUnit::Inch : TDensityUnit::Centimetre, xResolution,
            yResolution);
    }

    // The Exif directory is read once; a pointer back to the first directory reads nothing new.
    if (exifIfd && *exifIfd != firstIfd) {
        ForEachEntry(tiff, *exifIfd, [&](const TIfdEntry& entry) {
            if (entry.Tag != DateTimeOriginalTag || info.DateTaken || entry.Type != AsciiType ||
                entry.Count < DateTimeLength) {
                return;
            }
            std::uint32_t offset = 0;
            if (!tiff.U32(entry.ValueField, offset) || !tiff.Contains(offset, DateTimeLength)) {
                return;
            }
            info.DateTaken = ParseDateTime(tiff.At(offset));
        });
    }
    return info;
}

std::optional<TExifInfo> ParseExifSegment(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < ExifHeaderSize ||
        !std::equal(ExifName.begin(), ExifName.end(), data)) {
        return std::nullopt;
    }
    return ParseExifBlock(data + ExifHeaderSize, size - ExifHeaderSize);
}

TExifInfo ReadExifInfo(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) {
        return {};
    }
    TMemoryReader source(data, size);
    return ReadExif(source);
}

TExifInfo ReadExifInfo(TFileSource& file) {
    if (!file.IsOpen()) {
        return {};
    }
    const std::int64_t position = file.Position();
    const TExifInfo info = ReadExif(file);
    file.Seek(position);
    return info;
}

TExifInfo ReadExifInfoFromFile(const std::string& path) {
    TFileSource file;
    if (!file.Open(path)) {
        return {};
    }
    return ReadExifInfo(file);
}

} // namespace mosaro
