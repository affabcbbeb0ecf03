#include "codec/BmpDecoder.h"

#include "base/FileSource.h"
#include "codec/PictureRefusal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace mosaro {

namespace {

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitFields = 3;
constexpr std::uint32_t BiAlphaBitFields = 6;

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Byte ranges of the file through one buffer that moves forward with the decoder, so that the
// file is read once, in order, and never held whole. Positions count from where the stream
// stood when the window was made.
class TByteWindow {
public:
    explicit TByteWindow(TStream& stream)
        : FStream(stream), FOrigin(stream.Position()),
          FSize(static_cast<std::uint64_t>(std::max<std::int64_t>(stream.Size() - FOrigin, 0))) {}

    std::uint64_t Size() const { return FSize; }
    // Where position 0 lies in the stream.
    std::int64_t Origin() const { return FOrigin; }

    // count bytes at position, valid until the next call; none when the data ends before.
    const std::uint8_t* At(std::uint64_t position, std::size_t count) {
        if (position >= FStart && position - FStart <= FLength &&
            count <= FLength - (position - FStart)) {
            return FBuffer.data() + (position - FStart);
        }
        if (position > FSize || count > FSize - position) {
            return nullptr;
        }
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(count, MinRead), FSize - position));
        if (FBuffer.size() < want) {
            FBuffer.resize(want);
        }
        FStart = position;
        FStream.Seek(FOrigin + static_cast<std::int64_t>(position));
        FLength = ReadFully(FStream, FBuffer.data(), want);
        if (FLength < count) {
            return nullptr; // the file shrank while it was read
        }
        return FBuffer.data();
    }

private:
    static constexpr std::size_t MinRead = std::size_t{256} << 10;

    TStream& FStream;
    std::int64_t FOrigin;
    std::uint64_t FSize;
    std::vector<std::uint8_t> FBuffer;
    std::uint64_t FStart = 0;
    std::size_t FLength = 0;
};

// One colour channel of a 16- or 32-bit pixel, given by its bit mask.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;

    explicit TChannel(std::uint32_t mask) : Mask(mask) {
        if (mask != 0) {
            Shift = std::countr_zero(mask);
            Max = mask >> Shift;
        }
    }
    std::uint8_t Value(std::uint32_t pixel, std::uint8_t absent) const {
        if (Max == 0) {
            return absent;
        }
        const std::uint64_t value = (pixel & Mask) >> Shift;
        return static_cast<std::uint8_t>((value * 255 + Max / 2) / Max);
    }
};

struct THeader {
    std::uint32_t HeaderSize = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool TopDown = false;
    int BitsPerPixel = 0;
    std::uint32_t Compression = BiRgb;
    std::uint32_t ColoursUsed = 0;
    // Pixels per metre; 0 or less when not stated.
    std::int32_t XPixelsPerMetre = 0;
    std::int32_t YPixelsPerMetre = 0;
    std::uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool AlphaDeclared = false;
    std::size_t PaletteOffset = 0;
    std::size_t PaletteEntrySize = 4;
};

// A bitmap whose pixels are stored in a way the decoder does not read.
bool RefuseKind(const THeader& header) {
    if (header.Compression == 4 || header.Compression == 5) {
        RefusePicture("bitmaps holding JPEG or PNG data are not supported");
    } else {
        RefusePicture("bitmaps of " + std::to_string(header.BitsPerPixel) +
                      " bits per pixel with compression " + std::to_string(header.Compression) +
                      " are not supported");
    }
    return false;
}

