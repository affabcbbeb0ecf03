#pragma once

#include "base/Stream.h"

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
};

// Walks the markers of the JPEG file in stream from its start up to the first baseline,
// extended or progressive Huffman frame header (SOF0 to SOF2) and reads its size and
// component count. Returns false, with info incomplete, when the stream does not start with
// SOI, holds 8 bytes or fewer, ends before such a frame header, or its image is one that PDF
// readers cannot decode from a DCTDecode stream: another coding process (lossless,
// arithmetic, hierarchical), samples of other than 8 bits, or a zero size or component
// count. The stream's position is left where the reading stopped.
bool ReadJpegInfo(TStream& stream, TJpegInfo& info);

} // namespace mosaro
