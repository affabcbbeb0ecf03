/*
 * Reads a picture file's pixel size, resolution and, on request, its orientation for the page
 * rule. ReadPictureGeometry opens the file, finds its format from the first bytes, rewinds, and
 * hands the stream to FromHeaders. FromHeaders takes one route per format: the JPEG info reader,
 * the TIFF reader's first page, a claimed size plus a resolution read straight from the PNG chunks
 * or the bitmap header, or a full decode for any other format. Exif orientation is read last from
 * the same stream, except for TIFF, which gives its page's own orientation. Running out of memory
 * in FromHeaders gives none rather than an exception.
 */
#include "core/PictureGeometry.h"

#include "base/FileSource.h"
#include "codec/ClaimedSize.h"
#include "codec/ExifReader.h"
#include "codec/GdiPlusPicture.h"
#include "codec/TiffReader.h"
#include "pdf/JpegInfo.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace mosaro {

namespace {

std::uint32_t Big32(const std::uint8_t* p) {
    // Big-endian, the order PNG uses for chunk lengths and pHYs values.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::int32_t Little32(const std::uint8_t* p) {
    // Little-endian, as bitmap headers store them; the cast back keeps a stored negative value
    // negative.
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// The pHYs chunk's density when its unit is the metre, as the PNG readers take it; chunks are
// walked from the signature to the image data.
TResolution PngResolution(TStream& file) {
    constexpr int MaxChunks = 1000;
    // The walk starts past the 8-byte signature and stops after MaxChunks chunks, so a file of
    // endless small chunks still ends.
    std::int64_t position = 8;
    for (int chunk = 0; chunk < MaxChunks; ++chunk) {
        file.Seek(position);
        std::uint8_t head[8];
        if (ReadFully(file, head, sizeof head) != sizeof head) {
            return {};
        }
        const std::uint32_t length = Big32(head);
        // pHYs must come before the image data, so reaching IDAT or IEND means the file has no
        // resolution.
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) {
            return {};
        }
        if (std::memcmp(head + 4, "pHYs", 4) == 0) {
            std::uint8_t data[9];
            // pHYs holds 9 bytes: pixels per unit across, then down, then a unit byte where 1 is
            // the metre; any other length or unit gives no resolution.
            if (length != sizeof data || ReadFully(file, data, sizeof data) != sizeof data ||
                data[8] != 1) {
                return {};
            }
            return ResolutionFromDensity(TDensityUnit::Metre, Big32(data), Big32(data + 4));
        }
        // Length, type, data and check sum.
        position += 12 + static_cast<std::int64_t>(length);
    }
    return {};
}

// The pixels per metre of a bitmap's information header (none in the old core header).
TResolution BmpResolution(TStream& file) {
    // The 14-byte file header is followed by the info header, whose size at 14 is below 40 for the
    // core header; pixels per metre across and down sit at 38 and 42.
    std::uint8_t head[46];
    file.Seek(0);
    if (ReadFully(file, head, sizeof head) != sizeof head || Little32(head + 14) < 40) {
        return {};
    }
    return ResolutionFromDensity(TDensityUnit::Metre, Little32(head + 38), Little32(head + 42));
}

std::optional<TPictureGeometry> FromHeaders(TFileSource& file, TPictureFormat format,
                                            bool readOrientation,
                                            std::unique_ptr<TGdiPlusPicture>* decoded) {
    TPictureGeometry geometry;
    switch (format) {
    case TPictureFormat::Jpeg: {
        TJpegInfo info;
        // Failed is checked too, so a read error during parsing is not taken for a sound header.
        if (!ReadJpegInfo(file, info) || file.Failed()) {
            return std::nullopt;
        }
        geometry = {info.Width, info.Height, info.Resolution, 1};
        break;
    }
    case TPictureFormat::Tiff: {
        TTiffReader tiff(file);
        if (!tiff.Open()) {
            return std::nullopt;
        }
        const TTiffPage& page = tiff.Page();
        // TIFF returns here with its page's orientation, so the Exif read below is skipped for it.
        return TPictureGeometry{page.Width, page.Height, page.Resolution,
                                readOrientation ? page.Orientation : 1};
    }
    case TPictureFormat::Png:
    case TPictureFormat::Bmp: {
        const TClaimedSize size = ReadClaimedSize(file);
        // Pixels() of 0 means no usable size was found; sides beyond the int32 range are refused
        // because the geometry holds int32.
        if (size.Pixels() == 0 || size.Width > INT32_MAX || size.Height > INT32_MAX) {
            return std::nullopt;
        }
        geometry.PixelWidth = static_cast<std::int32_t>(size.Width);
        geometry.PixelHeight = static_cast<std::int32_t>(size.Height);
        // Both resolution readers seek for themselves, so it does not matter where ReadClaimedSize
        // left the stream.
        geometry.Resolution =
            format == TPictureFormat::Png ? PngResolution(file) : BmpResolution(file);
        break;
    }
    default: {
        // The size of these is what their decoder makes of them (a GIF's screen, a HEIF
        // picture turned as it records), so they are decoded as the job decodes them.
        auto picture = std::make_unique<TGdiPlusPicture>();
        picture->LoadFromFile(file);
        if (picture->Empty() || picture->Width() <= 0 || picture->Height() <= 0) {
            return std::nullopt;
        }
        geometry = {picture->Width(), picture->Height(), picture->Resolution(), 1};
        // The decoded picture is handed over only when the caller asks for it; otherwise it is
        // freed when this case ends.
        if (decoded != nullptr) {
            *decoded = std::move(picture);
        }
        break;
    }
    }
    if (readOrientation) {
        geometry.Orientation = ReadExifInfo(file).Orientation;
    }
    return geometry;
}

} // namespace

std::optional<TPictureGeometry> ReadPictureGeometry(const std::string& path, bool readOrientation,
                                                    std::unique_ptr<TGdiPlusPicture>* decoded) {
    TFileSource file;
    if (!file.Open(path)) {
        return std::nullopt;
    }
    // The buffer is zero-filled so a file shorter than the signature still gives defined bytes;
    // got says how many bytes are real.
    std::uint8_t start[PictureSignatureBytes] = {};
    const std::size_t got = ReadFully(file, start, sizeof start);
    if (file.ReadError() != 0) {
        return std::nullopt;
    }
    const TPictureFormat format = DetectPictureFormat(start, got);
    if (format == TPictureFormat::None) {
        return std::nullopt;
    }
    // The header readers are handed the stream at its first byte.
    file.Seek(0);
    try {
        return FromHeaders(file, format, readOrientation, decoded);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace mosaro
