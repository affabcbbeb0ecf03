// Loads arbitrary bytes as a picture (JPEG, PNG or BMP by content), then draws, re-encodes and
// turns into samples of their smallest form (Group 4 included) what decoded, as the PDF
// images do.
#include "FuzzStreams.h"
#include "codec/Bitmap.h"
#include "codec/JpegImage.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "pdf/PreparedSamples.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    mosaro::TJpegImage picture;
    picture.LoadFromMemory(data, size);
    if (picture.Empty()) {
        return 0;
    }
    mosaro::TBitmap trueColour(37, 23, 24);
    picture.Draw(trueColour, {-3, -2, 40, 20});
    mosaro::TBitmap palette(9, 7, 8);
    picture.Draw(palette, {0, 0, 9, 7});
    mosaro::THeapMemoryStream samples;
    mosaro::TPreparedImage prepared;
    mosaro::PrepareDecodedSamples(picture.Pixels(), true, samples, prepared);
    if (static_cast<std::int64_t>(picture.Width()) * picture.Height() <= 64 * 64) {
        mosaro::fuzz::TCountingStream stream;
        picture.SetCompressionQuality(static_cast<int>(size % 101));
        picture.SaveToStream(stream);
        picture.SaveOriginalToStream(stream);
    }
    return 0;
}
