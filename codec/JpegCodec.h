#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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
// The rows of a JPEG file as DecodeJpeg decodes them, one scanline at a time, read from the
// stream (which must outlive the source) as they are asked for. Null when DecodeJpeg would
// refuse the file before decoding a row.
std::unique_ptr<TRowSource> OpenJpegRows(TStream& stream);

// Encodes the pixels as a baseline JPEG file at quality (1 to 100; values outside are
// clamped), alpha composited over white; a picture that is then grey all over is coded as
// greyscale (one component). Returns false, with output empty, on failure.
bool EncodeJpeg(const TDecodedImage& image, int quality, std::vector<std::uint8_t>& output);
// The same for a picture given row by row, with the same bytes: while the rows seen so far
// are all grey only their grey values are held (one byte per pixel); from the first row that
// is not, every row is compressed as it comes. False, with output empty, also when the source
// fails to give a row.
bool EncodeJpeg(TRowSource& rows, int quality, std::vector<std::uint8_t>& output);

} // namespace mosaro
