#pragma once

#include "codec/Resolution.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mosaro {

// Leaves new elements uninitialised: decoders write every pixel anyway, and clearing a large
// picture first would cost as much as decoding parts of it.
template <typename T>
struct TUninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TUninitialisedAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using TPixelBuffer = std::vector<std::uint8_t, TUninitialisedAllocator<std::uint8_t>>;

// Pixels as the decoders deliver them: 8-bit blue, green, red, alpha, top row first, rows
// packed without padding (Width * 4 bytes each).
struct TDecodedImage {
    int Width = 0;
    int Height = 0;
    TPixelBuffer Bgra;
    // True when some pixel is not fully opaque.
    bool HasAlpha = false;
    // What the file says of its pixels' size; unknown when it says nothing.
    TResolution Resolution;
    // The file coded the pixels lossily (HEIC/HEIF, lossy WebP): they hold no detail that a
    // lossy copy of good quality would lose.
    bool LossySource = false;

    void Clear();
    // Sizes the pixel buffer, its contents undefined; false (and the image left empty) when
    // the size is not allowed.
    bool Allocate(std::int64_t width, std::int64_t height);
    std::uint8_t* Row(int y) { return Bgra.data() + static_cast<std::size_t>(y) * Width * 4; }
    const std::uint8_t* Row(int y) const {
        return Bgra.data() + static_cast<std::size_t>(y) * Width * 4;
    }
    // Sets HasAlpha from the pixels.
    void ScanAlpha();
};

// The most pixels a decoder will make for one picture; a header that claims more makes the
// picture unreadable. This bounds what any input file can make the program allocate.
constexpr std::uint64_t DefaultMaxPicturePixels = std::uint64_t{1} << 28;
std::uint64_t MaxPicturePixels();
// Lowers (or restores) the bound; the fuzz targets use it to keep each run small.
void SetMaxPicturePixels(std::uint64_t pixels);
// Whether a picture of this size may be decoded; a size refused is reported as the reason the
// picture is refused (RefusePicture): too large, or no size at all.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

// The bytes of pixel buffers this thread has allocated so far (TDecodedImage::Allocate, and
// rows held while a picture is prepared row by row): what a file made the program allocate for
// its pixels can be seen without measuring the process.
std::uint64_t PixelBytesAllocatedOnThisThread();
// Adds a pixel buffer allocated outside TDecodedImage to this thread's count.
void CountPixelBytesAllocated(std::uint64_t bytes);

} // namespace mosaro
