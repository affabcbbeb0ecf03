// Feeds arbitrary bytes to the Exif reader as a whole file and as a bare Exif block: it must
// neither read outside the data nor give an orientation outside 1..8.
#include "codec/ExifReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const mosaro::TExifInfo& info :
         {mosaro::ReadExifInfo(data, size), mosaro::ParseExifBlock(data, size)}) {
        if (info.Orientation < 1 || info.Orientation > 8) {
            __builtin_trap();
        }
        if (info.DateTaken && (info.DateTaken->Month < 1 || info.DateTaken->Month > 12)) {
            __builtin_trap();
        }
    }
    return 0;
}
