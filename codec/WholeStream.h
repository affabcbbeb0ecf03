#pragma once

#include "base/Stream.h"

#include <cstdint>
#include <vector>

namespace mosaro {

// The most bytes of one picture file held whole in memory, for the decoders whose libraries
// take their input in one piece.
constexpr std::int64_t MaxWholePictureBytes = std::int64_t{256} << 20;

// Reads the stream from its position to its end into bytes; false, with the reason reported
// (RefusePicture), when it is larger than the bound. Only what the stream really holds is read and stored, whatever size it claims.
bool ReadWholeStream(TStream& source, std::vector<std::uint8_t>& bytes);

} // namespace mosaro
