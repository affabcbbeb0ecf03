#pragma once

#include "base/Stream.h"
#include "codec/Resolution.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace mosaro {

// Marker codes (the byte after 0xFF) that the readers of JPEG files look for.
namespace jpeg_marker {
inline constexpr int StartOfImage = 0xD8;
inline constexpr int EndOfImage = 0xD9;
inline constexpr int StartOfScan = 0xDA;
inline constexpr int App0 = 0xE0;
inline constexpr int App1 = 0xE1;
inline constexpr int App14 = 0xEE;
} // namespace jpeg_marker

// One marker of a JPEG file and the size of the segment it heads.
struct TJpegMarker {
    int Code = 0;
    // Bytes after the segment's length field; 0 for a marker without one.
    std::int64_t DataLength = 0;
};

// Markers without a length field: TEM, the restart markers, SOI and EOI.
bool IsStandaloneMarker(int code);

// Walks the markers of a JPEG file as the JPEG standard lays them out: any number of fill
// bytes (0xFF) before a marker, standalone markers without a length, every other marker
// followed by a length that counts itself and the segment's data. It reads through a buffer,
// so walking many small segments, or the coded data of a scan, costs few stream calls; a
// file cut short simply ends the walk. Serves the check of JPEG files embedded unchanged and
// the Exif reader alike.
class TJpegSegmentReader {
public:
    // Reads the stream from its start; the stream is left where the reading stopped.
    explicit TJpegSegmentReader(TStream& stream);
    TJpegSegmentReader(const TJpegSegmentReader&) = delete;
    TJpegSegmentReader& operator=(const TJpegSegmentReader&) = delete;
    ~TJpegSegmentReader();

    std::int64_t Size() const { return FSize; }
    std::int64_t Position() const { return FStart + static_cast<std::int64_t>(FIndex); }

    // Reads the start-of-image marker; false unless the data begins with it.
    bool ReadStart();
    // Passes over what is left of the current segment and reads the next marker with its
    // length. False when no marker stands there (a byte other than 0xFF, 0xFF 0x00, a length
    // below 2) or the data ends before a byte after the current segment.
    bool NextMarker(TJpegMarker& marker);
    // Reads up to count bytes of the current segment's data from where its reading stands;
    // returns how many, fewer where the segment or the data ends.
    std::size_t ReadData(void* target, std::size_t count);
    // Sees a segment that follows the first scan (a further scan's header, a table) and may
    // read its data with ReadData; false refuses the file.
    using TSegmentVisitor = std::function<bool(const TJpegMarker&)>;
    // From a start-of-scan marker read by NextMarker: its header, the entropy-coded data
    // (stuffed zeros and restart markers belong to it), and the table segments and further
    // scans of a progressive file, each shown to visit, up to the end of the image. True when
    // the end-of-image marker comes and the first scan holds data.
    bool WalkScansToEnd(const TSegmentVisitor& visit = {});

private:
    int ReadByte();
    int ReadWord();
    bool Skip(std::int64_t count);
    bool SkipPastMarkerPrefix();
    bool Refill();

    TStream& FStream;
    std::int64_t FSize;
    std::array<std::uint8_t, 65536> FBuffer{};
    std::int64_t FStart = 0;
    std::size_t FIndex = 0;
    std::size_t FLength = 0;
    std::int64_t FSegmentEnd = 0;
};

// The density of a JFIF APP0 segment's data ("JFIF", a zero byte, the version, the unit and
// the two densities); unknown for another APP0, a unit that only gives the aspect ratio, or a
// density of 0.
TResolution JfifResolution(const std::uint8_t* data, std::size_t size);

// A JPEG's resolution: the JFIF density when it gives one, else Exif's.
inline TResolution JpegResolution(const TResolution& jfif, const TResolution& exif) {
    return jfif.Known() ? jfif : exif;
}

} // namespace mosaro
