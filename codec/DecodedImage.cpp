/*
 * Keeps a bound on how many pixels one picture may have, shared by all threads, and a count of
 * pixel bytes allocated, kept separately by each thread, and uses both to size TDecodedImage
 * buffers. Allocate first empties the image, then asks PictureSizeAllowed. That check reports a
 * refusal through RefuseDamaged or RefusePicture. Only a size that passes is counted and then
 * allocated.
 */
#include "codec/DecodedImage.h"

#include "codec/PictureRefusal.h"

#include <atomic>
#include <string>

namespace mosaro {

namespace {
// Relaxed ordering is enough because only this one value is shared. No other data has to be seen
// in step with it.
std::atomic<std::uint64_t> MaxPixels{DefaultMaxPicturePixels};
// Each thread has its own count, so it shows only what that thread's decodes allocated.
thread_local std::uint64_t PixelBytesAllocated = 0;
} // namespace

std::uint64_t MaxPicturePixels() {
    return MaxPixels.load(std::memory_order_relaxed);
}

void SetMaxPicturePixels(std::uint64_t pixels) {
    MaxPixels.store(pixels, std::memory_order_relaxed);
}

std::uint64_t PixelBytesAllocatedOnThisThread() {
    return PixelBytesAllocated;
}

void CountPixelBytesAllocated(std::uint64_t bytes) {
    PixelBytesAllocated += bytes;
}

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        RefuseDamaged("it gives its size as " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
        return false;
    }
    const std::uint64_t limit = MaxPicturePixels();
    // The INT32_MAX checks keep the later casts to int in range. They also keep the product below
    // 2^62, so it cannot overflow. For example, 20000 x 20000 gives 400,000,000, which is above
    // the default limit of 268,435,456, so it is refused.
    if (width > INT32_MAX || height > INT32_MAX ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limit) {
        RefusePicture(TooLargeText(width, height, limit));
        return false;
    }
    return true;
}

void TDecodedImage::Clear() {
    Width = 0;
    Height = 0;
    HasAlpha = false;
    Resolution = TResolution{};
    LossySource = false;
    // Swapping with an empty buffer frees the memory; clear() would keep the capacity.
    TPixelBuffer().swap(Bgra);
}

bool TDecodedImage::Allocate(std::int64_t width, std::int64_t height) {
    Clear();
    if (!PictureSizeAllowed(width, height)) {
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    PixelBytesAllocated += bytes;
    Bgra.resize(bytes);
    Width = static_cast<int>(width);
    Height = static_cast<int>(height);
    return true;
}

void TDecodedImage::ScanAlpha() {
    HasAlpha = false;
    const std::size_t size = Bgra.size();
    // Starts at the first pixel's alpha byte and stops at the first value below 255.
    for (std::size_t i = 3; i < size; i += 4) {
        if (Bgra[i] != 255) {
            HasAlpha = true;
            return;
        }
    }
}

} // namespace mosaro