bool ReadHeader(const std::uint8_t* data, std::size_t size, THeader& header) {
    if (size < FileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
        RefuseDamaged("data ends within the header");
        return false;
    }
    const std::uint8_t* dib = data + FileHeaderSize;
    header.HeaderSize = Get32(dib);
    const std::uint32_t headerSize = header.HeaderSize;
    if (headerSize != CoreHeaderSize && headerSize != InfoHeaderSize && headerSize != 52 &&
        headerSize != 56 && headerSize != 64 && headerSize != 108 && headerSize != 124) {
        // No header is shorter than the oldest one's.
        if (headerSize < CoreHeaderSize) {
            RefuseDamaged("it gives its header a size of " + std::to_string(headerSize) + " bytes");
        } else {
            RefusePicture("bitmaps with a header of " + std::to_string(headerSize) +
                          " bytes are not supported");
        }
        return false;
    }
    if (size - FileHeaderSize < headerSize) {
        RefuseDamaged("data ends within the header");
        return false;
    }
    if (headerSize == CoreHeaderSize) {
        header.Width = Get16(dib + 4);
        header.Height = Get16(dib + 6);
        header.BitsPerPixel = Get16(dib + 10);
        header.PaletteEntrySize = 3;
    } else {
        header.Width = static_cast<std::int32_t>(Get32(dib + 4));
        header.Height = static_cast<std::int32_t>(Get32(dib + 8));
        header.BitsPerPixel = Get16(dib + 14);
        header.Compression = Get32(dib + 16);
        header.XPixelsPerMetre = static_cast<std::int32_t>(Get32(dib + 24));
        header.YPixelsPerMetre = static_cast<std::int32_t>(Get32(dib + 28));
        header.ColoursUsed = Get32(dib + 32);
    }
    if (header.Height < 0) {
        header.TopDown = true;
        header.Height = -header.Height;
    }
    header.PaletteOffset = FileHeaderSize + headerSize;

    const int bits = header.BitsPerPixel;
    switch (header.Compression) {
    case BiRgb:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            return RefuseKind(header);
        }
        if (headerSize == CoreHeaderSize && (bits == 16 || bits == 32)) {
            return RefuseKind(header);
        }
        break;
    case BiRle8:
    case BiRle4:
        // Run-length pixels are always stored bottom-up.
        if (bits != (header.Compression == BiRle8 ? 8 : 4) || header.TopDown) {
            return RefuseKind(header);
        }
        break;
    case BiBitFields:
    case BiAlphaBitFields:
        // The 64-byte header uses these numbers for Huffman and RLE24, which are not read.
        if ((bits != 16 && bits != 32) || headerSize == 64) {
            return RefuseKind(header);
        }
        break;
    default:
        return RefuseKind(header);
    }

    if (bits == 16) {
        header.Masks[0] = 0x7C00;
        header.Masks[1] = 0x03E0;
        header.Masks[2] = 0x001F;
    } else if (bits == 32) {
        header.Masks[0] = 0x00FF0000;
        header.Masks[1] = 0x0000FF00;
        header.Masks[2] = 0x000000FF;
    }
    const bool bitFields =
        header.Compression == BiBitFields || header.Compression == BiAlphaBitFields;
    if (headerSize == InfoHeaderSize && bitFields) {
        // The masks follow the 40-byte header.
        const std::size_t count = header.Compression == BiAlphaBitFields ? 4 : 3;
        if (size < header.PaletteOffset + count * 4) {
            RefuseDamaged("data ends within the header");
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            header.Masks[i] = Get32(data + header.PaletteOffset + i * 4);
        }
        header.PaletteOffset += count * 4;
        header.AlphaDeclared = count == 4 && header.Masks[3] != 0;
    } else if (headerSize >= 52 && headerSize != 64) {
        if (bitFields) {
            for (std::size_t i = 0; i < 3; ++i) {
                header.Masks[i] = Get32(dib + 40 + i * 4);
            }
        }
        if (headerSize >= 56 && (bits == 16 || bits == 32)) {
            header.Masks[3] = Get32(dib + 52);
            header.AlphaDeclared = header.Masks[3] != 0;
        }
    }
    // A size of nothing is refused with its reason by the size check.
    return PictureSizeAllowed(header.Width, header.Height);
}

// Reads the colour table into BGRA entries; indices past its end draw black.
std::vector<std::uint32_t> ReadPalette(TByteWindow& file, const THeader& header,
                                       std::uint64_t pixelOffset) {
    std::vector<std::uint32_t> palette(256, 0xFF000000U);
    if (header.BitsPerPixel > 8) {
        return palette;
    }
    std::size_t count = std::size_t{1} << header.BitsPerPixel;
    if (header.ColoursUsed != 0) {
        count = std::min<std::size_t>(count, header.ColoursUsed);
    }
    const std::uint64_t end = std::min(pixelOffset, file.Size());
    if (end <= header.PaletteOffset) {
        return palette;
    }
    count = std::min<std::size_t>(count, (end - header.PaletteOffset) / header.PaletteEntrySize);
    const std::uint8_t* table = file.At(header.PaletteOffset, count * header.PaletteEntrySize);
    if (table == nullptr) {
        return palette;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = table + i * header.PaletteEntrySize;
        palette[i] =
            0xFF000000U | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
    }
    return palette;
}

