// Runs the check that lets a PNG's data be copied on arbitrary bytes, read through a stream
// that hands out a few bytes at a time. Whatever the check lets through must be a picture the
// decoder reads too, of the same size, and what it hands over must fit what the file held.
#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/PngCopy.h"
#include "codec/PngDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class TTrickleStream : public mosaro::TStream {
public:
    TTrickleStream(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : Data(data), DataSize(size), Piece(piece) {}

    void Write(const void* /*data*/, std::size_t /*count*/) override {}
    std::size_t Read(void* target, std::size_t count) override {
        const std::size_t available = Offset < DataSize ? DataSize - Offset : 0;
        const std::size_t taken = std::min({count, available, Piece});
        if (taken > 0) {
            std::memcpy(target, Data + Offset, taken);
        }
        Offset += taken;
        return taken;
    }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Offset); }
    void Seek(std::int64_t position) override { Offset = static_cast<std::size_t>(position); }
    std::int64_t Size() const override { return static_cast<std::int64_t>(DataSize); }

private:
    const std::uint8_t* Data;
    std::size_t DataSize;
    std::size_t Piece;
    std::size_t Offset = 0;
};

// Counts what is written to it.
class TCounter : public mosaro::TStream {
public:
    void Write(const void* /*data*/, std::size_t count) override { Count += count; }
    std::size_t Read(void* /*data*/, std::size_t /*count*/) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(Count); }
    void Seek(std::int64_t /*position*/) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(Count); }

    std::size_t Count = 0;
};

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
    TTrickleStream stream(data, size, piece);
    TCounter idat;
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
