/*
 * Builds image files in memory for tests. PNGs are made through libpng's simplified write
 * interface and 24-bit BMPs are written byte by byte. OverWhite gives the RGB that an RGBA picture
 * shows when drawn over white. In every case the input pixels come top row first.
 */
#include "tests/image/PictureFixtures.h"

#include <png.h>
#include <stdexcept>

namespace mosaro::test {

namespace {

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    png_uint_32 format) {
    // PNG_IMAGE_PIXEL_SIZE gives the bytes per pixel for the format (4 for RGBA, 3 for RGB at 8
    // bits), so the vector must hold exactly that many per pixel.
    if (pixels.size() != static_cast<std::size_t>(width) * height * PNG_IMAGE_PIXEL_SIZE(format)) {
        throw std::invalid_argument("EncodePng: pixel count does not match the size");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    // This is the first of two passes: with a null buffer, libpng only stores the needed size in
    // size. The second pass writes into a buffer of that size. A row stride of 0 means the rows
    // are packed tightly.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("EncodePng: libpng refused the fixture");
    }
    std::vector<std::uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("EncodePng: libpng refused the fixture");
    }
    // The second call stores the bytes it actually wrote back into size, so the file is cut to
    // that length.
    file.resize(size);
    return file;
}

} // namespace

std::vector<std::uint8_t> EncodePngRgba(int width, int height,
                                        const std::vector<std::uint8_t>& rgba) {
    return EncodePng(width, height, rgba, PNG_FORMAT_RGBA);
}

std::vector<std::uint8_t> EncodePngRgb(int width, int height,
                                       const std::vector<std::uint8_t>& rgb) {
    return EncodePng(width, height, rgb, PNG_FORMAT_RGB);
}

namespace {

// The low byte is written first, for `bytes` bytes; any higher bytes of value are dropped.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // BMP rows are padded to a multiple of 4 bytes. Example: width 5 needs 15 bytes, which rounds
    // up to 16.
    const std::uint32_t rowSize = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
    const std::uint32_t pixelBytes = rowSize * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    // The file size is the 14-byte file header plus the 40-byte info header plus the pixels. 54 is
    // also the offset of the pixels written two fields later.
    PutLittleEndian(file, 54 + pixelBytes, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 54, 4);
    PutLittleEndian(file, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(file, static_cast<std::uint32_t>(width), 4);
    // A positive height marks the bitmap as bottom-up, which is why the loop below writes the last
    // input row first.
    PutLittleEndian(file, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, 24, 2);
    PutLittleEndian(file, 0, 4); // BI_RGB
    PutLittleEndian(file, pixelBytes, 4);
    // 2835 pixels per metre is about 72 dots per inch, in both directions.
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 2835, 4);
    // A zero count of used and important colours means the file carries no palette.
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t rowStart = file.size();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            // BMP stores each pixel as blue, green, red.
            file.insert(file.end(), {pixel[2], pixel[1], pixel[0]});
        }
        // The resize pads the row with zero bytes up to rowSize.
        file.resize(rowStart + rowSize, 0);
    }
    return file;
}

std::vector<std::uint8_t> OverWhite(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    // The loop stops at the last complete group of four; leftover bytes are ignored.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int alpha = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            rgb.push_back(
                static_cast<std::uint8_t>((rgba[i + c] * alpha + 255 * (255 - alpha) + 127) / 255));
        }
    }
    return rgb;
}

} // namespace mosaro::test
