/*
 * Builds test images in memory and on disk. Pixel generators make solid, gradient and noisy
 * photo-like buffers; encoders wrap libjpeg, libpng and libtiff; and a hand-written writer
 * produces 24-bit BMP files. Pixel buffers are interleaved rows, top row first, with 1, 3 or 4
 * bytes per pixel. The JPEG and PNG encoders check the buffer length against width, height and
 * component count before encoding. libjpeg's setjmp/longjmp error path is confined to RunEncoder,
 * and EncodeJpeg frees the output that libjpeg allocates with malloc. The Write functions chain a
 * generator, an encoder and WriteBytes.
 */
#include "tests/support/ImageFiles.h"

#include "tests/support/FileContents.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <png.h>
#include <stdexcept>
// After jpeglib.h's own prerequisites.
#include <jpeglib.h>
#include <tiffio.h>

namespace mosaro::test {

std::vector<std::uint8_t> SolidPixels(int width, int height, TRgb colour) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {colour.Red, colour.Green, colour.Blue});
    }
    return pixels;
}

std::vector<std::uint8_t> GradientPixels(int width, int height, int components) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Scales each position to 0..255 from end to end; a one-pixel dimension gives 0
            // instead of dividing by zero. For width 5, x = 2 gives 127.
            const int across = width > 1 ? x * 255 / (width - 1) : 0;
            const int down = height > 1 ? y * 255 / (height - 1) : 0;
            // Each channel takes a different blend; at the top-left corner the four values are 0,
            // 0, 255 and 127.
            const int ramps[4] = {across, down, 255 - (across + down) / 2,
                                  (across + 255 - down) / 2};
            for (int c = 0; c < components; ++c) {
                pixels.push_back(static_cast<std::uint8_t>(ramps[c]));
            }
        }
    }
    return pixels;
}

namespace {

struct TRandom {
    std::uint64_t State;
    // The multiply and the +1 turn seed 0 into state 1 rather than 0, a state that xorshift would
    // never leave.
    explicit TRandom(std::uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    // An xorshift64 step with shifts 13, 7 and 17; the result is bits 16 to 47 of the state.
    std::uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<std::uint32_t>(State >> 16);
    }
    // 24 random bits divided by 2^24, so the result lies in [0, 1).
    double Unit() { return (Next() & 0xFFFFFF) / static_cast<double>(0x1000000); }
};

// A grid of random values interpolated bilinearly: one octave of smooth "scenery".
class TValueNoise {
public:
    // The two extra columns and rows hold the right and lower neighbours that At reads at the last
    // pixel: for width 600 and cell 100, x = 599 reads columns 5 and 6 of 8.
    TValueNoise(int width, int height, int cell, TRandom& random)
        : Cell(cell), Columns(width / cell + 2), Rows(height / cell + 2),
          Values(static_cast<std::size_t>(Columns) * Rows) {
        for (auto& v : Values) {
            v = static_cast<float>(random.Unit());
        }
    }
    // Interpolates across within the upper and lower grid rows, then between them. fx and fy run
    // from 0 to just under 1 inside a cell. Coordinates must be non-negative and inside the
    // constructed size.
    float At(int x, int y) const {
        const int cx = x / Cell;
        const int cy = y / Cell;
        const float fx = static_cast<float>(x % Cell) / Cell;
        const float fy = static_cast<float>(y % Cell) / Cell;
        const float* row0 = &Values[static_cast<std::size_t>(cy) * Columns + cx];
        const float* row1 = row0 + Columns;
        const float top = row0[0] + (row0[1] - row0[0]) * fx;
        const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int Cell;
    int Columns;
    int Rows;
    std::vector<float> Values;
};

} // namespace

std::vector<std::uint8_t> PhotoLikePixels(int width, int height, std::uint64_t seed) {
    TRandom random(seed);
    std::vector<TValueNoise> octaves;
    for (int channel = 0; channel < 3; ++channel) {
        // Each channel draws three octaves, coarse to fine, from the shared generator, so the seed
        // alone fixes the image; for width 600 the cells are 100, 15 and 6 pixels.
        octaves.emplace_back(width, height, std::max(8, width / 6), random);
        octaves.emplace_back(width, height, std::max(4, width / 40), random);
        octaves.emplace_back(width, height, 6, random);
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const auto* o = &octaves[static_cast<std::size_t>(channel) * 3];
                // The weights 150, 70 and 28 sum to 248, and the per-pixel noise in -6..6 can push
                // a value past 0..255, hence the clamp.
                const float value = 150.0F * o[0].At(x, y) + 70.0F * o[1].At(x, y) +
                                    28.0F * o[2].At(x, y) + static_cast<float>(random.Next() % 13) -
                                    6.0F;
                pixels[i++] = static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F));
            }
        }
    }
    return pixels;
}

