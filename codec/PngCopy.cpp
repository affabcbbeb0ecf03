#include "codec/PngCopy.h"

#include "base/FileSource.h"
#include "codec/DecodedImage.h"
#include "codec/PictureRefusal.h"
#include "codec/PngRowFilter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <zlib.h>

namespace mosaro {

namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFF;
// The file gamma that needs no correction for display (1 / 2.2, in units of 1 / 100000). The
// decoder corrects a file's gamma for display; files with any other value keep that route, so
// that their pixels stay as they were.
constexpr std::uint32_t DisplayGamma = 45455;
constexpr std::size_t Piece = std::size_t{1} << 16;

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3]));
}

constexpr std::uint32_t IHDR = ChunkType("IHDR");
constexpr std::uint32_t PLTE = ChunkType("PLTE");
constexpr std::uint32_t IDAT = ChunkType("IDAT");
constexpr std::uint32_t IEND = ChunkType("IEND");
constexpr std::uint32_t tRNS = ChunkType("tRNS");
constexpr std::uint32_t gAMA = ChunkType("gAMA");
constexpr std::uint32_t pHYs = ChunkType("pHYs");

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool IsLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Critical chunks have an upper-case first letter; a reader must know them.
bool IsCritical(std::uint32_t type) {
    return (type & 0x20000000U) == 0;
}

// Follows the inflated rows: every row must start with a filter type from 0 to 4, and there
// must be exactly as many bytes as the rows need. A palette picture whose palette defines
// fewer entries than its indices can reach has its rows reconstructed to find the largest
// index used; rows to keep are reconstructed too, and appended to keep.
class TRowCheck {
public:
    TRowCheck(std::uint64_t rowBytes, std::uint64_t rows, bool findLargestIndex, std::int32_t width,
              std::int32_t bits, std::vector<std::uint8_t>* keep)
        : FRowBytes(rowBytes), FTotal((rowBytes + 1) * rows), FWidth(width), FBits(bits),
          FKeep(keep), FFindLargestIndex(findLargestIndex) {
        if (FKeep != nullptr) {
            FKeep->reserve(static_cast<std::size_t>(rowBytes * rows));
        }
        if (findLargestIndex || FKeep != nullptr) {
            FRow.assign(static_cast<std::size_t>(rowBytes), 0);
            FAbove.assign(static_cast<std::size_t>(rowBytes), 0);
        }
    }

    // False when the bytes break the rows' form or go past their end.
    bool Take(const std::uint8_t* bytes, std::size_t count) {
        if (count > FTotal - FSeen) {
            FTooMuch = true;
            return false;
        }
        if (!FRow.empty()) {
            return Reconstruct(bytes, count);
        }
        const std::uint64_t rowLength = FRowBytes + 1;
        std::uint64_t at = FSeen % rowLength == 0 ? 0 : rowLength - FSeen % rowLength;
        for (; at < count; at += rowLength) {
            if (bytes[at] > 4) {
                FSeen += at; // the rows before the bad one are whole
                return false;
            }
        }
        FSeen += count;
        return true;
    }