void PutColour(std::uint8_t* pixel, std::uint32_t bgra) {
    pixel[0] = static_cast<std::uint8_t>(bgra);
    pixel[1] = static_cast<std::uint8_t>(bgra >> 8);
    pixel[2] = static_cast<std::uint8_t>(bgra >> 16);
    pixel[3] = static_cast<std::uint8_t>(bgra >> 24);
}

void DecodeRow(const std::uint8_t* source, std::uint8_t* target, int width, const THeader& header,
               const std::vector<std::uint32_t>& palette, const TChannel* channels) {
    switch (header.BitsPerPixel) {
    case 1:
        for (int x = 0; x < width; ++x, target += 4) {
            PutColour(target, palette[source[x >> 3] >> (7 - (x & 7)) & 1]);
        }
        break;
    case 4:
        for (int x = 0; x < width; ++x, target += 4) {
            const std::uint8_t byte = source[x >> 1];
            PutColour(target, palette[(x & 1) != 0 ? byte & 0x0F : byte >> 4]);
        }
        break;
    case 8:
        for (int x = 0; x < width; ++x, target += 4) {
            PutColour(target, palette[source[x]]);
        }
        break;
    case 24: {
        // Whole-word moves where the byte order allows; the last pixel is copied bytewise so no
        // read passes the row's end.
        int x = 0;
        for (; std::endian::native == std::endian::little && x + 1 < width;
             ++x, target += 4, source += 3) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, source, 4);
            pixel |= 0xFF000000U;
            std::memcpy(target, &pixel, 4);
        }
        for (; x < width; ++x, target += 4, source += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 255;
        }
        break;
    }
    default: {
        const bool wide = header.BitsPerPixel == 32;
        for (int x = 0; x < width; ++x, target += 4) {
            const std::uint32_t value =
                wide ? Get32(source + std::size_t{4} * x) : Get16(source + std::size_t{2} * x);
            target[0] = channels[2].Value(value, 0);
            target[1] = channels[1].Value(value, 0);
            target[2] = channels[0].Value(value, 0);
            target[3] = header.AlphaDeclared ? channels[3].Value(value, 255) : 255;
        }
        break;
    }
    }
}

// Uncompressed rows that the file ends before: where, counted in the order they are stored.
void RefuseRowsCutShort(std::uint64_t offset, std::uint64_t size, std::uint64_t stride,
                        std::int64_t height) {
    if (offset >= size) {
        RefuseDamaged("data ends before the pixel data");
        return;
    }
    RefuseDataEnds(static_cast<std::int64_t>((size - offset) / stride) + 1, height);
}

bool DecodeUncompressed(TByteWindow& file, std::uint64_t offset, const THeader& header,
                        const std::vector<std::uint32_t>& palette, TDecodedImage& image) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(header.Width) * header.BitsPerPixel;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const auto rowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
    // The last row's padding may be missing; every pixel must be there.
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(header.Height - 1) + rowBytes;
    const std::uint64_t size = file.Size();
    if (offset > size || needed > size - offset) {
        RefuseRowsCutShort(offset, size, stride, header.Height);
        return false;
    }
    if (!image.Allocate(header.Width, header.Height)) {
        return false;
    }
    const TChannel channels[4] = {TChannel(header.Masks[0]), TChannel(header.Masks[1]),
                                  TChannel(header.Masks[2]), TChannel(header.Masks[3])};
    for (int row = 0; row < image.Height; ++row) {
        const int y = header.TopDown ? row : image.Height - 1 - row;
        const std::uint8_t* source =
            file.At(offset + stride * static_cast<std::uint64_t>(row), rowBytes);
        if (source == nullptr) {
            return false;
        }
        DecodeRow(source, image.Row(y), image.Width, header, palette, channels);
    }
    return true;
}

