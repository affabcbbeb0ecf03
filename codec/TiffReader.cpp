#include "codec/TiffReader.h"

#include "base/FileSource.h"
#include "codec/Group4Check.h"
#include "codec/PictureRefusal.h"
#include "codec/TiffClient.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mosaro {

namespace {

// The largest single block libtiff may allocate for one file (a strip, a tag's values).
constexpr tmsize_t MaxTiffAllocation = tmsize_t{512} << 20;

// What libtiff's callbacks are handed.
struct TTiffClient {
    TStream& Source;
    // Set by libtiff's messages; cleared before the pixels of a page are read.
    bool Complained = false;
    // libtiff's latest message, in its words: what went wrong when Complained is set.
    std::string Message;
    // The current page is old-style JPEG (compression 6).
    bool OldStyleJpeg = false;
};

TStream& StreamOf(thandle_t handle) {
    return static_cast<TTiffClient*>(handle)->Source;
}

// No exception may pass through libtiff's C frames.
tmsize_t ReadProc(thandle_t handle, void* target, tmsize_t count) {
    if (count <= 0) {
        return 0;
    }
    try {
        return static_cast<tmsize_t>(
            ReadFully(StreamOf(handle), target, static_cast<std::size_t>(count)));
    } catch (...) {
        return -1;
    }
}

tmsize_t WriteProc(thandle_t /*handle*/, void* /*source*/, tmsize_t /*count*/) {
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TStream& stream = StreamOf(handle);
    try {
        std::int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = stream.Position();
        } else if (whence == SEEK_END) {
            base = stream.Size();
        }
        const auto target = static_cast<std::int64_t>(offset) + base;
        if (offset > static_cast<toff_t>(INT64_MAX / 2) || target < 0) {
            return static_cast<toff_t>(-1);
        }
        stream.Seek(target);
        return static_cast<toff_t>(stream.Position());
    } catch (...) {
        return static_cast<toff_t>(-1);
    }
}

int CloseProc(thandle_t /*handle*/) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<toff_t>(std::max<std::int64_t>(StreamOf(handle).Size(), 0));
}

int NoteMessage(TIFF* /*tiff*/, void* user, const char* /*module*/, const char* format,
                va_list arguments) {
    auto* client = static_cast<TTiffClient*>(user);
    client->Complained = true;
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    try {
        client->Message = text.data();
    } catch (...) {
        client->Message.clear(); // nothing may pass through libtiff's C frames
    }
    return 1;
}

// "page 2 of 5: " in a file of several pages, nothing in a file of one.
std::string PagePrefix(int page, int count) {
    return count > 1 ? "page " + std::to_string(page) + " of " + std::to_string(count) + ": "
                     : std::string();
}

// The first row (from 0) of the first strip that the file ends before, or -1 when every
// strip is whole (or the page is tiled).
std::int64_t FirstRowCutShort(TIFF* tiff, std::int64_t fileSize) {
    if (TIFFIsTiled(tiff) != 0 || fileSize < 0) {
        return -1;
    }
    std::uint32_t height = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    const std::uint32_t perPlane =
        rowsPerStrip == 0 ? 1
                          : std::max<std::uint32_t>(1, (height + rowsPerStrip - 1) / rowsPerStrip);
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, strip, &failed);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tiff, strip, &failed);
        if (failed == 0 && count > 0 &&
            (offset > static_cast<std::uint64_t>(fileSize) ||
             count > static_cast<std::uint64_t>(fileSize) - offset)) {
            return static_cast<std::int64_t>(strip % perPlane) * rowsPerStrip;
        }
    }
    return -1;
}

// What is wrong with a page whose data did not decode: where the file ends within it, else
// libtiff's words, else the row it failed at when known.
std::string DamageText(TIFF* tiff, const TTiffClient& client, std::int64_t failedRow = -1) {
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    const std::int64_t cut = FirstRowCutShort(tiff, client.Source.Size());
    if (cut >= 0) {
        return DataEndsText(std::min<std::int64_t>(cut, height) + 1, height);
    }
    if (client.Complained && !client.Message.empty()) {
        return LibraryWords(client.Message);
    }
    if (failedRow >= 0) {
        return "bad data at row " + GroupedNumber(static_cast<std::uint64_t>(failedRow) + 1) +
               " of " + GroupedNumber(height);
    }
    return "its picture data does not decode";
}