    bool Complete() const { return FSeen == FTotal; }
    // Rows whose bytes have all come.
    std::uint64_t RowsDone() const { return FSeen / (FRowBytes + 1); }
    // More bytes came than the rows need.
    bool TooMuch() const { return FTooMuch; }
    int LargestIndex() const { return FLargestIndex; }

private:
    bool Reconstruct(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = bytes[i];
            if (FColumn == 0) {
                if (byte > 4) {
                    FSeen += i;
                    return false;
                }
                FFilter = byte;
                FColumn = 1;
                continue;
            }
            const auto x = static_cast<std::size_t>(FColumn - 1);
            // Palette samples have one byte per pixel at most: the filters look one byte back.
            const int left = x > 0 ? FRow[x - 1] : 0;
            const int up = FAbove[x];
            const int upLeft = x > 0 ? FAbove[x - 1] : 0;
            int predicted = 0;
            switch (FFilter) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = PaethPredictor(left, up, upLeft);
                break;
            default:
                break;
            }
            FRow[x] = static_cast<std::uint8_t>(byte + predicted);
            if (++FColumn == FRowBytes + 1) {
                if (FKeep != nullptr) {
                    FKeep->insert(FKeep->end(), FRow.begin(), FRow.end());
                }
                if (FFindLargestIndex) {
                    ScanIndices();
                }
                FRow.swap(FAbove);
                FColumn = 0;
            }
        }
        FSeen += count;
        return true;
    }

    void ScanIndices() {
        const int perByte = 8 / FBits;
        const int mask = (1 << FBits) - 1;
        for (std::int32_t x = 0; x < FWidth; ++x) {
            const int shift = 8 - FBits * (x % perByte + 1);
            FLargestIndex = std::max(FLargestIndex, (FRow[x / perByte] >> shift) & mask);
        }
    }

    const std::uint64_t FRowBytes;
    const std::uint64_t FTotal;
    const std::int32_t FWidth;
    const std::int32_t FBits;
    std::vector<std::uint8_t>* const FKeep;
    const bool FFindLargestIndex;
    std::uint64_t FSeen = 0;
    std::vector<std::uint8_t> FRow;
    std::vector<std::uint8_t> FAbove;
    std::uint64_t FColumn = 0;
    std::uint8_t FFilter = 0;
    int FLargestIndex = 0;
    bool FTooMuch = false;
};

// Inflates the IDAT data as it comes and hands the rows to the check; the output is thrown
// away. The zlib stream must end exactly with the last IDAT byte.
class TInflateCheck {
public:
    TInflateCheck() {
        if (inflateInit(&FStream) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    TInflateCheck(const TInflateCheck&) = delete;
    TInflateCheck& operator=(const TInflateCheck&) = delete;
    ~TInflateCheck() { inflateEnd(&FStream); }

    bool Take(const std::uint8_t* data, std::size_t count, TRowCheck& rows) {
        if (count == 0) {
            return true;
        }
        if (FEnded) {
            return false;
        }
        FStream.next_in = const_cast<std::uint8_t*>(data);
        FStream.avail_in = static_cast<uInt>(count);
        // Runs until the input is used and zlib has nothing more to give for it.
        for (;;) {
            FStream.next_out = FOut.data();
            FStream.avail_out = static_cast<uInt>(FOut.size());
            const int status = inflate(&FStream, Z_NO_FLUSH);
            const std::size_t produced = FOut.size() - FStream.avail_out;
            if (produced > 0 && !rows.Take(FOut.data(), produced)) {
                return false;
            }
            if (status == Z_STREAM_END) {
                FEnded = true;
                return FStream.avail_in == 0;
            }
            if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            }
            if (status == Z_BUF_ERROR) {
                return FStream.avail_in == 0;
            }
            if (status != Z_OK) {
                return false;
            }
            if (FStream.avail_in == 0 && FStream.avail_out != 0) {
                return true;
            }
        }
    }

    bool Ended() const { return FEnded; }

private:
    z_stream FStream{};
    std::array<std::uint8_t, Piece> FOut{};
    bool FEnded = false;
};

struct THeader {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int Bits = 0;
    int ColourType = 0;
    int Interlace = 0;
};

// What IHDR's values allow: false for a header no reader accepts.
bool HeaderValid(const THeader& header, const std::uint8_t* data) {
    if (header.Width == 0 || header.Height == 0 || header.Width > MaxChunkLength ||
        header.Height > MaxChunkLength || data[10] != 0 || data[11] != 0 || header.Interlace > 1) {
        return false;
    }
    const int bits = header.Bits;
    switch (header.ColourType) {
    case 0:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    case 3:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    case 2:
    case 4:
    case 6:
        return bits == 8 || bits == 16;
    default:
        return false;
    }
}

// Whether the copy serves the header's form: no interlace, no alpha channel, grey of up to 8
// bits, RGB of 8 bits, any palette.
bool HeaderCopyable(const THeader& header) {
    if (header.Interlace != 0) {
        return false;
    }
    switch (header.ColourType) {
    case 0:
    case 3:
        return header.Bits <= 8;
    case 2:
        return header.Bits == 8;
    default:
        return false;
    }
}

class TPngWalk {
public:
    TPngWalk(TStream& source, TStream& idat, TPngCopyInfo& info)
        : FSource(source), FIdat(idat), FInfo(info) {}

