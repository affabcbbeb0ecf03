#pragma once

#include "codec/DecodedImage.h"

namespace mosaro {

class THeapMemoryStream;
struct TPreparedImage;

// Makes the samples of a decoded picture, drawn over white, in their smallest lossless form
// (codec/NativeSamples.h): grey, palette or RGB of the fewest bits. With deflate on and 100
// bytes or more of samples they are deflated, and a black-and-white picture takes CCITT
// Group 4 instead when that is smaller; otherwise they are stored plain. Fills in the
// prepared image's form (everything but its size, resolution and content) and writes the
// content to bytes.
void PrepareDecodedSamples(const TDecodedImage& image, bool deflate, THeapMemoryStream& bytes,
                           TPreparedImage& prepared);

} // namespace mosaro
