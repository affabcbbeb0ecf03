/*
 * Reads a stream from its position to its end into one vector, 64 KiB at a time, and refuses it
 * through RefusePicture when its claimed size or the bytes actually read pass
 * MaxWholePictureBytes.
 */
#include "codec/WholeStream.h"

#include "codec/PictureRefusal.h"

#include <algorithm>
#include <string>

namespace mosaro {

namespace {

bool RefuseFileSize() {
    // Shifting by 20 gives the bound in MiB: 256.
    RefusePicture("too large: a file of this format may have at most " +
                  std::to_string(MaxWholePictureBytes >> 20) + " MiB");
    return false;
}

} // namespace

bool ReadWholeStream(TStream& source, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::int64_t claimed = source.Size() - source.Position();
    if (claimed > MaxWholePictureBytes) {
        // A claimed size past the bound is refused before anything is reserved.
        return RefuseFileSize();
    }
    // The claimed size is a hint for the first allocation, never trusted beyond the bound.
    bytes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(claimed, 0)));
    constexpr std::size_t Piece = std::size_t{1} << 16;
    for (;;) {
        const std::size_t used = bytes.size();
        // Checked before each read, so a stream of exactly the bound passes, and at most one piece
        // beyond it is held before the refusal.
        if (static_cast<std::int64_t>(used) > MaxWholePictureBytes) {
            bytes.clear();
            return RefuseFileSize();
        }
        bytes.resize(used + Piece);
        const std::size_t got = source.Read(bytes.data() + used, Piece);
        bytes.resize(used + got);
        // A read that returns nothing ends the stream.
        if (got == 0) {
            return true;
        }
    }
}

} // namespace mosaro
