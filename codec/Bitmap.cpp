/*
 * Holds a bitmap's pixels and palette and draws any span source into it. DrawScaled fetches each
 * needed source row once through TSpanSource::Row, picks a source column for each target pixel and
 * hands the span to the target's BlendSpan. For 24 and 32 bits BlendSpan writes the colour bytes
 * directly. For palette depths it blends against the palette colour already under the pixel and
 * maps the result back to an index with NearestIndex. That lookup is served from FNearestCache,
 * which SetPalette empties.
 */
#include "codec/Bitmap.h"

#include "base/MosaroError.h"
#include "codec/DecodedImage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mosaro {

namespace {

// Slots hold the colour in bits 0-23 and the chosen index in bits 24-31; the bit at 40 marks a
// filled slot, so a zeroed slot is not taken for black at index 0.
constexpr std::size_t NearestCacheSize = 4096;
constexpr std::uint64_t CacheValid = std::uint64_t{1} << 40;

std::vector<TPaletteEntry> TwoColourPalette() {
    return {{0, 0, 0, 0}, {255, 255, 255, 0}};
}

std::vector<TPaletteEntry> SixteenColourPalette() {
    return {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
            {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
            {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
            {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
}

// Rounds to nearest: source 255 over target 0 at alpha 128 gives (32640 + 127) / 255 = 128.
inline std::uint8_t Blend(std::uint8_t source, std::uint8_t target, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((source * alpha + target * (255 - alpha) + 127) / 255);
}

} // namespace

// The cube fills indices 0-215 (white at 5*36 + 5*6 + 5 = 215); the grey loop adds the remaining
// 40 entries.
std::vector<TPaletteEntry> HalftonePalette() {
    std::vector<TPaletteEntry> palette;
    palette.reserve(256);
    for (int red = 0; red < 6; ++red) {
        for (int green = 0; green < 6; ++green) {
            for (int blue = 0; blue < 6; ++blue) {
                palette.push_back({static_cast<std::uint8_t>(red * 51),
                                   static_cast<std::uint8_t>(green * 51),
                                   static_cast<std::uint8_t>(blue * 51), 0});
            }
        }
    }
    // Greys between the cube's levels, so grey pictures keep more of their shades.
    for (int i = 0; palette.size() < 256; ++i) {
        // Greys run strictly between black and white: i = 0 gives 255 / 41 = 6, i = 39 gives 40 *
        // 255 / 41 = 248.
        int grey = (i + 1) * 255 / 41;
        if (grey % 51 == 0) {
            grey += 3;
        }
        const auto value = static_cast<std::uint8_t>(grey);
        palette.push_back({value, value, value, 0});
    }
    return palette;
}

TBitmap::TBitmap(int width, int height, int bitsPerPixel)
    : FWidth(width), FHeight(height), FBitsPerPixel(bitsPerPixel) {
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
        bitsPerPixel != 32) {
        throw EMosaroError("TBitmap: unsupported bits per pixel");
    }
    // The product is taken in 64 bits so a large width times height cannot wrap before the bound
    // check.
    if (width < 0 || height < 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
            MaxPicturePixels()) {
        throw EMosaroError("TBitmap: invalid size");
    }
    // Rows round up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 * 4 = 12
    // bytes.
    FRowSize = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
    std::uint8_t fill = 0xFF;
    if (bitsPerPixel == 1) {
        FPalette = TwoColourPalette();
    } else if (bitsPerPixel == 4) {
        FPalette = SixteenColourPalette();
    } else if (bitsPerPixel == 8) {
        FPalette = HalftonePalette();
    }
    // White's index becomes the fill byte: 1 for two colours gives 0xFF, 15 for sixteen colours is
    // repeated in both nibbles as 0xFF, and 215 for the halftone palette.
    if (!FPalette.empty()) {
        const int white = NearestIndex(255, 255, 255);
        fill = bitsPerPixel == 1   ? static_cast<std::uint8_t>(white ? 0xFF : 0x00)
               : bitsPerPixel == 4 ? static_cast<std::uint8_t>(white << 4 | white)
                                   : static_cast<std::uint8_t>(white);
    }
    FPixels.assign(FRowSize * static_cast<std::size_t>(height), fill);
}

std::uint8_t* TBitmap::ScanLine(int row) {
    return FPixels.data() + FRowSize * static_cast<std::size_t>(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
    return FPixels.data() + FRowSize * static_cast<std::size_t>(row);
}

void TBitmap::SetPalette(const std::vector<TPaletteEntry>& entries) {
    if (FBitsPerPixel > 8) {
        return;
    }
    // A 4-bit bitmap keeps at most 16 entries; a shorter list leaves higher indices without a
    // colour, which blending and reading treat as black.
    const std::size_t limit = std::size_t{1} << FBitsPerPixel;
    FPalette.assign(entries.begin(), entries.begin() + std::min(entries.size(), limit));
    // Cached indices referred to the old colours, so every slot is dropped.
    FNearestCache.clear();
}

int TBitmap::GetPaletteEntries(int start, int count, TPaletteEntry* out) const {
    if (start < 0 || count <= 0 || static_cast<std::size_t>(start) >= FPalette.size()) {
        return 0;
    }
    // Copies only what exists: a palette of 16 with start 10 and count 10 copies 6.
    const int copied = std::min(count, static_cast<int>(FPalette.size()) - start);
    std::copy_n(FPalette.begin() + start, copied, out);
    return copied;
}

std::uint8_t TBitmap::NearestIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (FPalette.empty()) {
        return 0;
    }
    const std::uint32_t colour = std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
    if (FNearestCache.empty()) {
        FNearestCache.assign(NearestCacheSize, 0);
    }
    // Multiplicative hash of the 24-bit colour: the product wraps in 32 bits, and bits 20-31
    // select one of the 4096 slots; a colour that collides simply replaces the slot.
    std::uint64_t& slot = FNearestCache[(colour * 2654435761U) >> 20 & (NearestCacheSize - 1)];
    if ((slot & CacheValid) != 0 && (slot & 0xFFFFFF) == colour) {
        return static_cast<std::uint8_t>(slot >> 24);
    }
    int best = 0;
    int bestDistance = INT32_MAX;
    // Linear search by squared RGB distance; the strict comparison keeps the lowest index among
    // equals, and an exact match ends the search.
    for (std::size_t i = 0; i < FPalette.size(); ++i) {
        const int dr = FPalette[i].Red - red;
        const int dg = FPalette[i].Green - green;
        const int db = FPalette[i].Blue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
            if (distance == 0) {
                break;
            }
        }
    }
    slot = CacheValid | static_cast<std::uint64_t>(best) << 24 | colour;
    return static_cast<std::uint8_t>(best);
}

int TBitmap::PixelIndex(const std::uint8_t* row, int x) const {
    switch (FBitsPerPixel) {
    case 1:
        // Bits are packed from the most significant: x = 10 reads byte 1 shifted right by 5.
        return row[x >> 3] >> (7 - (x & 7)) & 1;
    case 4:
        // Even columns sit in the high nibble, odd columns in the low one.
        return (x & 1) != 0 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void TBitmap::SetPixelIndex(std::uint8_t* row, int x, int index) {
    switch (FBitsPerPixel) {
    case 1: {
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        // Any nonzero index sets the bit, so only indices 0 and 1 are distinguished.
        row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~bit) | (index != 0 ? bit : 0));
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) != 0
                          ? static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F))
                          : static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (index & 0x0F) << 4);
        break;
    default:
        row[x] = static_cast<std::uint8_t>(index);
        break;
    }
}