    TPngCopyCheck Run() {
        std::array<std::uint8_t, 8> signature{};
        if (ReadFully(FSource, signature.data(), signature.size()) != signature.size() ||
            signature != Signature) {
            return Damaged("no PNG signature");
        }
        for (;;) {
            std::uint8_t head[8];
            const std::size_t got = ReadFully(FSource, head, sizeof head);
            if (got == 0 && FIdatStarted) {
                // The file ends after whole chunks once the pixel data has begun: it is whole
                // if the data is (a missing IEND loses nothing).
                return Finish();
            }
            if (got != sizeof head) {
                return DataEnds();
            }
            const std::uint32_t length = BigEndian32(head);
            const std::uint32_t type = BigEndian32(head + 4);
            if (length > MaxChunkLength || !IsLetter(head[4]) || !IsLetter(head[5]) ||
                !IsLetter(head[6]) || !IsLetter(head[7])) {
                return Damaged("a chunk of a bad length or name");
            }
            if ((type == IHDR) != (FChunks == 0)) {
                return Damaged("the header chunk is missing or out of place");
            }
            ++FChunks;
            FCrc = crc32(0, head + 4, 4);
            if (FIdatStarted && type != IDAT) {
                if (!FInflate.Ended() || !FRows->Complete()) {
                    return DataEnds();
                }
                FIdatDone = true;
            }
            if (type == IDAT && FIdatDone) {
                // IDAT data after other chunks: data after the zlib stream, or out of place.
                return Damaged("pixel data after other chunks");
            }
            const TPngCopyCheck verdict = Chunk(type, length);
            if (verdict != TPngCopyCheck::Copyable) {
                return verdict;
            }
            if (!CrcMatches()) {
                // A damaged ancillary chunk (a text, a time) costs only itself: decoders drop
                // it and read the picture, so the decoder judges the file.
                return IsCritical(type) ? Damaged("check sum error in its " +
                                                  std::string(head + 4, head + 8) + " chunk")
                                        : TPngCopyCheck::Decode;
            }
            if (type == IEND) {
                return Finish();
            }
        }
    }

private:
    static TPngCopyCheck Damaged(const std::string& why) {
        RefuseDamaged(why);
        return TPngCopyCheck::Damaged;
    }

    // The file or its pixel data ends early: where, once the rows have begun.
    TPngCopyCheck DataEnds() const {
        if (!FRows) {
            return Damaged("data ends before the pixel data");
        }
        if (FRows->RowsDone() >= FHeader.Height) {
            return Damaged("the file ends within a chunk after its pixel data");
        }
        RefuseDataEnds(static_cast<std::int64_t>(FRows->RowsDone()) + 1, FHeader.Height);
        return TPngCopyCheck::Damaged;
    }

    // Pixel data that breaks the rows' form: a filter type no row has, data that does not
    // inflate, or more than the rows need.
    TPngCopyCheck BadPixelData() const {
        const std::uint64_t row = FRows->RowsDone();
        if (FRows->TooMuch() || row >= FHeader.Height) {
            return Damaged("more pixel data than its rows need");
        }
        return Damaged("bad pixel data at row " + GroupedNumber(row + 1) + " of " +
                       GroupedNumber(FHeader.Height));
    }