// Why libtiff cannot give a page's pixels: a compression it lacks, floating-point samples,
// else in its own words.
std::string UnsupportedKind(TIFF* tiff, const char* message) {
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t bits = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (TIFFIsCODECConfigured(compression) == 0) {
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        return "TIFF compression " +
               (codec != nullptr ? std::string(codec->name) : std::to_string(compression)) +
               " is not supported";
    }
    if (format == SAMPLEFORMAT_IEEEFP) {
        return std::to_string(bits) + "-bit floating-point TIFF samples are not supported";
    }
    std::string said = message;
    const std::string sorry = "Sorry, can not handle ";
    if (said.starts_with(sorry)) {
        said.erase(0, sorry.size());
    }
    return "this kind of TIFF is not supported: " + LibraryWords(said);
}

// Refuses a page whose data did not decode: for a compression libtiff lacks, which leaves
// the data as it is, or as damaged.
void RefusePage(TIFF* tiff, const TTiffClient& client, const std::string& pagePrefix,
                std::int64_t failedRow = -1) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsCODECConfigured(compression) == 0) {
        RefusePicture(pagePrefix + UnsupportedKind(tiff, ""));
    } else {
        RefuseDamaged(pagePrefix + DamageText(tiff, client, failedRow));
    }
}

// libtiff warns on every old-style JPEG page that the mode is deprecated, and again where it
// puts the page's tags right from the JPEG data it holds: those warnings come from its
// old-style JPEG functions and say nothing of the page's data. Damaged JPEG data is still
// reported, by libjpeg's own messages or as errors.
int NoteWarning(TIFF* tiff, void* user, const char* module, const char* format, va_list arguments) {
    const bool aboutTheMode = module != nullptr && std::strncmp(module, "OJPEG", 5) == 0;
    if (static_cast<TTiffClient*>(user)->OldStyleJpeg && aboutTheMode) {
        return 1;
    }
    return NoteMessage(tiff, user, module, format, arguments);
}

// What a CCITT or JPEG page needs to be copied: one strip of one plane, of the depth given.
bool OneStripOf(TIFF* tiff, std::uint16_t bits, std::uint16_t samples) {
    std::uint16_t pageBits = 0;
    std::uint16_t pageSamples = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &pageBits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &pageSamples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    return !TIFFIsTiled(tiff) && TIFFNumberOfStrips(tiff) == 1 && pageBits == bits &&
           pageSamples == samples && (samples == 1 || planar == PLANARCONFIG_CONTIG);
}

// How libtiff's CCITT decoder turns one decoded line, given as its runs, into pixels.
using TFaxFill = void (*)(unsigned char* row, std::uint32_t* runs, std::uint32_t* runsEnd,
                          std::uint32_t width);

// Checking a copied page's coded lines needs their runs, not their pixels: the decoder itself
// complains of a bad code, a line whose runs do not make the page's width, and data that ends
// early. Filling the rows cost about a third of the check.
void LeaveRowUnfilled(unsigned char* /*row*/, std::uint32_t* /*runs*/, std::uint32_t* /*runsEnd*/,
                      std::uint32_t /*width*/) {}

// Puts the page's own fill back when the check ends, for any later decode of its rows.
class TFaxFillRestorer {
public:
    TFaxFillRestorer(TIFF* tiff, TFaxFill fill) : FTiff(tiff), FFill(fill) {}
    TFaxFillRestorer(const TFaxFillRestorer&) = delete;
    TFaxFillRestorer& operator=(const TFaxFillRestorer&) = delete;
    ~TFaxFillRestorer() { TIFFSetField(FTiff, TIFFTAG_FAXFILLFUNC, FFill); }

private:
    TIFF* FTiff;
    TFaxFill FFill;
};

// Decodes the page's one CCITT strip without making its pixels. False when libtiff fails or
// complains; then client.Message says why.
bool CcittLinesDecode(TIFF* tiff, const TTiffClient& client) {
    const tmsize_t stripBytes = TIFFStripSize(tiff);
    TFaxFill pageFill = nullptr;
    if (stripBytes <= 0 || TIFFGetField(tiff, TIFFTAG_FAXFILLFUNC, &pageFill) != 1 ||
        pageFill == nullptr) {
        return false;
    }
    const TFaxFillRestorer restorer(tiff, pageFill);
    if (TIFFSetField(tiff, TIFFTAG_FAXFILLFUNC, &LeaveRowUnfilled) != 1) {
        return false;
    }
    // The decoder steps through these rows but, with nothing to fill, writes none of them: a
    // page of them costs no memory that is touched.
    const auto rows =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(stripBytes));
    return TIFFReadEncodedStrip(tiff, 0, rows.get(), stripBytes) == stripBytes &&
           !client.Complained;
}

