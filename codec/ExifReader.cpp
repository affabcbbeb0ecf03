#include "codec/ExifReader.h"

#include "base/FileSource.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace mosaro {

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ExifIfdTag = 0x8769;
constexpr std::uint16_t DateTimeOriginalTag = 0x9003;

constexpr std::uint16_t AsciiType = 2;
constexpr std::uint16_t ShortType = 3;
constexpr std::uint16_t LongType = 4;
constexpr std::uint16_t IfdType = 13;

// "YYYY:MM:DD HH:MM:SS"
constexpr std::size_t DateTimeLength = 19;

// A JPEG has a few dozen segments before its scan; a walk that finds thousands is reading
// something hostile and gives up.
constexpr int MaxJpegSegments = 4096;

// A PNG has a handful of chunks before its image data; thousands mean something hostile.
constexpr int MaxPngChunks = 4096;

// libpng keeps no chunk larger than this for us (the Exif block included).
constexpr png_alloc_size_t MaxPngChunkBytes = 8U * 1024U * 1024U;

// Bounds-checked reads in the byte order of a TIFF block.
class TTiffView {
public:
    TTiffView(const std::uint8_t* data, std::size_t size, bool littleEndian)
        : Data(data), Size(size), LittleEndian(littleEndian) {}

    bool Contains(std::size_t offset, std::size_t count) const {
        return offset <= Size && count <= Size - offset;
    }
    bool U16(std::size_t offset, std::uint16_t& value) const {
        if (!Contains(offset, 2)) {
            return false;
        }
        const std::uint8_t* p = Data + offset;
        value = LittleEndian ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                             : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
        return true;
    }
    bool U32(std::size_t offset, std::uint32_t& value) const {
        if (!Contains(offset, 4)) {
            return false;
        }
        const std::uint8_t* p = Data + offset;
        value = LittleEndian ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24))
                             : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
        return true;
    }
    const std::uint8_t* At(std::size_t offset) const { return Data + offset; }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    bool LittleEndian;
};

struct TIfdEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::size_t ValueField = 0; // offset of the entry's 4-byte value or offset field
};

// Calls visit for each complete entry of the directory at offset; a directory cut short ends
// where its data ends.
template <typename TVisit>
void ForEachEntry(const TTiffView& tiff, std::size_t offset, TVisit visit) {
    std::uint16_t count = 0;
    if (!tiff.U16(offset, count)) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 2 + i * 12;
        TIfdEntry entry;
        if (!tiff.U16(at, entry.Tag) || !tiff.U16(at + 2, entry.Type) ||
            !tiff.U32(at + 4, entry.Count) || !tiff.Contains(at + 8, 4)) {
            return;
        }
        entry.ValueField = at + 8;
        visit(entry);
    }
}

bool TwoDigits(const std::uint8_t* p, int& value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') {
        return false;
    }
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// "YYYY:MM:DD HH:MM:SS" with a real calendar date; cameras without a clock write zeros or
// blanks, which mean no date.
std::optional<TExifDateTime> ParseDateTime(const std::uint8_t* p) {
    TExifDateTime value;
    int century = 0;
    int year = 0;
    if (!TwoDigits(p, century) || !TwoDigits(p + 2, year) || p[4] != ':' ||
        !TwoDigits(p + 5, value.Month) || p[7] != ':' || !TwoDigits(p + 8, value.Day) ||
        p[10] != ' ' || !TwoDigits(p + 11, value.Hour) || p[13] != ':' ||
        !TwoDigits(p + 14, value.Minute) || p[16] != ':' || !TwoDigits(p + 17, value.Second)) {
        return std::nullopt;
    }
    value.Year = century * 100 + year;
    if (value.Year == 0 || value.Month < 1 || value.Month > 12 || value.Day < 1 || value.Day > 31 ||
        value.Hour > 23 || value.Minute > 59 || value.Second > 60) {
        return std::nullopt;
    }
    return value;
}

// A source of bytes read at an offset: the file in memory, or a file on disk.
class TByteSource {
public:
    TByteSource() = default;
    TByteSource(const TByteSource&) = delete;
    TByteSource& operator=(const TByteSource&) = delete;
    virtual ~TByteSource() = default;
    // Copies count bytes from offset; false when they are not all there.
    virtual bool ReadAt(std::uint64_t offset, void* target, std::size_t count) = 0;
    virtual std::uint64_t Size() const = 0;
};

class TMemoryBytes : public TByteSource {
public:
    TMemoryBytes(const std::uint8_t* data, std::size_t size) : Data(data), DataSize(size) {}
    bool ReadAt(std::uint64_t offset, void* target, std::size_t count) override {
        if (offset > DataSize || count > DataSize - offset) {
            return false;
        }
        if (count > 0) {
            std::memcpy(target, Data + offset, count);
        }
        return true;
    }
    std::uint64_t Size() const override { return DataSize; }

private:
    const std::uint8_t* Data;
    std::size_t DataSize;
};

