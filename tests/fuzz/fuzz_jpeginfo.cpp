// Feeds arbitrary bytes to the JPEG header reader that decides whether a file is embedded
// unchanged: it must neither read outside the data nor loop without end.
#include "FuzzStreams.h"
#include "pdf/JpegInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mosaro::fuzz::TInputStream stream(data, size);
    stream.TrapOutsideSeeks = true;
    mosaro::TJpegInfo info;
    if (mosaro::ReadJpegInfo(stream, info)) {
        // A recognised file always has a usable size and component count.
        if (info.Width <= 0 || info.Height <= 0 || info.ComponentBits <= 0 ||
            info.ComponentBits % 8 != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