    // Reads and judges one chunk's data; Copyable means "go on".
    TPngCopyCheck Chunk(std::uint32_t type, std::uint32_t length) {
        if (type == IHDR) {
            return Header(length);
        }
        if (type == IDAT) {
            return ImageData(length);
        }
        if (type == IEND) {
            return length == 0 ? TPngCopyCheck::Copyable : Damaged("bad end chunk");
        }
        if (!FIdatStarted) {
            if (type == PLTE) {
                return Palette(length);
            }
            if (type == tRNS) {
                return TPngCopyCheck::Decode;
            }
            if (type == gAMA || type == pHYs) {
                std::uint8_t data[9];
                const std::size_t expected = type == gAMA ? 4 : 9;
                if (length != expected) {
                    return TPngCopyCheck::Decode;
                }
                if (!ReadData(data, length)) {
                    return DataEnds();
                }
                if (type == gAMA) {
                    return BigEndian32(data) == DisplayGamma ? TPngCopyCheck::Copyable
                                                             : TPngCopyCheck::Decode;
                }
                if (data[8] == 1) {
                    constexpr double InchesPerMetre = 0.0254;
                    FInfo.ResolutionX = BigEndian32(data) * InchesPerMetre;
                    FInfo.ResolutionY = BigEndian32(data + 4) * InchesPerMetre;
                } else {
                    FInfo.ResolutionX = 0;
                    FInfo.ResolutionY = 0;
                }
                return TPngCopyCheck::Copyable;
            }
        }
        if (IsCritical(type)) {
            // PLTE after the data, or a critical chunk no reader knows.
            return TPngCopyCheck::Decode;
        }
        return Skip(length) ? TPngCopyCheck::Copyable : DataEnds();
    }

    TPngCopyCheck Header(std::uint32_t length) {
        std::uint8_t data[13];
        if (length != sizeof data || !ReadData(data, sizeof data)) {
            return Damaged("bad header chunk");
        }
        FHeader.Width = BigEndian32(data);
        FHeader.Height = BigEndian32(data + 4);
        FHeader.Bits = data[8];
        FHeader.ColourType = data[9];
        FHeader.Interlace = data[12];
        if (!HeaderValid(FHeader, data)) {
            return Damaged("bad header: no such size, depth or colour type");
        }
        if (!PictureSizeAllowed(FHeader.Width, FHeader.Height)) {
            return TPngCopyCheck::Damaged;
        }
        if (!HeaderCopyable(FHeader)) {
            return TPngCopyCheck::Decode;
        }
        FInfo.Width = static_cast<std::int32_t>(FHeader.Width);
        FInfo.Height = static_cast<std::int32_t>(FHeader.Height);
        FInfo.BitsPerComponent = FHeader.Bits;
        FInfo.Colours = FHeader.ColourType == 2 ? 3 : 1;
        return TPngCopyCheck::Copyable;
    }

    TPngCopyCheck Palette(std::uint32_t length) {
        // A suggested palette in an RGB file changes no pixel. Any other palette but the one
        // of a palette picture, a second one or one of an odd size is left to the decoder.
        if (FHeader.ColourType == 2) {
            return Skip(length) ? TPngCopyCheck::Copyable : DataEnds();
        }
        const std::uint32_t limit = 3U << FHeader.Bits;
        if (FHeader.ColourType != 3 || !FInfo.Palette.empty() || length == 0 || length % 3 != 0 ||
            length > std::min<std::uint32_t>(limit, 768)) {
            return TPngCopyCheck::Decode;
        }
        FInfo.Palette.resize(length);
        return ReadData(FInfo.Palette.data(), length) ? TPngCopyCheck::Copyable : DataEnds();
    }