// Reads through a window of the file so that walking small segments costs few system calls.
class TFileBytes : public TByteSource {
public:
    TFileBytes(int descriptor, std::uint64_t size)
        : Descriptor(descriptor), FileSize(size), Window(WindowSize) {}
    bool ReadAt(std::uint64_t offset, void* target, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(target);
        while (count > 0) {
            if (offset < WindowStart || offset >= WindowStart + WindowFilled) {
                if (!Fill(offset)) {
                    return false;
                }
            }
            const auto inWindow = static_cast<std::size_t>(offset - WindowStart);
            const std::size_t taken = std::min(count, WindowFilled - inWindow);
            std::memcpy(out, Window.data() + inWindow, taken);
            out += taken;
            offset += taken;
            count -= taken;
        }
        return true;
    }
    std::uint64_t Size() const override { return FileSize; }

private:
    static constexpr std::size_t WindowSize = 64 * 1024;

    bool Fill(std::uint64_t offset) {
        WindowStart = offset;
        WindowFilled = 0;
        while (WindowFilled < WindowSize) {
            const ssize_t got =
                ::pread(Descriptor, Window.data() + WindowFilled, WindowSize - WindowFilled,
                        static_cast<off_t>(offset + WindowFilled));
            if (got <= 0) {
                break;
            }
            WindowFilled += static_cast<std::size_t>(got);
        }
        return WindowFilled > 0;
    }

    int Descriptor;
    std::uint64_t FileSize;
    std::vector<std::uint8_t> Window;
    std::uint64_t WindowStart = 0;
    std::size_t WindowFilled = 0;
};

// Walks the segments before the scan and reads the first APP1 segment that holds Exif data.
// Each segment is taken whole only when its declared length is inside the file.
TExifInfo ReadJpegExif(TByteSource& source) {
    std::uint64_t position = 2; // after SOI
    for (int segments = 0; segments < MaxJpegSegments; ++segments) {
        std::uint8_t byte = 0;
        if (!source.ReadAt(position, &byte, 1) || byte != 0xFF) {
            return {};
        }
        // Any number of fill bytes may come before the marker code.
        while (byte == 0xFF) {
            ++position;
            if (!source.ReadAt(position, &byte, 1)) {
                return {};
            }
        }
        const std::uint8_t marker = byte;
        ++position;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // standalone markers carry no length
        }
        if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) {
            return {}; // the scan, the end, or no JPEG marker at all: no Exif data before it
        }
        std::array<std::uint8_t, 2> lengthBytes{};
        if (!source.ReadAt(position, lengthBytes.data(), 2)) {
            return {};
        }
        const std::size_t length = (std::size_t{lengthBytes[0]} << 8) | lengthBytes[1];
        if (length < 2) {
            return {};
        }
        static constexpr std::array<std::uint8_t, 5> ExifName{'E', 'x', 'i', 'f', 0};
        // "Exif", a zero byte and a pad byte precede the TIFF block.
        constexpr std::size_t ExifHeaderSize = 6;
        if (marker == 0xE1 && length - 2 >= ExifHeaderSize) {
            std::vector<std::uint8_t> segment(length - 2);
            if (!source.ReadAt(position + 2, segment.data(), segment.size())) {
                return {}; // cut short: nothing past the file is read
            }
            if (std::equal(ExifName.begin(), ExifName.end(), segment.begin())) {
                return ParseExifBlock(segment.data() + ExifHeaderSize,
                                      segment.size() - ExifHeaderSize);
            }
        }
        position += length;
    }
    return {};
}

struct TPngSource {
    TByteSource* Bytes;
    std::uint64_t Position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (!source->Bytes->ReadAt(source->Position, out, count)) {
        png_error(png, "truncated");
    }
    source->Position += count;
}

void IgnorePngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

[[noreturn]] void JumpOnPngError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

// The read structures of one PNG, released however the reading ends.
class TPngHeaderReader {
public:
    TPngHeaderReader() = default;
    TPngHeaderReader(const TPngHeaderReader&) = delete;
    TPngHeaderReader& operator=(const TPngHeaderReader&) = delete;
    ~TPngHeaderReader() {
        if (Png != nullptr) {
            png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
        }
    }

    // Reads the chunks before the image data and copies the eXIf block, if any. libpng jumps
    // back here on any error; only trivially destructible locals live in this frame.
    bool ReadExifBlock(TPngSource& source, std::vector<std::uint8_t>& block) {
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnPngError,
                                     IgnorePngWarning);
        if (Png == nullptr) {
            return false;
        }
        Info = png_create_info_struct(Png);
        if (Info == nullptr) {
            return false;
        }
        if (setjmp(png_jmpbuf(Png)) != 0) {
            return false;
        }
        png_set_read_fn(Png, &source, ReadPngBytes);
        png_set_user_limits(Png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_set_chunk_malloc_max(Png, MaxPngChunkBytes);
        // Text and colour profiles are not needed here: skip them instead of inflating them.
        static constexpr png_byte Skipped[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt";
        png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_NEVER, Skipped, 5);
        png_read_info(Png, Info);
#ifdef PNG_eXIf_SUPPORTED
        png_uint_32 count = 0;
        png_bytep exif = nullptr;
        if (png_get_eXIf_1(Png, Info, &count, &exif) != 0 && exif != nullptr) {
            block.assign(exif, exif + count);
            return true;
        }
#else
        (void)block;
#endif
        return false;
    }

private:
    png_structp Png = nullptr;
    png_infop Info = nullptr;
};

