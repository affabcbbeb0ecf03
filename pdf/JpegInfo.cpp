#include "pdf/JpegInfo.h"

#include "codec/DecodedImage.h"
#include "codec/ExifReader.h"
#include "codec/JpegSegments.h"
#include "codec/JpegTables.h"
#include "codec/PictureRefusal.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace mosaro {

namespace {

// Baseline, extended and progressive Huffman coding: what DCTDecode readers take. Lossless
// (SOF3) and the other processes are walked over like any segment.
bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xC2;
}

constexpr int kHuffmanTables = 0xC4;
constexpr int kQuantisationTables = 0xDB;
constexpr int kProgressiveFrame = 0xC2;
// Precision, height, width and component count.
constexpr std::size_t kFrameFieldsLength = 6;
// "Adobe", version, two flag words and the transform byte.
constexpr std::int64_t kAdobeApp14DataLength = 12;

// The whole data of the current segment; false when the file ends within it.
bool ReadSegment(TJpegSegmentReader& reader, const TJpegMarker& marker,
                 std::vector<std::uint8_t>& data) {
    data.resize(static_cast<std::size_t>(marker.DataLength));
    return reader.ReadData(data.data(), data.size()) == data.size();
}

// Frame headers of the coding processes a DCTDecode reader cannot show: lossless,
// hierarchical and arithmetic-coded ones.
bool IsOtherFrameHeader(int marker) {
    return marker >= 0xC3 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 &&
           marker != 0xCC;
}

// Hands a table or scan header segment to the check; other segments pass.
bool CheckTablesOf(TJpegSegmentReader& reader, const TJpegMarker& marker, TJpegTableCheck& check,
                   std::vector<std::uint8_t>& data) {
    const int code = marker.Code;
    if (code != kHuffmanTables && code != kQuantisationTables && code != jpeg_marker::StartOfScan) {
        return true;
    }
    if (!ReadSegment(reader, marker, data)) {
        RefuseDamaged("data ends within a table or scan header");
        return false;
    }
    if (code == kHuffmanTables) {
        if (!check.HuffmanTables(data.data(), data.size())) {
            RefuseDamaged("bad Huffman table");
            return false;
        }
        return true;
    }
    if (code == kQuantisationTables) {
        if (!check.QuantisationTables(data.data(), data.size())) {
            RefuseDamaged("bad quantisation table");
            return false;
        }
        return true;
    }
    if (!check.Scan(data.data(), data.size())) {
        RefuseDamaged("bad scan header, or a table it needs is missing");
        return false;
    }
    return true;
}

} // namespace

bool ReadJpegInfo(TStream& stream, TJpegInfo& info) {
    info = TJpegInfo{};
    TJpegSegmentReader reader(stream);
    // No JPEG at all has no reason more precise than being no readable image.
    if (reader.Size() <= 8 || !reader.ReadStart()) {
        return false;
    }

    // The walk goes on past the frame header to the start of the scan: the Adobe marker that
    // tells how to read the colours of a four-component file may follow the frame header.
    bool frameFound = false;
    TResolution jfif;
    TResolution exif;
    bool exifSeen = false;
    bool otherProcess = false;
    std::vector<std::uint8_t> data;
    // Tables are checked as a decoder checks them before a scan: a damaged Huffman table
    // would otherwise pass into the PDF and show as a blank page.
    TJpegTableCheck tables;
    const auto checkTables = [&](const TJpegMarker& segment) {
        return CheckTablesOf(reader, segment, tables, data);
    };
    TJpegMarker marker;
    while (reader.NextMarker(marker)) {
        const int code = marker.Code;
        if (code == jpeg_marker::StartOfScan) {
            if (!frameFound) {
                if (otherProcess) {
                    RefusePicture("lossless, hierarchical and arithmetic-coded JPEG files "
                                  "cannot be embedded unchanged");
                } else {
                    RefuseDamaged("a scan before the frame header");
                }
                return false;
            }
            if (!checkTables(marker)) {
                return false;
            }
            if (!reader.WalkScansToEnd(checkTables)) {
                RefuseDamaged("data ends before the end of the picture");
                return false;
            }
            info.Resolution = JpegResolution(jfif, exif);
            return true;
        }
        if (code == jpeg_marker::StartOfImage || code == jpeg_marker::EndOfImage) {
            RefuseDamaged("the picture ends before its first scan");
            return false;
        }
        otherProcess = otherProcess || (!frameFound && IsOtherFrameHeader(code));
        if (!frameFound && IsFrameHeader(code)) {
            if (!ReadSegment(reader, marker, data) || data.size() < kFrameFieldsLength ||
                !tables.Frame(data.data(), data.size(), code == kProgressiveFrame)) {
                RefuseDamaged("bad frame header");
                return false;
            }
            const std::uint8_t* fields = data.data();
            const int precision = fields[0];
            info.Height = (fields[1] << 8) | fields[2];
            info.Width = (fields[3] << 8) | fields[4];
            const int components = fields[5];
            // PDF readers decode 8-bit samples of one, three or four components only; others
            // would make a blank or broken page. The pixel bound is the decoders' own.
            if (precision != 8) {
                RefusePicture(std::to_string(precision) + "-bit JPEG samples are not supported");
                return false;
            }
            if (!PictureSizeAllowed(info.Width, info.Height)) {
                return false;
            }
            if (components != 1 && components != 3 && components != 4) {
                RefusePicture("JPEG files of " + std::to_string(components) +
                              " components are not supported");
                return false;
            }
            info.ComponentBits = components * 8;
            frameFound = true;
            continue;
        }
        if (!checkTables(marker)) {
            return false;
        }
        // The marker counts before the frame header, and after it for four components only.
        const bool adobeCounts = !frameFound || info.ComponentBits == 32;
        if (code == jpeg_marker::App14 && marker.DataLength >= kAdobeApp14DataLength &&
            adobeCounts) {
            std::array<char, 5> tag{};
            if (reader.ReadData(tag.data(), tag.size()) == tag.size() &&
                std::memcmp(tag.data(), "Adobe", tag.size()) == 0) {
                info.AdobeMarker = true;
            }
        } else if (code == jpeg_marker::App0 && !jfif.Known()) {
            if (ReadSegment(reader, marker, data)) {
                jfif = JfifResolution(data.data(), data.size());
            }
        } else if (code == jpeg_marker::App1 && !exifSeen) {
            if (ReadSegment(reader, marker, data)) {
                if (const auto exifInfo = ParseExifSegment(data.data(), data.size())) {
                    exifSeen = true;
                    exif = exifInfo->Resolution;
                }
            }
        }
    }
    RefuseDamaged("data ends before the first scan");
    return false;
}

} // namespace mosaro