    TPngCopyCheck ImageData(std::uint32_t length) {
        if (!FIdatStarted) {
            if (FHeader.ColourType == 3 && FInfo.Palette.empty()) {
                return Damaged("a palette picture without a palette");
            }
            const std::uint64_t rowBytes =
                (std::uint64_t{FHeader.Width} * FInfo.Colours * FHeader.Bits + 7) / 8;
            const std::uint64_t inflated = (rowBytes + 1) * FHeader.Height;
            // Even a poor encoder (fixed codes on noise) grows the rows by an eighth at most;
            // data beyond that is padding that the copy need not hold: it is decoded instead.
            FIdatLimit = inflated + inflated / 4 + 65536;
            const bool findLargestIndex =
                FHeader.ColourType == 3 &&
                FInfo.Palette.size() / 3 < (std::size_t{1} << FHeader.Bits);
            const bool oneBit = FHeader.Bits == 1 && FInfo.Colours == 1;
            FRows =
                std::make_unique<TRowCheck>(rowBytes, FHeader.Height, findLargestIndex, FInfo.Width,
                                            FHeader.Bits, oneBit ? &FInfo.OneBitRows : nullptr);
            FIdatStarted = true;
        }
        if (length > FIdatLimit - FIdatSize) {
            return TPngCopyCheck::Decode;
        }
        FIdatSize += length;
        // Read, added to the CRC, handed over and inflated a piece at a time.
        std::uint32_t left = length;
        while (left > 0) {
            const std::size_t part = std::min<std::size_t>(left, FBuffer.size());
            if (!ReadData(FBuffer.data(), part)) {
                // The rows the data gives before it ends tell where it ends.
                FInflate.Take(FBuffer.data(), FLastRead, *FRows);
                return DataEnds();
            }
            FIdat.Write(FBuffer.data(), part);
            if (!FInflate.Take(FBuffer.data(), part, *FRows)) {
                return BadPixelData();
            }
            left -= static_cast<std::uint32_t>(part);
        }
        return TPngCopyCheck::Copyable;
    }

    TPngCopyCheck Finish() {
        if (!FIdatStarted) {
            return Damaged("no pixel data");
        }
        if (!FInflate.Ended() || !FRows->Complete()) {
            return DataEnds();
        }
        if (FHeader.ColourType == 3) {
            const std::size_t used = static_cast<std::size_t>(FRows->LargestIndex()) + 1;
            if (used * 3 > FInfo.Palette.size()) {
                FInfo.Palette.resize(std::size_t{3} << FHeader.Bits, 0);
            }
        }
        return TPngCopyCheck::Copyable;
    }

    // Reads chunk data into out, adding it to the running CRC.
    bool ReadData(std::uint8_t* out, std::size_t count) {
        FLastRead = ReadFully(FSource, out, count);
        if (FLastRead != count) {
            return false;
        }
        for (std::size_t at = 0; at < count; at += Piece) {
            const std::size_t part = std::min(Piece, count - at);
            FCrc = crc32(FCrc, out + at, static_cast<uInt>(part));
        }
        return true;
    }

    bool Skip(std::uint32_t length) {
        std::uint32_t left = length;
        while (left > 0) {
            const std::size_t part = std::min<std::size_t>(left, FBuffer.size());
            if (!ReadData(FBuffer.data(), part)) {
                return false;
            }
            left -= static_cast<std::uint32_t>(part);
        }
        return true;
    }

    bool CrcMatches() {
        std::uint8_t stored[4];
        return ReadFully(FSource, stored, sizeof stored) == sizeof stored &&
               BigEndian32(stored) == FCrc;
    }

    TStream& FSource;
    TStream& FIdat;
    std::uint64_t FIdatSize = 0;
    TPngCopyInfo& FInfo;
    THeader FHeader;
    std::uint64_t FChunks = 0;
    uLong FCrc = 0;
    bool FIdatStarted = false;
    bool FIdatDone = false;
    std::uint64_t FIdatLimit = 0;
    // What the last ReadData got, all of it or what the file still had.
    std::size_t FLastRead = 0;
    std::unique_ptr<TRowCheck> FRows;
    TInflateCheck FInflate;
    std::vector<std::uint8_t> FBuffer = std::vector<std::uint8_t>(Piece);
};

} // namespace

TPngCopyCheck CheckPngCopy(TStream& source, TStream& idat, TPngCopyInfo& info) {
    info = TPngCopyInfo{};
    TPngWalk walk(source, idat, info);
    return walk.Run();
}

} // namespace mosaro
