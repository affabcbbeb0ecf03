#pragma once

#include "codec/Graphic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mosaro {

struct TPaletteEntry {
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
    std::uint8_t Flags;
};

// An in-memory bitmap with 1, 4, 8 (palette), 24 or 32 bits per pixel. Rows are stored top
// row first, each padded to a multiple of 4 bytes; true-colour pixels are blue, green, red
// (and a fourth byte in 32-bit rows). Palette pixels of 1 and 4 bits are packed from the most
// significant bit of each byte. A new bitmap is white: true-colour pixels are all 0xFF, and
// palette pixels hold the index of the palette entry nearest to white.
class TBitmap : public TGraphic {
public:
    // Raises EMosaroError for an unsupported depth, a negative size, or one beyond the
    // decoders' pixel bound.
    TBitmap(int width, int height, int bitsPerPixel);

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    std::size_t RowSize() const { return FRowSize; }

    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;

    // Replaces the palette of a 1-, 4- or 8-bit bitmap; entries beyond 2^bits are ignored.
    // Pixels keep their indices. A true-colour bitmap has no palette and ignores the call.
    void SetPalette(const std::vector<TPaletteEntry>& entries);
    // Copies up to count entries from index start; returns how many were copied (0 when the
    // bitmap has no palette or start lies beyond it).
    int GetPaletteEntries(int start, int count, TPaletteEntry* out) const;
    const std::vector<TPaletteEntry>& Palette() const { return FPalette; }

    // Draws this bitmap's pixels scaled into rect on target.
    void Draw(TBitmap& target, const TRect& rect) const override;

    // Blends count source pixels (blue, green, red, alpha; 8 bits each) into the row from
    // column x on, over what the row holds. The caller keeps the span inside the bitmap.
    void BlendSpan(int row, int x, const std::uint8_t* bgra, int count, bool opaque);
    // Reads count pixels of the row from column x on as blue, green, red and 255 each.
    void ReadSpan(int row, int x, int count, std::uint8_t* bgra) const;

private:
    std::uint8_t NearestIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    int PixelIndex(const std::uint8_t* row, int x) const;
    void SetPixelIndex(std::uint8_t* row, int x, int index);

    int FWidth;
    int FHeight;
    int FBitsPerPixel;
    std::size_t FRowSize = 0;
    std::vector<std::uint8_t> FPixels;
    std::vector<TPaletteEntry> FPalette;
    // Nearest-entry lookups are costly; a small cache keyed by colour keeps them fast.
    std::vector<std::uint64_t> FNearestCache;
};

// Halftone palette for new 8-bit bitmaps: a 6 x 6 x 6 colour cube and a grey ramp.
std::vector<TPaletteEntry> HalftonePalette();

// Draws pixels of a source (given row by row as BGRA through fetch) scaled into rect on
// target, clipped to the target, blending alpha over the target's pixels. Shared by every
// graphic's Draw.
class TSpanSource {
public:
    TSpanSource() = default;
    TSpanSource(const TSpanSource&) = delete;
    TSpanSource& operator=(const TSpanSource&) = delete;
    virtual ~TSpanSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Opaque() const = 0;
    // Returns the source row y as Width() BGRA pixels; scratch holds Width() * 4 bytes and
    // may be used to build it.
    virtual const std::uint8_t* Row(int y, std::uint8_t* scratch) const = 0;
};

void DrawScaled(const TSpanSource& source, TBitmap& target, const TRect& rect);

} // namespace mosaro
