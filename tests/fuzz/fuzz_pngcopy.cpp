// Runs the check that lets a PNG's data be copied on arbitrary bytes, read through a stream
// that hands out a few bytes at a time. Whatever the check lets through must be a picture the
// decoder reads too, of the same size, and what it hands over must fit what the file held.
#include "FuzzListedFile.h"
#include "FuzzStreams.h"
#include "codec/DecodedImage.h"
#include "codec/PngCopy.h"
#include "codec/PngDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    mosaro::fuzz::PrepareAsListedFile(data, size);
    if (size < 2) {
        return 0;
    }
    // The first byte chooses how many bytes each read hands out.
    const std::size_t piece = 1 + data[0] % 13;
    ++data;
    --size;
    mosaro::fuzz::TInputStream stream(data, size, piece);
    mosaro::fuzz::TCountingStream idat;
    mosaro::TPngCopyInfo info;
    if (mosaro::CheckPngCopy(stream, idat, info) != mosaro::TPngCopyCheck::Copyable) {
        return 0;
    }
    const bool palette = !info.Palette.empty();
    if (idat.Count > size || info.Palette.size() % 3 != 0 || info.Palette.size() > 768 ||
        (palette && info.Colours != 1) || (info.Colours != 1 && info.Colours != 3)) {
        __builtin_trap();
    }
    mosaro::TDecodedImage decoded;
    if (!mosaro::DecodePng(data, size, decoded) || decoded.Width != info.Width ||
        decoded.Height != info.Height || decoded.HasAlpha) {
        __builtin_trap();
    }
    return 0;
}