TTiffCopy CopyOf(TIFF* tiff, TTiffPage& page) {
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) {
        return TTiffCopy::None;
    }
    if ((compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
        OneStripOf(tiff, 1, 1)) {
        page.BlackIs1 = photometric == PHOTOMETRIC_MINISBLACK;
        std::uint32_t options = 0;
        if (compression == COMPRESSION_CCITTFAX4) {
            TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &options);
            return (options & GROUP4OPT_UNCOMPRESSED) != 0 ? TTiffCopy::None : TTiffCopy::Group4;
        }
        TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options);
        if ((options & GROUP3OPT_UNCOMPRESSED) != 0) {
            return TTiffCopy::None;
        }
        page.ByteAligned = (options & GROUP3OPT_FILLBITS) != 0;
        return (options & GROUP3OPT_2DENCODING) != 0 ? TTiffCopy::Group3TwoD : TTiffCopy::Group3;
    }
    if (compression == COMPRESSION_JPEG &&
        ((photometric == PHOTOMETRIC_YCBCR && OneStripOf(tiff, 8, 3)) ||
         (photometric == PHOTOMETRIC_MINISBLACK && OneStripOf(tiff, 8, 1)))) {
        // Tables kept apart from the strip leave it no complete JPEG file.
        std::uint32_t tableBytes = 0;
        void* tables = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &tableBytes, &tables) == 1 && tableBytes > 0) {
            return TTiffCopy::None;
        }
        return TTiffCopy::Jpeg;
    }
    return TTiffCopy::None;
}

} // namespace

struct TTiffReader::TState {
    explicit TState(TStream& source) : Client{source, false, {}} {}
    TTiffClient Client;
    TTiffHandle Tiff;
    // Where the pages read so far keep their strips or tiles.
    std::unordered_set<std::uint64_t> DataOffsets;
};

namespace {

// Notes where the current page keeps its data; false when some of it is an earlier page's.
// Pages of one picture file never share data, and a file whose directories all point at one
// strip would make a few bytes ask for a decode per directory.
bool DataIsItsOwn(TIFF* tiff, std::unordered_set<std::uint64_t>& seen) {
    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    if (TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) !=
            1 ||
        offsets == nullptr || counts == nullptr) {
        return true; // no data to share; reading the page finds what is missing
    }
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < pieces; ++i) {
        if (counts[i] > 0 && !seen.insert(offsets[i]).second) {
            return false;
        }
    }
    return true;
}

// Why the chain of directories was refused while counting the pages.
void RefuseChain(const TTiffClient& client, tdir_t pages) {
    if (pages > MaxTiffPages) {
        RefusePicture("too many pages: more than " + GroupedNumber(MaxTiffPages));
        return;
    }
    const std::string& said = client.Message;
    if (said.find("loop") != std::string::npos || said.find("cycle") != std::string::npos) {
        RefuseDamaged("its chain of directories loops back to an earlier page");
        return;
    }
    RefuseDamaged("broken chain of directories" +
                  (client.Complained && !said.empty() ? ": " + LibraryWords(said) : ""));
}

// Whether the page's stored data can hold its rows, given the most its compression can pack
// into a byte: 64 for PackBits (128 bytes from two), 1032 for Deflate (a 258-byte match from
// two bits), 3641 for LZW (4096 bytes from a code of at least 9 bits). Other compressions pass:
// libtiff itself measures uncompressed strips, and the rest have no such bound. A small file
// claiming a large page is so refused before anything is allocated or decoded.
bool StoredDataCanFill(TIFF* tiff, std::int64_t fileSize) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    std::uint64_t mostPerByte = 0;
    switch (compression) {
    case COMPRESSION_PACKBITS:
        mostPerByte = 64;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        mostPerByte = 1032;
        break;
    case COMPRESSION_LZW:
        mostPerByte = 4096 * 8 / 9;
        break;
    default:
        return true;
    }
    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint64_t* counts = nullptr;
    if (TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) !=
            1 ||
        counts == nullptr) {
        return true; // reading the page finds what is missing
    }
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const auto file = static_cast<std::uint64_t>(std::max<std::int64_t>(fileSize, 0));
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < pieces && stored < file; ++i) {
        stored += std::min(counts[i], file);
    }
    stored = std::min(stored, file);
    std::uint32_t height = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t rows = TIFFScanlineSize64(tiff) * std::uint64_t{height} * planes;
    return rows / mostPerByte <= stored;
}

} // namespace

