// Feeds arbitrary bytes to the TIFF reader: every page's stored data where it would be copied,
// its black-and-white rows, and its decoded pixels.
#include "FuzzListedFile.h"
#include "base/FileSource.h"
#include "codec/TiffReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures keep each run fast; the bound's arithmetic is the same at any size.
    static const bool limited = (mosaro::SetMaxPicturePixels(std::uint64_t{1} << 16), true);
    (void)limited;
    mosaro::fuzz::PrepareAsListedFile(data, size);
    mosaro::TMemoryReader source(data, size);
    mosaro::TTiffReader tiff(source);
    if (!tiff.Open()) {
        return 0;
    }
    for (int page = 0; page < tiff.PageCount(); ++page) {
        if (page > 0 && !tiff.NextPage()) {
            break;
        }
        std::vector<std::uint8_t> stored;
        if (tiff.Page().Copy != mosaro::TTiffCopy::None) {
            tiff.ReadStoredData(stored);
        }
        if (tiff.Page().Bilevel) {
            tiff.ReadBilevelRows(stored);
        }
        mosaro::TDecodedImage image;
        if (tiff.Decode(image)) {
            volatile std::uint8_t last = image.Bgra.back();
            (void)last;
        }
    }
    return 0;
}
