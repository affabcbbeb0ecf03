// Decodes arbitrary bytes twice, from memory and through a stream that hands out only a few
// bytes per read (as a slow source may), and checks that both give the same picture: the
// decoders' refilling of their buffers must not change what they read.
#include "FuzzStreams.h"
#include "codec/BmpDecoder.h"
#include "codec/JpegCodec.h"
#include "codec/PngDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

using TDecodeMemory = bool (*)(const std::uint8_t*, std::size_t, mosaro::TDecodedImage&);
using TDecodeStream = bool (*)(mosaro::TStream&, mosaro::TDecodedImage&);

void Compare(const std::uint8_t* data, std::size_t size, std::size_t piece,
             TDecodeMemory fromMemory, TDecodeStream fromStream) {
    mosaro::TDecodedImage whole;
    mosaro::TDecodedImage trickled;
    const bool wholeOk = fromMemory(data, size, whole);
    mosaro::fuzz::TInputStream stream(data, size, piece);
    const bool trickledOk = fromStream(stream, trickled);
    if (wholeOk != trickledOk ||
        (wholeOk && (whole.Width != trickled.Width || whole.Height != trickled.Height ||
                     whole.HasAlpha != trickled.HasAlpha || whole.Bgra != trickled.Bgra))) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    if (size < 2) {
        return 0;
    }
    // The first byte chooses how many bytes each read hands out.
    const std::size_t piece = 1 + data[0] % 13;
    ++data;
    --size;
    Compare(data, size, piece, mosaro::DecodeJpeg, mosaro::DecodeJpeg);
    Compare(data, size, piece, mosaro::DecodePng, mosaro::DecodePng);
    Compare(data, size, piece, mosaro::DecodeBmp, mosaro::DecodeBmp);
    return 0;
}