void TBitmap::BlendSpan(int row, int x, const std::uint8_t* bgra, int count, bool opaque) {
    std::uint8_t* line = ScanLine(row);
    // True-colour pixels: the fourth byte of a 32-bit pixel is never written here.
    if (FBitsPerPixel >= 24) {
        const int step = FBitsPerPixel / 8;
        std::uint8_t* pixel = line + static_cast<std::size_t>(x) * step;
        for (int i = 0; i < count; ++i, pixel += step, bgra += 4) {
            const std::uint8_t alpha = bgra[3];
            // Full alpha or an opaque source overwrites; alpha 0 leaves the pixel as it was.
            if (opaque || alpha == 255) {
                pixel[0] = bgra[0];
                pixel[1] = bgra[1];
                pixel[2] = bgra[2];
            } else if (alpha != 0) {
                pixel[0] = Blend(bgra[0], pixel[0], alpha);
                pixel[1] = Blend(bgra[1], pixel[1], alpha);
                pixel[2] = Blend(bgra[2], pixel[2], alpha);
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i, bgra += 4) {
        // An opaque source ignores the alpha byte, so a zero there still draws.
        const std::uint8_t alpha = opaque ? 255 : bgra[3];
        if (alpha == 0) {
            continue;
        }
        std::uint8_t blue = bgra[0];
        std::uint8_t green = bgra[1];
        std::uint8_t red = bgra[2];
        if (alpha != 255) {
            // A palette pixel has no colour of its own to blend with, so the colour of its current
            // index is used, black when the index lies beyond the palette.
            const int index = PixelIndex(line, x + i);
            const TPaletteEntry under = static_cast<std::size_t>(index) < FPalette.size()
                                            ? FPalette[index]
                                            : TPaletteEntry{0, 0, 0, 0};
            blue = Blend(blue, under.Blue, alpha);
            green = Blend(green, under.Green, alpha);
            red = Blend(red, under.Red, alpha);
        }
        SetPixelIndex(line, x + i, NearestIndex(blue, green, red));
    }
}

void TBitmap::ReadSpan(int row, int x, int count, std::uint8_t* bgra) const {
    const std::uint8_t* line = ScanLine(row);
    if (FBitsPerPixel >= 24) {
        const int step = FBitsPerPixel / 8;
        const std::uint8_t* pixel = line + static_cast<std::size_t>(x) * step;
        for (int i = 0; i < count; ++i, pixel += step, bgra += 4) {
            bgra[0] = pixel[0];
            bgra[1] = pixel[1];
            bgra[2] = pixel[2];
            // Every pixel reads as opaque, including the fourth byte of 32-bit rows.
            bgra[3] = 255;
        }
        return;
    }
    for (int i = 0; i < count; ++i, bgra += 4) {
        const int index = PixelIndex(line, x + i);
        const TPaletteEntry entry = static_cast<std::size_t>(index) < FPalette.size()
                                        ? FPalette[index]
                                        : TPaletteEntry{0, 0, 0, 0};
        bgra[0] = entry.Blue;
        bgra[1] = entry.Green;
        bgra[2] = entry.Red;
        bgra[3] = 255;
    }
}

namespace {

// Adapts a bitmap to TSpanSource; rows come from ReadSpan, whose alpha is always 255, so declaring
// it opaque lets BlendSpan overwrite instead of blend.
class TBitmapSource : public TSpanSource {
public:
    explicit TBitmapSource(const TBitmap& bitmap) : FBitmap(bitmap) {}
    int Width() const override { return FBitmap.Width(); }
    int Height() const override { return FBitmap.Height(); }
    bool Opaque() const override { return true; }
    const std::uint8_t* Row(int y, std::uint8_t* scratch) const override {
        FBitmap.ReadSpan(y, 0, FBitmap.Width(), scratch);
        return scratch;
    }

private:
    const TBitmap& FBitmap;
};

} // namespace

void TBitmap::Draw(TBitmap& target, const TRect& rect) const {
    // Source and target share FPixels here, so later rows would read pixels this draw has already
    // replaced.
    if (&target == this) {
        // Drawing onto itself would read rows already overwritten; draw from a copy.
        TBitmap copy(FWidth, FHeight, FBitsPerPixel);
        copy.FPixels = FPixels;
        copy.FPalette = FPalette;
        DrawScaled(TBitmapSource(copy), target, rect);
        return;
    }
    DrawScaled(TBitmapSource(*this), target, rect);
}

void DrawScaled(const TSpanSource& source, TBitmap& target, const TRect& rect) {
    // Rectangle sizes are taken in 64 bits, so extreme coordinates cannot overflow the
    // subtraction.
    const std::int64_t rectWidth = std::int64_t{rect.Right} - rect.Left;
    const std::int64_t rectHeight = std::int64_t{rect.Bottom} - rect.Top;
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    if (rectWidth <= 0 || rectHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    // Clips to the target; the rectangle's own origin still drives the source mapping, so a
    // clipped draw shows the same pixels as an unclipped one.
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, target.Width());
    const int top = std::max(rect.Top, 0);
    const int bottom = std::min(rect.Bottom, target.Height());
    if (left >= right || top >= bottom) {
        return;
    }
    const int count = right - left;
    const bool sameWidth = rectWidth == sourceWidth;
    // Each target pixel takes the source pixel under its centre.
    std::vector<int> sourceColumn;
    if (!sameWidth) {
        sourceColumn.resize(count);
        for (int i = 0; i < count; ++i) {
            const std::int64_t offset = std::int64_t{left} + i - rect.Left;
            // Centre sampling: rectWidth 4 over sourceWidth 2 maps offsets 0, 1, 2, 3 to (1, 3, 5,
            // 7) * 2 / 8 = 0, 0, 1, 1.
            sourceColumn[i] = static_cast<int>((offset * 2 + 1) * sourceWidth / (rectWidth * 2));
        }
    }
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(sourceWidth) * 4);
    // At equal widths the fetched row is passed on directly, so no gathered span is needed.
    std::vector<std::uint8_t> span(sameWidth ? 0 : static_cast<std::size_t>(count) * 4);
    const bool opaque = source.Opaque();
    // Enlarging repeats a source row over several target rows; it is fetched and gathered only
    // when the row changes.
    int lastRow = -1;
    const std::uint8_t* spanData = nullptr;
    for (int y = top; y < bottom; ++y) {
        const auto sourceRow = static_cast<int>(((std::int64_t{y} - rect.Top) * 2 + 1) *
                                                sourceHeight / (rectHeight * 2));
        if (sourceRow != lastRow) {
            const std::uint8_t* row = source.Row(sourceRow, scratch.data());
            if (sameWidth) {
                // Skips the columns clipped off the left, four bytes per pixel.
                spanData = row + static_cast<std::size_t>(std::int64_t{left} - rect.Left) * 4;
            } else {
                for (int i = 0; i < count; ++i) {
                    std::memcpy(&span[static_cast<std::size_t>(i) * 4],
                                row + static_cast<std::size_t>(sourceColumn[i]) * 4, 4);
                }
                spanData = span.data();
            }
            lastRow = sourceRow;
        }
        target.BlendSpan(y, left, spanData, count, opaque);
    }
}

} // namespace mosaro