// Walks the chunks before the image data: each must lie inside the file and be of a size
// libpng will keep, so that no chunk header can make libpng allocate what is not there.
bool PngChunksAreSound(TByteSource& source) {
    std::uint64_t position = 8; // after the signature
    for (int chunks = 0; chunks < MaxPngChunks; ++chunks) {
        std::array<std::uint8_t, 8> header{};
        if (!source.ReadAt(position, header.data(), header.size())) {
            return false;
        }
        const std::uint32_t length = (std::uint32_t{header[0]} << 24) |
                                     (std::uint32_t{header[1]} << 16) |
                                     (std::uint32_t{header[2]} << 8) | header[3];
        if (header[4] == 'I' && header[5] == 'D' && header[6] == 'A' && header[7] == 'T') {
            return true; // libpng stops reading here
        }
        // Length, type, data and CRC.
        const std::uint64_t end = position + 12 + std::uint64_t{length};
        if (length > MaxPngChunkBytes || end > source.Size()) {
            return false;
        }
        position = end;
    }
    return false;
}

TExifInfo ReadPngExif(TByteSource& source) {
    if (!PngChunksAreSound(source)) {
        return {};
    }
    TPngSource pngSource{&source, 0};
    std::vector<std::uint8_t> block;
    TPngHeaderReader reader;
    if (!reader.ReadExifBlock(pngSource, block)) {
        return {};
    }
    return ParseExifBlock(block.data(), block.size());
}

TExifInfo ReadExif(TByteSource& source) {
    std::array<std::uint8_t, 8> head{};
    if (source.ReadAt(0, head.data(), 2) && head[0] == 0xFF && head[1] == 0xD8) {
        return ReadJpegExif(source);
    }
    static constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P',  'N',  'G',
                                                              0x0D, 0x0A, 0x1A, 0x0A};
    if (source.ReadAt(0, head.data(), head.size()) && head == PngSignature) {
        return ReadPngExif(source);
    }
    return {};
}

} // namespace

TExifInfo ParseExifBlock(const std::uint8_t* data, std::size_t size) {
    TExifInfo info;
    if (data == nullptr || size < 8) {
        return info;
    }
    bool littleEndian = false;
    if (data[0] == 'I' && data[1] == 'I') {
        littleEndian = true;
    } else if (!(data[0] == 'M' && data[1] == 'M')) {
        return info;
    }
    const TTiffView tiff(data, size, littleEndian);
    std::uint16_t magic = 0;
    std::uint32_t firstIfd = 0;
    if (!tiff.U16(2, magic) || magic != 42 || !tiff.U32(4, firstIfd)) {
        return info;
    }

    bool orientationSeen = false;
    std::optional<std::uint32_t> exifIfd;
    ForEachEntry(tiff, firstIfd, [&](const TIfdEntry& entry) {
        if (entry.Tag == OrientationTag && !orientationSeen) {
            orientationSeen = true;
            std::uint16_t value = 0;
            if (entry.Type == ShortType && entry.Count >= 1 && tiff.U16(entry.ValueField, value) &&
                value >= 1 && value <= 8) {
                info.Orientation = value;
            }
        } else if (entry.Tag == ExifIfdTag && !exifIfd &&
                   (entry.Type == LongType || entry.Type == IfdType) && entry.Count == 1) {
            std::uint32_t offset = 0;
            if (tiff.U32(entry.ValueField, offset)) {
                exifIfd = offset;
            }
        }
    });

    // The Exif directory is read once; a pointer back to the first directory reads nothing new.
    if (exifIfd && *exifIfd != firstIfd) {
        ForEachEntry(tiff, *exifIfd, [&](const TIfdEntry& entry) {
            if (entry.Tag != DateTimeOriginalTag || info.DateTaken || entry.Type != AsciiType ||
                entry.Count < DateTimeLength) {
                return;
            }
            std::uint32_t offset = 0;
            if (!tiff.U32(entry.ValueField, offset) || !tiff.Contains(offset, DateTimeLength)) {
                return;
            }
            info.DateTaken = ParseDateTime(tiff.At(offset));
        });
    }
    return info;
}

TExifInfo ReadExifInfo(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) {
        return {};
    }
    TMemoryBytes source(data, size);
    return ReadExif(source);
}

TExifInfo ReadExifInfo(const TFileSource& file) {
    if (!file.IsOpen()) {
        return {};
    }
    TFileBytes source(file.Descriptor(), static_cast<std::uint64_t>(file.Size()));
    return ReadExif(source);
}

TExifInfo ReadExifInfoFromFile(const std::string& path) {
    TFileSource file;
    if (!file.Open(path)) {
        return {};
    }
    return ReadExifInfo(file);
}

} // namespace mosaro
