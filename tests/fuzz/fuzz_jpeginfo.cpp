// Feeds arbitrary bytes to the JPEG header reader that decides whether a file is embedded
// unchanged: it must neither read outside the data nor loop without end.
#include "pdf/JpegInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

class TFuzzInputStream : public mosaro::TStream {
public:
    TFuzzInputStream(const std::uint8_t* data, std::size_t size) : Data(data), DataSize(size) {}

    void Write(const void*, std::size_t) override {}
    std::size_t Read(void* target, std::size_t count) override {
        const std::size_t available = Offset < DataSize ? DataSize - Offset : 0;
        const std::size_t taken = std::min(count, available);
        if (taken > 0) {
            std::memcpy(target, Data + Offset, taken);
        }
        Offset += taken;
        return taken;
    }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Offset); }
    void Seek(std::int64_t position) override {
        // The reader never seeks outside the data; a fault here shows up as a crash.
        if (position < 0 || static_cast<std::size_t>(position) > DataSize) {
            __builtin_trap();
        }
        Offset = static_cast<std::size_t>(position);
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(DataSize); }

private:
    const std::uint8_t* Data;
    std::size_t DataSize;
    std::size_t Offset = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInputStream stream(data, size);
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
