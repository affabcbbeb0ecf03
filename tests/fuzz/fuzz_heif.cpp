// Feeds arbitrary bytes to the HEIF decoder, and through the job's reading of a listed file at
// every quality.
#include "FuzzListedFile.h"
#include "base/FileSource.h"
#include "codec/HeifDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    mosaro::fuzz::PrepareAsListedFile(data, size);
    mosaro::TMemoryReader source(data, size);
    mosaro::TDecodedImage image;
    if (mosaro::DecodeHeif(source, image)) {
        // Every decoded picture is complete: touch its last byte.
        volatile std::uint8_t last = image.Bgra.back();
        (void)last;
    }
    return 0;
}