// Walks the run-length codes, giving put(x, y, index) for each pixel drawn (y counted from the
// bottom row); false when the data is cut short before the picture is complete enough.
template <typename TPut>
bool WalkRunLength(TByteWindow& file, std::uint64_t offset, const THeader& header, TPut&& put) {
    const std::uint64_t size = file.Size();
    if (offset >= size) {
        RefuseDamaged("data ends before the pixel data");
        return false;
    }
    const bool fourBits = header.Compression == BiRle4;
    const auto width = static_cast<int>(header.Width);
    const auto height = static_cast<int>(header.Height);
    int x = 0;
    int y = 0; // counted from the bottom row
    std::uint64_t pos = offset;
    while (y < height) {
        if (size - pos < 2) {
            // Data ending within the last row is complete enough; earlier is truncated.
            if (y == height - 1) {
                return true;
            }
            RefuseDataEnds(y + 1, height);
            return false;
        }
        const std::uint8_t* pair = file.At(pos, 2);
        if (pair == nullptr) {
            RefuseDataEnds(y + 1, height);
            return false;
        }
        const int count = pair[0];
        const int code = pair[1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i, ++x) {
                put(x, y, fourBits ? ((i & 1) != 0 ? code & 0x0F : code >> 4) : code);
            }
            continue;
        }
        if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            const std::uint8_t* delta = size - pos < 2 ? nullptr : file.At(pos, 2);
            if (delta == nullptr) {
                RefuseDataEnds(y + 1, height);
                return false;
            }
            x = std::min(x + delta[0], width);
            y += delta[1];
            pos += 2;
        } else {
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            const std::uint8_t* run = size - pos < bytes ? nullptr : file.At(pos, bytes);
            if (run == nullptr) {
                RefuseDataEnds(y + 1, height);
                return false;
            }
            for (int i = 0; i < code && x < width; ++i, ++x) {
                const std::uint8_t byte = run[fourBits ? i / 2 : i];
                put(x, y, fourBits ? ((i & 1) != 0 ? byte & 0x0F : byte >> 4) : byte);
            }
            pos += std::min<std::uint64_t>(padded, size - pos);
        }
    }
    return true;
}

// Run-length pixels; pixels the data skips stay transparent. The codes are walked once
// without pixels first, so that data cut short is refused before the picture is allocated
// (a few bytes may claim a picture of a gigabyte).
bool DecodeRunLength(TByteWindow& file, std::uint64_t offset, const THeader& header,
                     const std::vector<std::uint32_t>& palette, TDecodedImage& image) {
    if (!WalkRunLength(file, offset, header, [](int, int, int) {}) ||
        !image.Allocate(header.Width, header.Height)) {
        return false;
    }
    std::fill(image.Bgra.begin(), image.Bgra.end(), 0);
    const int height = image.Height;
    return WalkRunLength(file, offset, header, [&](int x, int y, int index) {
        PutColour(image.Row(height - 1 - y) + std::size_t{4} * x, palette[index]);
    });
}

// What the decoder needs before the pixels: the header, where the pixels start and the colour
// table. False for a file that is no bitmap the decoder reads.
bool ReadLayout(TByteWindow& file, THeader& header, std::uint64_t& offset,
                std::vector<std::uint32_t>& palette) {
    // Everything up to the end of the largest header and its bit masks.
    constexpr std::size_t HeaderBytes = FileHeaderSize + 124 + 16;
    const auto headerSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), HeaderBytes));
    const std::uint8_t* start = file.At(0, headerSize);
    if (start == nullptr || !ReadHeader(start, headerSize, header)) {
        return false;
    }
    offset = Get32(start + 10);
    if (offset < header.PaletteOffset) {
        // A broken offset: the pixels follow the colour table.
        std::size_t entries = 0;
        if (header.BitsPerPixel <= 8) {
            entries = std::size_t{1} << header.BitsPerPixel;
            if (header.ColoursUsed != 0) {
                entries = std::min<std::size_t>(entries, header.ColoursUsed);
            }
        }
        offset = header.PaletteOffset + entries * header.PaletteEntrySize;
    }
    palette = ReadPalette(file, header, offset);
    return true;
}

// Uncompressed rows, top row first. Rows are read a block at a time, the block ending at the
// row asked for when the file stores them bottom-up, so that the file is read once whichever
// way its rows run.
class TBmpRows : public TRowSource {
public:
    explicit TBmpRows(TStream& stream) : FStream(stream), FFile(stream) {}

