#include "codec/PngDecoder.h"

#include "base/FileSource.h"
#include "codec/PictureRefusal.h"

#include <array>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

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

// The words of a refusal for libpng's message: the data running out (our own read reports a
// short read as "truncated") says where, other messages are libpng's own.
std::string PngFault(const std::string& message, std::int64_t row, std::int64_t height) {
    if (message == "truncated" || message == "Not enough image data") {
        return row >= 0 ? DataEndsText(row + 1, height) : "data ends before the pixel data";
    }
    std::string text = LibraryWords(message);
    if (row >= 0) {
        text += " at row " + GroupedNumber(static_cast<std::uint64_t>(row) + 1) + " of " +
                GroupedNumber(static_cast<std::uint64_t>(height));
    }
    return text;
}

// Where a PNG reader is in the pixels when libpng gives up; row -1 before the rows, or in
// an interlaced picture, whose passes have no one row to name.
struct TPngPlace {
    std::int64_t Row = -1;
    std::int64_t Height = 0;
};

// Errors are not printed; the picture is unreadable, for the reason libpng gives.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp message) {
    if (const auto* place = static_cast<const TPngPlace*>(png_get_error_ptr(png))) {
        try {
            RefuseDamaged(PngFault(message != nullptr ? message : "", place->Row, place->Height));
        } catch (...) {
            // Nothing may pass through libpng's C frames; the picture is refused all the same.
        }
    }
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
        FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &FPlace, JumpOnError, IgnoreWarning);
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
        FPlace.Height = FHeight;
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
                FPlace.Row = FPasses == 1 ? y : -1;
                png_read_row(FPng, image.Row(y), nullptr);
            }
        }
        return true;
    }

    // Reads the next row of a picture that is not interlaced.
    bool ReadRow(std::uint8_t* row) {
        if (setjmp(png_jmpbuf(FPng)) != 0) {
            return false;
        }
        ++FPlace.Row;
        png_read_row(FPng, row, nullptr);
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
    bool Interlaced() const { return FPasses > 1; }

private:
    TStream& FSource;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
    png_uint_32 FWidth = 0;
    png_uint_32 FHeight = 0;
    int FPasses = 1;
    bool FOpaque = true;
    TPngPlace FPlace;
};

std::uint32_t GetBig32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// The bytes the joined IDAT data must inflate to: every row of every pass with its filter byte.
std::uint64_t FilteredBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                            bool interlaced) {
    const auto rows = [&](std::uint64_t columns, std::uint64_t count) {
        return columns == 0 || count == 0 ? 0 : count * (1 + (columns * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) {
        return rows(width, height);
    }
    // Adam7: first column and row of each pass, and the steps between them.
    constexpr std::array<std::array<std::uint32_t, 4>, 7> Passes = {{{0, 0, 8, 8},
                                                                     {4, 0, 8, 8},
                                                                     {0, 4, 4, 8},
                                                                     {2, 0, 4, 4},
                                                                     {0, 2, 2, 4},
                                                                     {1, 0, 2, 2},
                                                                     {0, 1, 1, 2}}};
    std::uint64_t total = 0;
    for (const auto& pass : Passes) {
        const std::uint64_t columns =
            width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const std::uint64_t count =
            height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += rows(columns, count);
    }
    return total;
}

// Whether the file's pixel data could give every row: its IDAT chunks are inflated (into a
// small buffer that is thrown away) until they give as many bytes as the rows need. False
// only when they certainly cannot: the data ends, is cut short or does not inflate before
// that; everything else is left to the decoder. Run before a large picture is allocated, so
// that a small file claiming a big picture costs no more than reading it.
bool PixelDataLongEnough(TStream& source, std::int64_t start) {
    source.Seek(start);
    std::uint8_t head[8 + 8 + 13];
    if (ReadFully(source, head, sizeof head) != sizeof head ||
        std::memcmp(head + 12, "IHDR", 4) != 0 || GetBig32(head + 8) != 13) {
        return true;
    }
    const std::uint8_t* ihdr = head + 16;
    const std::uint32_t width = GetBig32(ihdr);
    const std::uint32_t height = GetBig32(ihdr + 4);
    const int depth = ihdr[8];
    const int colourType = ihdr[9];
    int channels = 0;
    switch (colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return true;
    }
    const std::uint64_t needed = FilteredBytes(width, height, channels * depth, ihdr[12] != 0);

    // The buffers come first, so that a failed allocation leaves no stream to end.
    std::vector<std::uint8_t> input(std::size_t{64} << 10);
    std::vector<std::uint8_t> output(std::size_t{64} << 10);
    z_stream zlib{};
    if (inflateInit(&zlib) != Z_OK) {
        return true;
    }
    std::uint64_t inflated = 0;
    bool inIdat = false;
    bool enough = false;
    bool failed = false;
    std::uint8_t crc[4];
    if (ReadFully(source, crc, sizeof crc) != sizeof crc) {
        failed = true;
    }
    while (!enough && !failed) {
        std::uint8_t chunk[8];
        if (ReadFully(source, chunk, sizeof chunk) != sizeof chunk) {
            failed = true;
            break;
        }
        std::uint64_t length = GetBig32(chunk);
        const bool idat = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        if (!idat) {
            if (inIdat || std::memcmp(chunk + 4, "IEND", 4) == 0) {
                failed = true; // the decoder reads no IDAT data after another chunk
                break;
            }
            source.Seek(source.Position() + static_cast<std::int64_t>(length) + 4);
            continue;
        }
        inIdat = true;
        while (length > 0 && !enough && !failed) {
            const auto piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, input.size()));
            if (ReadFully(source, input.data(), piece) != piece) {
                failed = true;
                break;
            }
            length -= piece;
            zlib.next_in = input.data();
            zlib.avail_in = static_cast<uInt>(piece);
            while (zlib.avail_in > 0 && !enough) {
                zlib.next_out = output.data();
                zlib.avail_out = static_cast<uInt>(output.size());
                const int status = inflate(&zlib, Z_NO_FLUSH);
                inflated += output.size() - zlib.avail_out;
                enough = inflated >= needed;
                if (!enough && status != Z_OK) {
                    failed = true; // ended early, or data that does not inflate
                    break;
                }
            }
        }
        if (!enough && !failed && ReadFully(source, crc, sizeof crc) != sizeof crc) {
            failed = true;
        }
    }
    inflateEnd(&zlib);
    if (failed && !enough) {
        const bool interlaced = ihdr[12] != 0;
        const std::uint64_t rowBytes = height > 0 ? needed / height : 0;
        if (interlaced || rowBytes == 0) {
            RefuseDamaged("pixel data ends early");
        } else {
            RefuseDataEnds(static_cast<std::int64_t>(inflated / rowBytes) + 1, height);
        }
        return false;
    }
    return true;
}

