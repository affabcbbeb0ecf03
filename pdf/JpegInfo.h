#pragma once

#include "base/Stream.h"
#include "codec/Resolution.h"

#include <cstdint>

namespace mosaro {

// What the frame header of a JPEG file says about the image, as far as embedding it
// unchanged into a PDF needs it.
struct TJpegInfo {
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    // Component count times 8: 8 for greyscale, 24 for YCbCr/RGB, 32 for CMYK/YCCK.
    std::int32_t ComponentBits = 0;
    // The file carries Adobe's APP14 marker. Files with it store CMYK values inverted.
    bool AdobeMarker = false;
    // The JFIF density, else the Exif resolution, of the segments before the scan.
    TResolution Resolution;
};

// Checks that the JPEG file in stream, read from its start, is one a PDF reader can show
// from a DCTDecode stream, as cheaply as its structure allows (no decoding): SOI; a baseline,
// extended or progressive Huffman frame header (SOF0 to SOF2) with 8-bit samples, one, three
// or four components and a size within the pixel bound; tables a decoder would accept
// (TJpegTableCheck: every Huffman table a scan uses a sound prefix code, every table the
// frame or a scan refers to defined, sound components and sampling factors); a scan holding
// data; and the end of the image. Returns false, with info incomplete, for anything else: another coding process
// (lossless, arithmetic, hierarchical), a file cut short or without its end marker, a stream
// of 8 bytes or fewer. Reads the size and component count of the first frame header,
// whether Adobe's APP14 marker comes before the scan, and the resolution the file states. The
// stream's position is left where the reading stopped.
bool ReadJpegInfo(TStream& stream, TJpegInfo& info);

} // namespace mosaro