TTiffReader::TTiffReader(TStream& source) : F(std::make_unique<TState>(source)) {}

TTiffReader::~TTiffReader() = default;

bool TTiffReader::Open() {
    F->Tiff = OpenTiffClient("tiff", "rm", &F->Client,
                             {ReadProc, WriteProc, SeekProc, CloseProc, SizeProc}, NoteMessage,
                             &F->Client, MaxTiffAllocation, NoteWarning);
    if (!F->Tiff) {
        RefuseDamaged(F->Client.Complained ? LibraryWords(F->Client.Message)
                                           : std::string("no TIFF directory"));
        return false;
    }
    // Counting follows only the links between directories: any complaint on the way is a
    // broken or looping chain.
    F->Client.Complained = false;
    const tdir_t pages = TIFFNumberOfDirectories(F->Tiff.get());
    if (F->Client.Complained || pages < 1 || pages > MaxTiffPages) {
        RefuseChain(F->Client, pages);
        F->Tiff.reset();
        return false;
    }
    FPageCount = static_cast<int>(pages);
    FPagesRead = 1;
    ReadPageFields();
    DataIsItsOwn(F->Tiff.get(), F->DataOffsets);
    return true;
}

bool TTiffReader::NextPage() {
    if (!F->Tiff || FPagesRead >= FPageCount) {
        return false;
    }
    const std::string page = PagePrefix(FPagesRead + 1, FPageCount);
    F->Client.Complained = false;
    if (TIFFReadDirectory(F->Tiff.get()) != 1) {
        RefuseDamaged(page + "its directory cannot be read" +
                      (F->Client.Complained ? ": " + LibraryWords(F->Client.Message) : ""));
        return false;
    }
    if (!DataIsItsOwn(F->Tiff.get(), F->DataOffsets)) {
        RefuseDamaged(page + "its data is that of an earlier page");
        return false;
    }
    ++FPagesRead;
    ReadPageFields();
    return true;
}

void TTiffReader::ReadPageFields() {
    TIFF* tiff = F->Tiff.get();
    FPage = TTiffPage{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width > INT32_MAX || height > INT32_MAX) {
        RefusePicture(TooLargeText(width, height, MaxPicturePixels()));
        return;
    }
    FPage.Width = static_cast<int>(width);
    FPage.Height = static_cast<int>(height);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) == 1 && orientation >= 1 &&
        orientation <= 8) {
        FPage.Orientation = orientation;
    }
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 1 &&
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 1 &&
        (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        FPage.Resolution = ResolutionFromDensity(
            unit == RESUNIT_INCH ? TDensityUnit::Inch : TDensityUnit::Centimetre, x, y);
    }
    FPage.Copy = CopyOf(tiff, FPage);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    F->Client.OldStyleJpeg = compression == COMPRESSION_OJPEG;
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    FPage.Bilevel =
        bits == 1 && samples == 1 && !TIFFIsTiled(tiff) &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
}

bool TTiffReader::ReadBilevelRows(std::vector<std::uint8_t>& rows) {
    rows.clear();
    TIFF* tiff = F->Tiff.get();
    if (tiff == nullptr || !FPage.Bilevel || !PictureSizeAllowed(FPage.Width, FPage.Height) ||
        !StoredDataCanFill(tiff, F->Client.Source.Size())) {
        return false;
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(FPage.Width) + 7) / 8;
    if (static_cast<tmsize_t>(rowBytes) != TIFFScanlineSize(tiff)) {
        return false;
    }
    rows.resize(rowBytes * static_cast<std::size_t>(FPage.Height));
    F->Client.Complained = false;
    // Strips hold whole rows, in order; together they must fill the page.
    std::size_t filled = 0;
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    for (std::uint32_t strip = 0; strip < strips && filled < rows.size(); ++strip) {
        const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, rows.data() + filled,
                                                  static_cast<tmsize_t>(rows.size() - filled));
        if (got <= 0 || F->Client.Complained) {
            RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount),
                       static_cast<std::int64_t>(filled / rowBytes));
            rows.clear();
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled != rows.size()) {
        RefuseDamaged(PagePrefix(FPagesRead, FPageCount) +
                      DataEndsText(static_cast<std::int64_t>(filled / rowBytes) + 1, FPage.Height));
        rows.clear();
        return false;
    }
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        for (std::uint8_t& byte : rows) {
            byte = static_cast<std::uint8_t>(~byte);
        }
    }
    return true;
}

