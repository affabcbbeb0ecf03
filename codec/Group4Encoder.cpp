/*
 * Encodes a packed one-bit picture as CCITT Group 4 by having libtiff write a one-strip TIFF into
 * memory, then copying out only that strip's bytes. The rows are inverted into a tightly packed
 * buffer, and CodeStrip sets the fields and writes it. The strip's offset and byte count are then
 * read back, checked against the written bytes, and copied into coded. Each callback reaches the
 * same TMemoryFile through the handle, so it must outlive the TIFF handle.
 */
#include "codec/Group4Encoder.h"

#include "codec/TiffClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <tiffio.h>

namespace mosaro {

namespace {

// The TIFF file libtiff writes, kept in memory: only its one strip is wanted.
struct TMemoryFile {
    // Grows only through writes; Position may lie beyond its end after a seek.
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Position = 0;
};

TMemoryFile& FileOf(thandle_t handle) {
    return *static_cast<TMemoryFile*>(handle);
}

tmsize_t ReadProc(thandle_t handle, void* target, tmsize_t count) {
    TMemoryFile& file = FileOf(handle);
    // Reading at or past the end gives 0 bytes. Otherwise at most what is left is copied, e.g. 10
    // asked at position 95 of 100 gives 5.
    if (count <= 0 || file.Position >= file.Bytes.size()) {
        return 0;
    }
    const auto taken = std::min<std::uint64_t>(static_cast<std::uint64_t>(count),
                                               file.Bytes.size() - file.Position);
    std::memcpy(target, file.Bytes.data() + file.Position, taken);
    file.Position += taken;
    return static_cast<tmsize_t>(taken);
}

// No exception may pass through libtiff's C frames: running out of memory is a failed write.
tmsize_t WriteProc(thandle_t handle, void* source, tmsize_t count) {
    TMemoryFile& file = FileOf(handle);
    if (count < 0) {
        return -1;
    }
    const std::uint64_t end = file.Position + static_cast<std::uint64_t>(count);
    try {
        // A write past the end, also after a seek beyond it, grows the buffer; resize fills any
        // gap with zeros.
        if (end > file.Bytes.size()) {
            file.Bytes.resize(end);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(file.Bytes.data() + file.Position, source, static_cast<std::size_t>(count));
    file.Position = end;
    return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TMemoryFile& file = FileOf(handle);
    std::uint64_t base = 0;
    // Any other whence is taken as SEEK_SET, from 0. The position is not bounded by the size.
    if (whence == SEEK_CUR) {
        base = file.Position;
    } else if (whence == SEEK_END) {
        base = file.Bytes.size();
    }
    file.Position = base + offset;
    return file.Position;
}

int CloseProc(thandle_t /*handle*/) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return FileOf(handle).Bytes.size();
}

// Messages are dropped: a failure shows in the result, and the job reports the picture.
int IgnoreMessage(TIFF* /*tiff*/, void* /*user*/, const char* /*module*/, const char* /*format*/,
                  va_list /*arguments*/) {
    return 1;
}

bool CodeStrip(TIFF* tiff, std::vector<std::uint8_t>& ink, int width, int height) {
    // The && chain stops at the first field libtiff refuses. All rows go into one strip, so strip
    // 0 is the whole page.
    const bool fieldsSet =
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) == 1 &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) == 1 &&
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
        TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) == 1 &&
        // Group 4 codes 1 bits as black runs: the strip holds ink as 1, white as 0.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1 &&
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height)) == 1;
    return fieldsSet &&
           TIFFWriteEncodedStrip(tiff, 0, ink.data(), static_cast<tmsize_t>(ink.size())) >= 0;
}

} // namespace

bool EncodeGroup4(const std::uint8_t* rows, std::size_t rowBytes, int width, int height,
                  std::vector<std::uint8_t>& coded) {
    // Cleared first so that every failure leaves coded empty.
    coded.clear();
    // Each input row must hold at least the packed width, e.g. width 10 needs 2 bytes.
    if (rows == nullptr || width <= 0 || height <= 0 ||
        rowBytes < (static_cast<std::size_t>(width) + 7) / 8) {
        return false;
    }
    // libtiff's rows are packed without padding beyond the byte; ink is 1.
    const std::size_t stripRowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> ink(stripRowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* target = ink.data() + stripRowBytes * static_cast<std::size_t>(y);
        for (std::size_t i = 0; i < stripRowBytes; ++i) {
            // Whole bytes are inverted, so input 0 bits become ink; the rows' bytes past
            // stripRowBytes are dropped.
            target[i] = static_cast<std::uint8_t>(~row[i]);
        }
    }

    TMemoryFile file;
    // tiff is declared after file, so it is destroyed first while its handle still points at a
    // live file.
    const TTiffHandle tiff =
        OpenTiffClient("group4", "w", &file, {ReadProc, WriteProc, SeekProc, CloseProc, SizeProc},
                       IgnoreMessage, nullptr);
    if (!tiff || !CodeStrip(tiff.get(), ink, width, height)) {
        return false;
    }
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    // The strip must lie wholly inside the bytes written and be non-empty before it is copied;
    // only strip 0 exists.
    if (TIFFGetField(tiff.get(), TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || offsets == nullptr ||
        counts == nullptr || offsets[0] > file.Bytes.size() ||
        counts[0] > file.Bytes.size() - offsets[0] || counts[0] == 0) {
        return false;
    }
    const auto begin = file.Bytes.begin() + static_cast<std::ptrdiff_t>(offsets[0]);
    coded.assign(begin, begin + static_cast<std::ptrdiff_t>(counts[0]));
    return true;
}

} // namespace mosaro
