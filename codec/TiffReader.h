#pragma once

#include "base/Stream.h"
#include "codec/DecodedImage.h"
#include "codec/Resolution.h"
#include "codec/RowSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mosaro {

// How a TIFF page's data can go into a document as it is stored.
enum class TTiffCopy {
    // Not as it is: the page is decoded.
    None,
    // CCITT Group 3, every line coded in one dimension.
    Group3,
    // CCITT Group 3 with lines coded in two dimensions.
    Group3TwoD,
    // CCITT Group 4.
    Group4,
    // JPEG data without shared tables, grey or YCbCr: possibly a complete JPEG file.
    Jpeg,
};

// What one page (directory) of a TIFF file says of itself.
struct TTiffPage {
    int Width = 0;
    int Height = 0;
    TResolution Resolution;
    // The Orientation tag, 1..8; 1 when absent or unusable.
    int Orientation = 1;
    TTiffCopy Copy = TTiffCopy::None;
    // CCITT: the coded black runs are 1 bits that mean white (a page whose 0 is black).
    bool BlackIs1 = false;
    // Group 3: every coded line begins on a byte boundary.
    bool ByteAligned = false;
    // One bit per pixel in strips, black and white: ReadBilevelRows can read it.
    bool Bilevel = false;
};

// The most pages read from one file; a longer chain of directories is cut there.
constexpr int MaxTiffPages = 10000;

// Reads a TIFF file page after page through libtiff, from the stream it is given (which must
// outlive the reader); libtiff prints nothing. A page's size is held to the pixel bound, and
// to what its compressed data can make, before its pixels are allocated. Old-style JPEG pages
// (compression 6) are decoded whole, as libtiff reads them.
class TTiffReader {
public:
    explicit TTiffReader(TStream& source);
    TTiffReader(const TTiffReader&) = delete;
    TTiffReader& operator=(const TTiffReader&) = delete;
    ~TTiffReader();

    // Reads the header and the first page's directory, and counts the pages; false when the
    // stream holds no TIFF file libtiff reads, when its chain of directories is broken or
    // leads back to an earlier one, or when it holds more than MaxTiffPages pages.
    bool Open();
    int PageCount() const { return FPageCount; }
    // Reads the next page's directory; false after the last page, at a damaged directory and
    // at one whose data belongs to an earlier page.
    bool NextPage();
    const TTiffPage& Page() const { return FPage; }

    // A page whose Copy is not None: its one strip as stored, bits in the order PDF filters
    // read them. CCITT lines are read through once to check them (Group 4 by their codes
    // alone); false for damaged or missing data.
    bool ReadStoredData(std::vector<std::uint8_t>& data);
    // A Bilevel page's rows, (Width + 7) / 8 bytes each, 0 bits black and 1 bits white;
    // false for a damaged page.
    bool ReadBilevelRows(std::vector<std::uint8_t>& rows);
    // Decodes the page into BGRA composited over white (so without alpha), rows in the order
    // stored: Page().Orientation tells how to show them. False for a damaged page.
    bool Decode(TDecodedImage& image);
    // The page's rows one at a time, as Decode gives them, for a page stored in strips of
    // 8-bit grey or RGB samples without extra ones; null for any other page (which Decode
    // reads whole). The source reads from this reader and must not outlive it or be used
    // past the next page.
    std::unique_ptr<TRowSource> OpenRows();

private:
    void ReadPageFields();

    struct TState;
    std::unique_ptr<TState> F;
    TTiffPage FPage;
    int FPageCount = 0;
    int FPagesRead = 0;
};

} // namespace mosaro
