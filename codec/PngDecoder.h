#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mosaro {

// Decodes a PNG file of any colour type and bit depth, interlaced or not, with transparency
// from alpha channels or tRNS. 16-bit samples are reduced to 8 bits. Returns false, with the
// image cleared, for anything unreadable; a header beyond the pixel bound is refused before
// anything is allocated for the pixels. Reads the stream from its position as it goes.
bool DecodePng(TStream& source, TDecodedImage& image);
bool DecodePng(const std::uint8_t* data, std::size_t size, TDecodedImage& image);
// The rows of a PNG file that is not interlaced, as DecodePng decodes them, read from the
// stream (which must outlive the source) as they are asked for. Null when the file is
// interlaced, whose rows are only complete at its end, or when DecodePng would refuse it
// before decoding a row.
std::unique_ptr<TRowSource> OpenPngRows(TStream& source);

} // namespace mosaro