    bool Open() {
        if (!ReadLayout(FFile, FHeader, FOffset, FPalette) || FHeader.AlphaDeclared ||
            FHeader.Compression == BiRle8 || FHeader.Compression == BiRle4) {
            return false;
        }
        const std::uint64_t rowBits =
            static_cast<std::uint64_t>(FHeader.Width) * FHeader.BitsPerPixel;
        FStride = (rowBits + 31) / 32 * 4;
        FRowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
        // The last row's padding may be missing; every pixel must be there.
        const std::uint64_t needed =
            FStride * static_cast<std::uint64_t>(FHeader.Height - 1) + FRowBytes;
        const std::uint64_t size = FFile.Size();
        if (FOffset > size || needed > size - FOffset) {
            RefuseRowsCutShort(FOffset, size, FStride, FHeader.Height);
            return false;
        }
        FBlockRows =
            static_cast<int>(std::clamp<std::uint64_t>(BlockBytes / FStride, 1, FHeader.Height));
        FRow.resize(static_cast<std::size_t>(FHeader.Width) * 4);
        return true;
    }

    int Width() const override { return static_cast<int>(FHeader.Width); }
    int Height() const override { return static_cast<int>(FHeader.Height); }
    TResolution Resolution() const override {
        return ResolutionFromDensity(TDensityUnit::Metre, FHeader.XPixelsPerMetre,
                                     FHeader.YPixelsPerMetre);
    }
    bool MayHaveAlpha() const override { return false; }

    const std::uint8_t* NextRow() override {
        const int height = Height();
        if (FNext >= height) {
            return nullptr;
        }
        const int stored = FHeader.TopDown ? FNext : height - 1 - FNext;
        ++FNext;
        const std::uint8_t* source = StoredRow(stored);
        if (source == nullptr) {
            return nullptr;
        }
        const TChannel channels[4] = {TChannel(FHeader.Masks[0]), TChannel(FHeader.Masks[1]),
                                      TChannel(FHeader.Masks[2]), TChannel(FHeader.Masks[3])};
        DecodeRow(source, FRow.data(), Width(), FHeader, FPalette, channels);
        return FRow.data();
    }

private:
    static constexpr std::uint64_t BlockBytes = std::uint64_t{1} << 20;

    // Row stored'th in the file (0 first), from the block, which is read when it lacks it.
    const std::uint8_t* StoredRow(int stored) {
        if (stored < FBlockFirst || stored >= FBlockFirst + FBlockCount) {
            const int height = Height();
            FBlockFirst = FHeader.TopDown ? stored : std::max(0, stored - FBlockRows + 1);
            FBlockCount = std::min(FBlockRows, height - FBlockFirst);
            const std::uint64_t start = FStride * static_cast<std::uint64_t>(FBlockFirst);
            // The last row may lack its padding.
            const auto bytes = static_cast<std::size_t>(
                FStride * static_cast<std::uint64_t>(FBlockCount - 1) + FRowBytes);
            FBlock.resize(bytes);
            FStream.Seek(FFile.Origin() + static_cast<std::int64_t>(FOffset + start));
            if (ReadFully(FStream, FBlock.data(), bytes) != bytes) {
                FBlockCount = 0;
                return nullptr; // the file shrank while it was read
            }
        }
        return FBlock.data() + FStride * static_cast<std::uint64_t>(stored - FBlockFirst);
    }

    TStream& FStream;
    TByteWindow FFile;
    THeader FHeader;
    std::uint64_t FOffset = 0;
    std::vector<std::uint32_t> FPalette;
    std::uint64_t FStride = 0;
    std::size_t FRowBytes = 0;
    int FBlockRows = 1;
    int FBlockFirst = 0;
    int FBlockCount = 0;
    std::vector<std::uint8_t> FBlock;
    std::vector<std::uint8_t> FRow;
    int FNext = 0;
};

// Run-length pixels, which come in no order a row could be taken in, held at their own depth:
// one byte per pixel for its colour index and one bit for whether the data drew it at all
// (pixels it skips are transparent).
class TBmpRunLengthRows : public TRowSource {
public:
    explicit TBmpRunLengthRows(TStream& stream) : FFile(stream) {}

