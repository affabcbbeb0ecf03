/*
 * Makes JPEG fixture files with libjpeg. EncodeJpeg checks the pixel buffer's length, inverts ink
 * values when an Adobe marker is asked for, and passes the bytes to RunEncoder. RunEncoder
 * compresses them into a buffer that libjpeg allocates and turns libjpeg's fatal errors into a
 * longjmp. EncodeJpeg then copies the result, frees the buffer and throws if encoding failed.
 * GradientJpeg encodes GradientPixels' smooth pictures with the same options.
 */
#include "tests/image/JpegFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace mosaro::test {

namespace {

// Public must stay first: libjpeg holds only a pointer to it in cinfo.err, and JumpOnError casts
// that pointer back to the whole struct to reach Jump.
struct TJumpingErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
};

// Stands in for libjpeg's default error_exit, which ends the process; it never returns and jumps
// to the setjmp in RunEncoder instead.
void JumpOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<TJumpingErrorManager*>(info->err);
    std::longjmp(manager->Jump, 1);
}

J_COLOR_SPACE InputSpace(TJpegColour colour) {
    switch (colour) {
    case TJpegColour::Grey:
        return JCS_GRAYSCALE;
    case TJpegColour::Rgb:
        return JCS_RGB;
    default:
        return JCS_CMYK;
    }
}

// Runs libjpeg with only trivially destructible objects in scope, so the jump on an
// error skips no destructor. Returns false on an encoder error; the caller frees *buffer.
bool RunEncoder(const TJpegFixtureOptions& options, const std::uint8_t* pixels,
                unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo{};
    TJumpingErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = JumpOnError;
    // A nonzero return means JumpOnError came back here from inside a libjpeg call.
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(options.Width);
    cinfo.image_height = static_cast<JDIMENSION>(options.Height);
    cinfo.input_components = ComponentCount(options.Colour);
    cinfo.in_color_space = InputSpace(options.Colour);
    // jpeg_set_defaults reads in_color_space, so the size and colour fields must be set before it;
    // each setting after it overrides one of its defaults.
    jpeg_set_defaults(&cinfo);
    if (options.Colour == TJpegColour::Ycck) {
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    }
    // jpeg_set_colorspace turns the Adobe marker on for CMYK and YCCK; this is where AdobeMarker
    // false turns it off again.
    if (options.Colour == TJpegColour::Cmyk || options.Colour == TJpegColour::Ycck) {
        cinfo.write_Adobe_marker = options.AdobeMarker ? TRUE : FALSE;
    }
    jpeg_set_quality(&cinfo, options.Quality, TRUE);
    if (options.Progressive) {
        jpeg_simple_progression(&cinfo);
    }
    cinfo.arith_code = options.Arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = options.RestartRows;
    jpeg_start_compress(&cinfo, TRUE);
    // One byte per component per pixel: a CMYK row 9 pixels wide is 36 bytes.
    const int rowBytes = options.Width * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

int ComponentCount(TJpegColour colour) {
    switch (colour) {
    case TJpegColour::Grey:
        return 1;
    case TJpegColour::Rgb:
        return 3;
    default:
        return 4;
    }
}

std::vector<std::uint8_t> EncodeJpeg(const TJpegFixtureOptions& options,
                                     const std::vector<std::uint8_t>& pixels) {
    // Rgb at 16 by 16, for example, needs 3 * 16 * 16 = 768 bytes; any other length throws before
    // libjpeg runs.
    const std::size_t components = ComponentCount(options.Colour);
    if (pixels.size() != components * options.Width * options.Height) {
        throw std::invalid_argument("EncodeJpeg: pixel count does not match the size");
    }
    std::vector<std::uint8_t> stored = pixels;
    // Adobe-marked four-component files store inverted values, so no ink (0) is written as 255 and
    // full ink as 0.
    if (components == 4 && options.AdobeMarker) {
        for (auto& value : stored) {
            value = static_cast<std::uint8_t>(255 - value);
        }
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = RunEncoder(options, stored.data(), &buffer, &size);
    std::vector<std::uint8_t> file;
    // The buffer is freed on both paths before the throw below, so a failed encode does not keep
    // it.
    if (encoded && buffer != nullptr) {
        file.assign(buffer, buffer + size);
    }
    // libjpeg's memory destination allocates with malloc.
    std::free(buffer); // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
    if (!encoded) {
        throw std::runtime_error("EncodeJpeg: libjpeg refused the fixture");
    }
    return file;
}

std::vector<std::uint8_t> GradientPixels(int width, int height, int components) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each ramp spans 0..255: at width 5, x 2 gives 2 * 255 / 4 = 127. A width or height
            // of 1 gives 0 instead of dividing by zero.
            const int across = width > 1 ? x * 255 / (width - 1) : 0;
            const int down = height > 1 ? y * 255 / (height - 1) : 0;
            const int ramps[4] = {across, down, 255 - (across + down) / 2,
                                  (across + 255 - down) / 2};
            for (int c = 0; c < components; ++c) {
                pixels.push_back(static_cast<std::uint8_t>(ramps[c]));
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> GradientJpeg(const TJpegFixtureOptions& options) {
    return EncodeJpeg(
        options, GradientPixels(options.Width, options.Height, ComponentCount(options.Colour)));
}

} // namespace mosaro::test
