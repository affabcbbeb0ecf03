#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaro {

// Decodes a JPEG file: baseline, progressive and arithmetic-coded, greyscale, colour, CMYK
// and YCCK (Adobe's inverted CMYK included), with restart markers. Truncated or corrupt data
// makes it return false with the image cleared. Reads the stream from its position as it goes.
bool DecodeJpeg(TStream& stream, TDecodedImage& image);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, TDecodedImage& image);
// The same decoding at the smallest of libjpeg's reduced scales (1/8 to 8/8) whose longer side
// still has at least minLongSide pixels, or the full size when none is that large: a small
// picture of a large photo for a fraction of the work. A file is judged exactly as DecodeJpeg
// judges it (the same header, pixel bound and data checks), whatever the scale.
bool DecodeJpegReduced(TStream& stream, int minLongSide, TDecodedImage& image);

// Encodes the pixels as a baseline JPEG file at quality (1 to 100; values outside are
// clamped), alpha composited over white; a picture that is then grey all over is coded as
// greyscale (one component). Returns false, with output empty, on failure.
bool EncodeJpeg(const TDecodedImage& image, int quality, std::vector<std::uint8_t>& output);

} // namespace mosaro
