#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"

namespace mosaro {

// Decodes the primary image of a HEIF file (HEIC and the other codings the installed libheif
// reads; a file that names a thumbnail as its primary item gives the picture the thumbnail
// belongs to) with the transformations the file records (crop, rotation, mirror) applied, and with
// its alpha. Samples deeper than 8 bits are reduced to 8. Returns false, with the image
// cleared, for anything unreadable; a picture beyond the pixel bound, as stored or as shown,
// is refused before it is decoded. The stream is read whole from its position (up to
// MaxWholePictureBytes).
bool DecodeHeif(TStream& source, TDecodedImage& image);

} // namespace mosaro