bool TTiffReader::ReadStoredData(std::vector<std::uint8_t>& data) {
    data.clear();
    TIFF* tiff = F->Tiff.get();
    if (tiff == nullptr || FPage.Copy == TTiffCopy::None ||
        !PictureSizeAllowed(FPage.Width, FPage.Height)) {
        return false;
    }
    const std::uint64_t stored = TIFFGetStrileByteCount(tiff, 0);
    if (stored == 0 || stored > static_cast<std::uint64_t>(F->Client.Source.Size())) {
        RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount));
        return false;
    }
    data.resize(static_cast<std::size_t>(stored));
    F->Client.Complained = false;
    if (TIFFReadRawStrip(tiff, 0, data.data(), static_cast<tmsize_t>(stored)) !=
            static_cast<tmsize_t>(stored) ||
        F->Client.Complained) {
        RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount));
        data.clear();
        return false;
    }
    if (FPage.Copy != TTiffCopy::Jpeg) {
        std::uint16_t fillOrder = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
        if (fillOrder == FILLORDER_LSB2MSB) {
            TIFFReverseBits(data.data(), static_cast<tmsize_t>(data.size()));
        }
        // The coded lines must give every row the page has: Group 4 lines are walked here,
        // which costs about half of libtiff's decode; Group 3 goes through libtiff, which
        // must read them without complaint.
        if (FPage.Copy == TTiffCopy::Group4) {
            const int sound = SoundGroup4Lines(data.data(), data.size(), FPage.Width, FPage.Height);
            if (sound < FPage.Height) {
                RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount), sound);
                data.clear();
                return false;
            }
        } else if (!CcittLinesDecode(tiff, F->Client)) {
            RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount));
            data.clear();
            return false;
        }
    }
    return true;
}

bool TTiffReader::Decode(TDecodedImage& image) {
    image.Clear();
    TIFF* tiff = F->Tiff.get();
    char message[1024] = {};
    if (tiff == nullptr || !PictureSizeAllowed(FPage.Width, FPage.Height)) {
        return false;
    }
    if (!StoredDataCanFill(tiff, F->Client.Source.Size())) {
        RefuseDamaged(PagePrefix(FPagesRead, FPageCount) +
                      "its stored data is too short for its rows");
        return false;
    }
    if (TIFFRGBAImageOK(tiff, message) != 1) {
        RefusePicture(PagePrefix(FPagesRead, FPageCount) + UnsupportedKind(tiff, message));
        return false;
    }
    F->Client.Complained = false;
    TIFFRGBAImage reader{};
    if (TIFFRGBAImageBegin(&reader, tiff, 1, message) != 1) {
        RefusePicture(PagePrefix(FPagesRead, FPageCount) + UnsupportedKind(tiff, message));
        return false;
    }
    bool read = false;
    {
        // Ended however the reading ends, a failed allocation included.
        const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&reader,
                                                                           &TIFFRGBAImageEnd);
        // Rows come as stored; the orientation is applied where the page is drawn.
        reader.req_orientation = static_cast<std::uint16_t>(FPage.Orientation);
        read = image.Allocate(FPage.Width, FPage.Height);
        if (read) {
            auto* raster = reinterpret_cast<std::uint32_t*>(image.Bgra.data());
            read = TIFFRGBAImageGet(&reader, raster, static_cast<std::uint32_t>(FPage.Width),
                                    static_cast<std::uint32_t>(FPage.Height)) == 1 &&
                   !F->Client.Complained;
        }
    }
    if (!read) {
        if (!image.Bgra.empty()) {
            RefusePage(tiff, F->Client, PagePrefix(FPagesRead, FPageCount));
        }
        image.Clear();
        return false;
    }
    // libtiff's pixels are red, green, blue, alpha with the colours premultiplied; over white
    // each colour gains what the alpha leaves uncovered.
    std::uint8_t* pixel = image.Bgra.data();
    const std::uint8_t* const end = pixel + image.Bgra.size();
    for (; pixel != end; pixel += 4) {
        std::uint32_t rgba = 0;
        std::memcpy(&rgba, pixel, sizeof rgba);
        const unsigned uncovered = 255U - TIFFGetA(rgba);
        pixel[0] = static_cast<std::uint8_t>(std::min(255U, TIFFGetB(rgba) + uncovered));
        pixel[1] = static_cast<std::uint8_t>(std::min(255U, TIFFGetG(rgba) + uncovered));
        pixel[2] = static_cast<std::uint8_t>(std::min(255U, TIFFGetR(rgba) + uncovered));
        pixel[3] = 0xFF;
    }
    image.HasAlpha = false;
    image.Resolution = FPage.Resolution;
    return true;
}

