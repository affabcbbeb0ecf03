#include "codec/PngDecoder.h"

#include "base/FileSource.h"

#include <csetjmp>
#include <png.h>

namespace mosaro {

namespace {

constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t{8} << 20;

// Reads through the stream as libpng asks for data; a short read is a truncated file.
void ReadFromStream(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<TStream*>(png_get_io_ptr(png));
    if (ReadFully(*source, out, count) != count) {
        png_error(png, "truncated");
    }
}

void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Errors are not printed; the picture is just unreadable.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

// libpng reports errors by jumping back to the setjmp of the guarded call that started the
// work. The guarded calls keep only trivially destructible locals, so the jump skips no
// destructor; png_destroy_read_struct in the destructor releases what libpng allocated.
class TPngReader {
public:
    explicit TPngReader(TStream& source) : FSource(source) {}
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;
    ~TPngReader() {
        if (FPng != nullptr) {
            png_destroy_read_struct(&FPng, FInfo != nullptr ? &FInfo : nullptr, nullptr);
        }
    }

    // Reads the header and, for a picture within the pixel bound, sets up the conversion to
    // 8-bit BGRA. The bound is checked before libpng sizes its row buffers from the header.
    bool ReadHeader() {
        FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (FPng == nullptr) {
            return false;
        }
        FInfo = png_create_info_struct(FPng);
        if (FInfo == nullptr) {
            return false;
        }
        if (setjmp(png_jmpbuf(FPng)) != 0) {
            return false;
        }
        png_set_read_fn(FPng, &FSource, ReadFromStream);
        // The picture bound is checked below; these only lift libpng's own defaults.
        png_set_user_limits(FPng, 0x7FFFFFFF, 0x7FFFFFFF);
        // Text, profile and other chunks before the pixels cannot make it allocate more.
        png_set_chunk_malloc_max(FPng, MaxChunkBytes);
        png_read_info(FPng, FInfo);
        FWidth = png_get_image_width(FPng, FInfo);
        FHeight = png_get_image_height(FPng, FInfo);
        if (!PictureSizeAllowed(FWidth, FHeight)) {
            return false;
        }
        const int colourType = png_get_color_type(FPng, FInfo);
        const bool transparency = png_get_valid(FPng, FInfo, PNG_INFO_tRNS) != 0;

        // Palette, low-depth grey and tRNS become 8-bit RGB(A); 16-bit samples are scaled with
        // rounding; files with a gAMA chunk are brought to the display's sRGB gamma.
        png_set_expand(FPng);
        png_set_scale_16(FPng);
        double fileGamma = 0;
        if (png_get_gAMA(FPng, FInfo, &fileGamma) != 0) {
            png_set_gamma(FPng, PNG_DEFAULT_sRGB, fileGamma);
        }
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
            png_set_gray_to_rgb(FPng);
        }
        png_set_bgr(FPng);
        FOpaque = (colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency;
        if (FOpaque) {
            png_set_filler(FPng, 0xFF, PNG_FILLER_AFTER);
        }
        FPasses = png_set_interlace_handling(FPng);
        png_read_update_info(FPng, FInfo);
        return png_get_bit_depth(FPng, FInfo) == 8 && png_get_channels(FPng, FInfo) == 4 &&
               png_get_rowbytes(FPng, FInfo) == std::size_t{FWidth} * 4;
    }

    // Reads every pass into the image's rows; an interlaced pass fills in its pixels over the
    // earlier ones.
    bool ReadPixels(TDecodedImage& image) {
        if (setjmp(png_jmpbuf(FPng)) != 0) {
            return false;
        }
        for (int pass = 0; pass < FPasses; ++pass) {
            for (int y = 0; y < image.Height; ++y) {
                png_read_row(FPng, image.Row(y), nullptr);
            }
        }
        return true;
    }

    // The pHYs chunk's density, when it is given per metre.
    TResolution Resolution() const {
        png_uint_32 x = 0;
        png_uint_32 y = 0;
        int unit = PNG_RESOLUTION_UNKNOWN;
        if (png_get_pHYs(FPng, FInfo, &x, &y, &unit) == 0 || unit != PNG_RESOLUTION_METER) {
            return {};
        }
        return ResolutionFromDensity(TDensityUnit::Metre, x, y);
    }

    png_uint_32 Width() const { return FWidth; }
    png_uint_32 Height() const { return FHeight; }
    bool Opaque() const { return FOpaque; }

private:
    TStream& FSource;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
    png_uint_32 FWidth = 0;
    png_uint_32 FHeight = 0;
    int FPasses = 1;
    bool FOpaque = true;
};

} // namespace

bool DecodePng(TStream& source, TDecodedImage& image) {
    image.Clear();
    TPngReader reader(source);
    if (!reader.ReadHeader() || !image.Allocate(reader.Width(), reader.Height())) {
        return false;
    }
    // Data ending after the last pixel row (no IEND) is complete enough; data ending earlier
    // is not.
    if (!reader.ReadPixels(image)) {
        image.Clear();
        return false;
    }
    if (!reader.Opaque()) {
        image.ScanAlpha();
    }
    image.Resolution = reader.Resolution();
    return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, TDecodedImage& image) {
    image.Clear();
    if (data == nullptr || size == 0) {
        return false;
    }
    TMemoryReader source(data, size);
    return DecodePng(source, image);
}

} // namespace mosaro
