#include "codec/PngDecoder.h"

#include <cstring>
#include <png.h>

namespace mosaro {

namespace {

// Releases libpng's read state unless the library already did (it does on errors and when
// the image is finished).
class TPngImage {
public:
    TPngImage() {
        std::memset(&FImage, 0, sizeof FImage);
        FImage.version = PNG_IMAGE_VERSION;
    }
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;
    ~TPngImage() { png_image_free(&FImage); }
    png_image* operator->() { return &FImage; }
    png_image* Get() { return &FImage; }

private:
    png_image FImage;
};

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, TDecodedImage& image) {
    image.Clear();
    if (data == nullptr || size == 0) {
        return false;
    }
    // libpng's simplified interface catches its own errors internally and reports them as a
    // zero result, so no jump ever crosses this code.
    TPngImage png;
    if (png_image_begin_read_from_memory(png.Get(), data, size) == 0) {
        return false;
    }
    if (!image.Allocate(png->width, png->height)) {
        return false;
    }
    // 16-bit files without colour information are taken as sRGB, like 8-bit ones; otherwise
    // libpng would treat their samples as linear and brighten them on reduction to 8 bits.
    png->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    png->format = PNG_FORMAT_BGRA;
    const auto stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(*png.Get()));
    if (png_image_finish_read(png.Get(), nullptr, image.Bgra.data(), stride, nullptr) == 0) {
        image.Clear();
        return false;
    }
    image.ScanAlpha();
    return true;
}

} // namespace mosaro