namespace {

// Public must stay the first member, because JumpOnError converts the jpeg_error_mgr pointer that
// libjpeg holds back into this struct.
struct TJumpingErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
};

// Replaces libjpeg's exit-on-error handler; control returns to RunEncoder's setjmp with the value
// 1.
void JumpOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<TJumpingErrorManager*>(info->err);
    std::longjmp(manager->Jump, 1);
}

// Cmyk and Ycck both take CMYK input; Ycck is chosen as the stored colour space after the defaults
// are set.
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
    // Destroying after a jump also releases whatever jpeg_create_compress allocated.
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates *buffer with malloc and updates *size; the buffer may exist even when
    // encoding then fails, which is why the caller frees it in either case.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(options.Width);
    cinfo.image_height = static_cast<JDIMENSION>(options.Height);
    cinfo.input_components = ComponentCount(options.Colour);
    cinfo.in_color_space = InputSpace(options.Colour);
    // jpeg_set_defaults reads in_color_space and input_components, so these must be set before
    // this call.
    jpeg_set_defaults(&cinfo);
    if (options.Colour == TJpegColour::Ycck) {
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    }
    if (options.Colour == TJpegColour::Cmyk || options.Colour == TJpegColour::Ycck) {
        cinfo.write_Adobe_marker = options.AdobeMarker ? TRUE : FALSE;
    }
    // TRUE limits the quantisation table values to baseline's 8 bits.
    jpeg_set_quality(&cinfo, options.Quality, TRUE);
    if (options.Progressive) {
        jpeg_simple_progression(&cinfo);
    }
    cinfo.arith_code = options.Arithmetic ? TRUE : FALSE;
    // libjpeg uses restart_in_rows in place of restart_interval when it is nonzero.
    cinfo.restart_interval = static_cast<unsigned>(options.RestartInterval);
    cinfo.restart_in_rows = options.RestartRows;
    jpeg_start_compress(&cinfo, TRUE);
    if (options.AppSegmentBytes > 0) {
        // Byte by byte, so that no buffer with a destructor lives where an error jumps out.
        jpeg_write_m_header(&cinfo, JPEG_APP0 + 1, static_cast<unsigned>(options.AppSegmentBytes));
        for (std::size_t i = 0; i < options.AppSegmentBytes; ++i) {
            jpeg_write_m_byte(&cinfo, 0xFF);
        }
    }
    const int rowBytes = options.Width * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // Feeds one row per call, top first, starting at next_scanline * rowBytes.
        auto row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

