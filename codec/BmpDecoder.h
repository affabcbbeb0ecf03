#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mosaro {

// Decodes a Windows bitmap file (starting with "BM"): core, info, V4 and V5 headers; 1, 4, 8,
// 16, 24 and 32 bits per pixel; uncompressed, RLE4, RLE8 and bit-field pixels; bottom-up and
// top-down rows. Returns false, with the image cleared, for anything unreadable. The header is
// checked first; the pixels are then read from the stream in order, never the whole file.
bool DecodeBmp(TStream& stream, TDecodedImage& image);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, TDecodedImage& image);
// The rows of a bitmap as DecodeBmp decodes them. Uncompressed and bit-field pixels without
// alpha are read from the stream (which must outlive the source) as they are asked for, a
// block of rows at a time in either direction; run-length pixels are decoded at once and held
// as colour indices (a byte and a bit per pixel). Null for pixels with alpha (whose meaning
// depends on the whole picture) and for anything DecodeBmp refuses.
std::unique_ptr<TRowSource> OpenBmpRows(TStream& stream);

} // namespace mosaro