    bool Open() {
        if (!ReadLayout(FFile, FHeader, FOffset, FPalette) ||
            (FHeader.Compression != BiRle8 && FHeader.Compression != BiRle4) ||
            !WalkRunLength(FFile, FOffset, FHeader, [](int, int, int) {})) {
            return false;
        }
        const auto width = static_cast<std::size_t>(FHeader.Width);
        const auto pixels = width * static_cast<std::size_t>(FHeader.Height);
        CountPixelBytesAllocated(pixels + pixels / 8);
        FIndices.assign(pixels, 0);
        FDrawn.assign(pixels, false);
        const int height = Height();
        const bool walked = WalkRunLength(FFile, FOffset, FHeader, [&](int x, int y, int index) {
            const std::size_t at = static_cast<std::size_t>(height - 1 - y) * width + x;
            FIndices[at] = static_cast<std::uint8_t>(index);
            FDrawn[at] = true;
        });
        FSkipped = std::find(FDrawn.begin(), FDrawn.end(), false) != FDrawn.end();
        FRow.resize(width * 4);
        return walked;
    }

    int Width() const override { return static_cast<int>(FHeader.Width); }
    int Height() const override { return static_cast<int>(FHeader.Height); }
    TResolution Resolution() const override {
        return ResolutionFromDensity(TDensityUnit::Metre, FHeader.XPixelsPerMetre,
                                     FHeader.YPixelsPerMetre);
    }
    bool MayHaveAlpha() const override { return FSkipped; }

    const std::uint8_t* NextRow() override {
        if (FNext >= Height()) {
            return nullptr;
        }
        const auto width = static_cast<std::size_t>(FHeader.Width);
        const std::size_t start = static_cast<std::size_t>(FNext) * width;
        ++FNext;
        for (std::size_t x = 0; x < width; ++x) {
            PutColour(FRow.data() + x * 4, FDrawn[start + x] ? FPalette[FIndices[start + x]] : 0);
        }
        return FRow.data();
    }

private:
    TByteWindow FFile;
    THeader FHeader;
    std::uint64_t FOffset = 0;
    std::vector<std::uint32_t> FPalette;
    TPixelBuffer FIndices;
    std::vector<bool> FDrawn;
    bool FSkipped = false;
    std::vector<std::uint8_t> FRow;
    int FNext = 0;
};

} // namespace

std::unique_ptr<TRowSource> OpenBmpRows(TStream& stream) {
    const std::int64_t start = stream.Position();
    auto rows = std::make_unique<TBmpRows>(stream);
    if (rows->Open()) {
        return rows;
    }
    stream.Seek(start);
    auto runLength = std::make_unique<TBmpRunLengthRows>(stream);
    if (runLength->Open()) {
        return runLength;
    }
    return nullptr;
}

bool DecodeBmp(TStream& stream, TDecodedImage& image) {
    image.Clear();
    TByteWindow file(stream);
    THeader header;
    std::uint64_t offset = 0;
    std::vector<std::uint32_t> palette;
    if (!ReadLayout(file, header, offset, palette)) {
        return false;
    }
    const bool decoded = header.Compression == BiRle8 || header.Compression == BiRle4
                             ? DecodeRunLength(file, offset, header, palette, image)
                             : DecodeUncompressed(file, offset, header, palette, image);
    if (!decoded) {
        image.Clear();
        return false;
    }
    image.Resolution =
        ResolutionFromDensity(TDensityUnit::Metre, header.XPixelsPerMetre, header.YPixelsPerMetre);
    const bool runLength = header.Compression == BiRle8 || header.Compression == BiRle4;
    if (!runLength && !header.AlphaDeclared) {
        return true; // every pixel was written opaque
    }
    image.ScanAlpha();
    if (image.HasAlpha && header.AlphaDeclared) {
        // Writers that declare an alpha mask but leave every alpha value 0 mean an opaque
        // picture; taken literally the picture would vanish.
        bool allClear = true;
        for (std::size_t i = 3; i < image.Bgra.size(); i += 4) {
            if (image.Bgra[i] != 0) {
                allClear = false;
                break;
            }
        }
        if (allClear) {
            for (std::size_t i = 3; i < image.Bgra.size(); i += 4) {
                image.Bgra[i] = 255;
            }
            image.HasAlpha = false;
        }
    }
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, TDecodedImage& image) {
    image.Clear();
    if (data == nullptr) {
        return false;
    }
    TMemoryReader stream(data, size);
    return DecodeBmp(stream, image);
}

} // namespace mosaro