namespace {

// Rows of an 8-bit grey or RGB page read scanline by scanline; a libtiff complaint on the way
// makes the page damaged, as it does for the whole-page decode.
class TTiffScanlines : public TRowSource {
public:
    TTiffScanlines(TIFF* tiff, const TTiffPage& page, const TTiffClient& client,
                   std::string pagePrefix, int samples, bool invert)
        : FTiff(tiff), FPage(page), FClient(client), FPagePrefix(std::move(pagePrefix)),
          FSamples(samples), FInvert(invert),
          FScanline(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(tiff), 0))),
          FRow(static_cast<std::size_t>(page.Width) * 4) {}

    int Width() const override { return FPage.Width; }
    int Height() const override { return FPage.Height; }
    TResolution Resolution() const override { return FPage.Resolution; }
    bool MayHaveAlpha() const override { return false; }

    const std::uint8_t* NextRow() override {
        const auto needed = static_cast<std::size_t>(FPage.Width) * FSamples;
        if (FNext >= FPage.Height || FScanline.size() < needed) {
            return nullptr;
        }
        if (TIFFReadScanline(FTiff, FScanline.data(), static_cast<std::uint32_t>(FNext), 0) != 1 ||
            FClient.Complained) {
            RefusePage(FTiff, FClient, FPagePrefix, FNext);
            return nullptr;
        }
        ++FNext;
        const std::uint8_t* sample = FScanline.data();
        std::uint8_t* pixel = FRow.data();
        for (int x = 0; x < FPage.Width; ++x, sample += FSamples, pixel += 4) {
            if (FSamples == 1) {
                const std::uint8_t grey =
                    FInvert ? static_cast<std::uint8_t>(255 - *sample) : *sample;
                pixel[0] = pixel[1] = pixel[2] = grey;
            } else {
                pixel[0] = sample[2];
                pixel[1] = sample[1];
                pixel[2] = sample[0];
            }
            pixel[3] = 0xFF;
        }
        return FRow.data();
    }

private:
    TIFF* FTiff;
    const TTiffPage& FPage;
    const TTiffClient& FClient;
    std::string FPagePrefix;
    int FSamples;
    bool FInvert;
    std::vector<std::uint8_t> FScanline;
    std::vector<std::uint8_t> FRow;
    int FNext = 0;
};

} // namespace

std::unique_ptr<TRowSource> TTiffReader::OpenRows() {
    TIFF* tiff = F->Tiff.get();
    if (tiff == nullptr || FPage.Width <= 0 || FPage.Height <= 0 ||
        !PictureSizeAllowed(FPage.Width, FPage.Height) || TIFFIsTiled(tiff) != 0 ||
        !StoredDataCanFill(tiff, F->Client.Source.Size())) {
        return nullptr;
    }
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = 0xFFFF;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || bits != 8 ||
        format != SAMPLEFORMAT_UINT || extraCount != 0 ||
        (samples > 1 && planar != PLANARCONFIG_CONTIG)) {
        return nullptr;
    }
    const bool grey = samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK ||
                                       photometric == PHOTOMETRIC_MINISWHITE);
    const bool rgb = samples == 3 && photometric == PHOTOMETRIC_RGB;
    if (!grey && !rgb) {
        return nullptr;
    }
    F->Client.Complained = false;
    return std::make_unique<TTiffScanlines>(tiff, FPage, F->Client,
                                            PagePrefix(FPagesRead, FPageCount), samples,
                                            photometric == PHOTOMETRIC_MINISWHITE);
}

} // namespace mosaro