// Cmyk and Ycck both fall to the default of 4.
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
    const std::size_t components = ComponentCount(options.Colour);
    // For 4 components at 100 by 50 pixels, the buffer must be exactly 20000 bytes.
    if (pixels.size() != components * options.Width * options.Height) {
        throw std::invalid_argument("EncodeJpeg: pixel count does not match the size");
    }
    std::vector<std::uint8_t> stored = pixels;
    // When the Adobe marker is written for four-component images, each sample is inverted before
    // encoding (0 becomes 255); the caller's pixels stay as given.
    if (components == 4 && options.AdobeMarker) {
        for (auto& value : stored) {
            value = static_cast<std::uint8_t>(255 - value);
        }
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = RunEncoder(options, stored.data(), &buffer, &size);
    std::vector<std::uint8_t> file;
    // On failure any partial output is discarded, but the buffer is still freed before the
    // exception.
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

// Generates as many gradient channels as the colour model has components.
std::vector<std::uint8_t> GradientJpeg(const TJpegFixtureOptions& options) {
    return EncodeJpeg(
        options, GradientPixels(options.Width, options.Height, ComponentCount(options.Colour)));
}

namespace {

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    png_uint_32 format) {
    // PNG_IMAGE_PIXEL_SIZE gives the bytes per pixel of the 8-bit format: 4 for RGBA, 3 for RGB.
    if (pixels.size() != static_cast<std::size_t>(width) * height * PNG_IMAGE_PIXEL_SIZE(format)) {
        throw std::invalid_argument("EncodePng: pixel count does not match the size");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only measures and stores the needed size; a row stride
    // of 0 means the rows are packed with no padding.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("EncodePng: libpng refused the fixture");
    }
    std::vector<std::uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("EncodePng: libpng refused the fixture");
    }
    // The second call sets size to the bytes actually written, and the vector is trimmed to that.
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

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::uint32_t rowSize = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
    const std::uint32_t pixelBytes = rowSize * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    // The file size is the 14-byte file header, the 40-byte info header and the pixel data; 54 is
    // also the pixel-data offset written two fields later.
    PutLittleEndian(file, 54 + pixelBytes, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 54, 4);
    PutLittleEndian(file, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(file, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(file, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, 24, 2);
    PutLittleEndian(file, 0, 4); // BI_RGB
    PutLittleEndian(file, pixelBytes, 4);
    // 2835 pixels per metre in both directions, about 72 dpi.
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 2835, 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, 0, 4);
    // A positive height means rows are stored bottom-up, so the last input row goes first, and
    // each pixel is reordered to blue, green, red.
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t rowStart = file.size();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            file.insert(file.end(), {pixel[2], pixel[1], pixel[0]});
        }
        // Pads the row with zeros up to rowSize.
        file.resize(rowStart + rowSize, 0);
    }
    return file;
}

std::vector<std::uint8_t> OverWhite(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    // Trailing bytes short of a whole pixel are ignored.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int alpha = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            rgb.push_back(
                static_cast<std::uint8_t>((rgba[i + c] * alpha + 255 * (255 - alpha) + 127) / 255));
        }
    }
    return rgb;
}

void WriteSolidJpeg(const std::string& path, int width, int height, TRgb colour, int quality,
                    bool grey) {
    TJpegFixtureOptions options;
    options.Width = width;
    options.Height = height;
    options.Quality = quality;
    std::vector<std::uint8_t> pixels = SolidPixels(width, height, colour);
    if (grey) {
        options.Colour = TJpegColour::Grey;
        // Grey output keeps only the red component, at one byte per pixel.
        pixels.assign(static_cast<std::size_t>(width) * height, colour.Red);
    }
    WriteBytes(path, EncodeJpeg(options, pixels));
}

void WriteSolidPng(const std::string& path, int width, int height, TRgb colour,
                   bool transparentLeftHalf) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For odd widths the middle column stays opaque: width 5 makes columns 0 and 1
            // transparent.
            const std::uint8_t alpha = transparentLeftHalf && x < width / 2 ? 0 : 255;
            pixels.insert(pixels.end(), {colour.Red, colour.Green, colour.Blue, alpha});
        }
    }
    WriteBytes(path, EncodePngRgba(width, height, pixels));
}

void WriteSolidBmp(const std::string& path, int width, int height, TRgb colour) {
    WriteBytes(path, EncodeBmp24(width, height, SolidPixels(width, height, colour)));
}

void WriteGreyTiffPages(const std::string& path, int pages, int width, int height) {
    WriteGreyTiffPageSizes(path, std::vector<std::pair<int, int>>(pages, {width, height}));
}

void WriteGreyTiffPageSizes(const std::string& path,
                            const std::vector<std::pair<int, int>>& sizes) {
    // TIFFClose runs on every exit, including the throws below.
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot write " + path);
    }
    for (std::size_t page = 0; page < sizes.size(); ++page) {
        const auto [width, height] = sizes[page];
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // A single strip holds the whole page.
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Each page is a uniform grey of 40 times its index: page 0 is 0 and page 1 is 40, and at
        // page 7 the value 280 wraps to 24.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width),
                                      static_cast<std::uint8_t>(40 * page));
        for (int y = 0; y < height; ++y) {
            if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                throw std::runtime_error("cannot write " + path);
            }
        }
        // Ends the current page, so the next TIFFSetField calls describe a new directory.
        TIFFWriteDirectory(tiff.get());
    }
}

} // namespace mosaro::test
