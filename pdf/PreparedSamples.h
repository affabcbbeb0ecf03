#pragma once

#include "codec/DecodedImage.h"

namespace mosaro {

class THeapMemoryStream;
class TRowSource;
class TStream;
struct TPreparedImage;

// Makes the samples of a decoded picture, drawn over white, in their smallest lossless form
// (codec/NativeSamples.h): grey, palette or RGB of the fewest bits. With deflate on and 100
// bytes or more of samples they are deflated, 8-bit grey and RGB samples after PNG's row
// filters where that makes them smaller (SampleDeflater.h, read back through /Predictor 15), and a
// black-and-white picture takes CCITT Group 4 instead when that is smaller; otherwise they are
// stored plain. Fills in the prepared image's form (everything but its size, resolution and
// content) and writes the content to bytes.
void PrepareDecodedSamples(const TDecodedImage& image, bool deflate, THeapMemoryStream& bytes,
                           TPreparedImage& prepared);
// The same for a picture taken row by row (TSampleRows): a grey or palette picture is held at
// one byte per pixel until its last row, any other is compressed as its rows come. With spill,
// deflated samples move there a few MiB at a time as they are made, and bytes holds only the
// rest, which follows them: memory never holds them all. False, with bytes, spill and prepared
// in no defined state, when the source fails to give a row.
bool PrepareSampleRows(TRowSource& rows, bool deflate, THeapMemoryStream& bytes,
                       TPreparedImage& prepared, TStream* spill = nullptr);

} // namespace mosaro
