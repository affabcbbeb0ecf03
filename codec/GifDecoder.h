#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"

namespace mosaro {

// Decodes the first frame of a GIF file onto its logical screen: pixels the frame leaves
// uncovered and pixels of its transparent colour are fully transparent. Returns false, with
// the image cleared, for anything unreadable (including data cut short); a screen beyond the
// pixel bound, or a frame larger than the rest of the file could code, is refused before
// anything is allocated for it. Reads the stream from its position as it goes.
bool DecodeGif(TStream& source, TDecodedImage& image);

} // namespace mosaro
