#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"

namespace mosaro {

// Decodes a WebP file, lossy or lossless, with its alpha; of an animation, the first frame as
// shown on the animation's canvas. Returns false, with the image cleared, for anything
// unreadable; a picture beyond the pixel bound, or lossy data too short to code its size, is
// refused before its pixels are allocated. The stream is read whole from its position (up to
// MaxWholePictureBytes).
bool DecodeWebp(TStream& source, TDecodedImage& image);

} // namespace mosaro