// Reads the header; a large picture's data must be long enough for its rows (the check costs a
// pass over the data; below this size a cut file costs little anyway).
bool ReadCheckedHeader(TStream& source, TPngReader& reader) {
    const std::int64_t start = source.Position();
    if (!reader.ReadHeader()) {
        return false;
    }
    constexpr std::uint64_t CheckedPixels = std::uint64_t{1} << 24;
    if (std::uint64_t{reader.Width()} * reader.Height() >= CheckedPixels) {
        const std::int64_t resume = source.Position();
        if (!PixelDataLongEnough(source, start)) {
            return false;
        }
        source.Seek(resume);
    }
    return true;
}

class TPngRows : public TRowSource {
public:
    explicit TPngRows(TStream& source) : FReader(source) {}

    bool Open(TStream& source) {
        if (!ReadCheckedHeader(source, FReader) || FReader.Interlaced()) {
            return false;
        }
        FRow.resize(std::size_t{FReader.Width()} * 4);
        FResolution = FReader.Resolution();
        return true;
    }

    int Width() const override { return static_cast<int>(FReader.Width()); }
    int Height() const override { return static_cast<int>(FReader.Height()); }
    TResolution Resolution() const override { return FResolution; }
    bool MayHaveAlpha() const override { return !FReader.Opaque(); }
    const std::uint8_t* NextRow() override {
        if (FFailed || FNext >= FReader.Height() || !FReader.ReadRow(FRow.data())) {
            FFailed = true;
            return nullptr;
        }
        ++FNext;
        return FRow.data();
    }

private:
    TPngReader FReader;
    TResolution FResolution;
    std::vector<std::uint8_t> FRow;
    png_uint_32 FNext = 0;
    bool FFailed = false;
};

} // namespace

std::unique_ptr<TRowSource> OpenPngRows(TStream& source) {
    auto rows = std::make_unique<TPngRows>(source);
    if (!rows->Open(source)) {
        return nullptr;
    }
    return rows;
}

bool DecodePng(TStream& source, TDecodedImage& image) {
    image.Clear();
    TPngReader reader(source);
    if (!ReadCheckedHeader(source, reader)) {
        return false;
    }
    if (!image.Allocate(reader.Width(), reader.Height())) {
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
