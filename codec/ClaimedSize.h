#pragma once

#include "base/Stream.h"

#include <cstdint>

namespace mosaro {

// The size in pixels a picture file's header claims, read from the stream's position without
// decoding anything (the stream is left where it was): a JPEG's frame, a PNG's or BMP's
// header, a GIF's screen, a WebP's canvas, a TIFF's largest page, the largest picture a HEIF
// file describes. 0 by 0 when the header cannot be found or is no such file. The claim is not
// checked against the pixel bound: it serves to reserve memory before decoding, and the
// decoder still judges the file.
struct TClaimedSize {
    std::int64_t Width = 0;
    std::int64_t Height = 0;

    std::uint64_t Pixels() const {
        return Width > 0 && Height > 0
                   ? static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height)
                   : 0;
    }
};
TClaimedSize ReadClaimedSize(TStream& source);

} // namespace mosaro
