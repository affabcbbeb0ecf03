// Loads arbitrary bytes as a picture (JPEG, PNG or BMP by content), then draws, re-encodes and
// turns into samples of their smallest form (Group 4 included) what decoded, as the PDF
// images do. Where the format gives its rows one at a time, the same is done from the rows,
// which must give exactly what the whole picture gives, and fail exactly when it fails.
#include "FuzzListedFile.h"
#include "FuzzStreams.h"
#include "codec/Bitmap.h"
#include "codec/JpegCodec.h"
#include "codec/JpegImage.h"
#include "codec/RowSource.h"
#include "pdf/HeapMemoryStream.h"
#include "pdf/PdfImage.h"
#include "pdf/PreparedSamples.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The samples (and, for a small picture, the JPEG file) made from the rows match those made
// from the whole picture, which decoded when whole is not null.
void CompareRows(const std::uint8_t* data, std::size_t size, const mosaro::TGdiPlusPicture* whole,
                 const mosaro::THeapMemoryStream& wholeSamples,
                 const mosaro::TPreparedImage& wholePrepared, int quality) {
    mosaro::fuzz::TInputStream file(data, size);
    const std::unique_ptr<mosaro::TRowSource> rows = mosaro::OpenPictureRows(file);
    if (rows == nullptr) {
        return;
    }
    mosaro::THeapMemoryStream samples;
    mosaro::TPreparedImage prepared;
    const bool ok = mosaro::PrepareSampleRows(*rows, true, samples, prepared);
    if (ok != (whole != nullptr)) {
        __builtin_trap();
    }
    if (!ok) {
        return;
    }
    if (samples.Size() != wholeSamples.Size() ||
        std::memcmp(samples.Memory(), wholeSamples.Memory(),
                    static_cast<std::size_t>(samples.Size())) != 0 ||
        prepared.ColourSpace != wholePrepared.ColourSpace ||
        prepared.Palette != wholePrepared.Palette ||
        prepared.BitsPerComponent != wholePrepared.BitsPerComponent ||
        prepared.Encoding != wholePrepared.Encoding ||
        rows->Resolution().X != whole->Resolution().X) {
        __builtin_trap();
    }
    if (static_cast<std::int64_t>(whole->Width()) * whole->Height() <= 64 * 64) {
        mosaro::fuzz::TInputStream again(data, size);
        const std::unique_ptr<mosaro::TRowSource> rowsAgain = mosaro::OpenPictureRows(again);
        std::vector<std::uint8_t> fromRows;
        std::vector<std::uint8_t> fromWhole;
        if (rowsAgain == nullptr ||
            mosaro::EncodeJpeg(*rowsAgain, quality, fromRows) !=
                mosaro::EncodeJpeg(whole->Pixels(), quality, fromWhole) ||
            fromRows != fromWhole) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    mosaro::fuzz::PrepareAsListedFile(data, size);
    mosaro::TJpegImage picture;
    picture.LoadFromMemory(data, size);
    const int quality = static_cast<int>(size % 101);
    if (picture.Empty()) {
        CompareRows(data, size, nullptr, {}, {}, quality);
        return 0;
    }
    mosaro::TBitmap trueColour(37, 23, 24);
    picture.Draw(trueColour, {-3, -2, 40, 20});
    mosaro::TBitmap palette(9, 7, 8);
    picture.Draw(palette, {0, 0, 9, 7});
    mosaro::THeapMemoryStream samples;
    mosaro::TPreparedImage prepared;
    mosaro::PrepareDecodedSamples(picture.Pixels(), true, samples, prepared);
    CompareRows(data, size, &picture, samples, prepared, quality);
    if (static_cast<std::int64_t>(picture.Width()) * picture.Height() <= 64 * 64) {
        mosaro::fuzz::TCountingStream stream;
        picture.SetCompressionQuality(quality);
        picture.SaveToStream(stream);
        picture.SaveOriginalToStream(stream);
    }
    return 0;
}
