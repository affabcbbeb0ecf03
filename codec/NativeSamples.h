#pragma once

#include "codec/DecodedImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mosaro {

// Slots of the colour-to-index table of a packer (four times the largest palette).
inline constexpr std::size_t kColourSlots = 1024;

// The colour model of samples as an image in a PDF file holds them.
enum class TSampleColour { Grey, Rgb, Indexed };

// The smallest form that keeps every pixel of a picture, as drawn over white, exactly.
struct TSampleForm {
    TSampleColour Colour = TSampleColour::Rgb;
    // Bits per sample: 1, 2, 4 or 8; always 8 for RGB.
    int BitsPerComponent = 8;
    // Indexed only: the colours the picture uses as 0xRRGGBB, ascending; a sample is an
    // index into this list.
    std::vector<std::uint32_t> Palette;

    // Black and white only, one bit per pixel, 0 black and 1 white.
    bool Bilevel() const { return Colour == TSampleColour::Grey && BitsPerComponent == 1; }
    // Bytes of one packed row of width pixels; rows end on a whole byte.
    std::size_t RowBytes(int width) const;
};

// Finds the form for a picture composited over white (what drawing it onto a white bitmap
// gives): a grey picture (R = G = B everywhere) becomes grey samples of the fewest bits that
// hold each of its values exactly (1 bit for black and white); a picture of at most 256
// colours becomes palette indices of 1, 2, 4 or 8 bits; any other picture 8-bit RGB. Counting
// stops at the 257th colour, so a photo is recognised within its first rows.
TSampleForm ChooseSampleForm(const TDecodedImage& image);

// True when every pixel of the picture composited over white is grey (R = G = B); stops at
// the first that is not.
bool IsGreyOverWhite(const TDecodedImage& image);

// Writes rows of a picture in a form chosen for it: samples packed from the most significant
// bit, each row padded to a whole byte with zero bits.
class TSamplePacker {
public:
    // Both must outlive the packer; the form must be the one chosen for the image.
    TSamplePacker(const TDecodedImage& image, const TSampleForm& form);

    std::size_t RowBytes() const { return FRowBytes; }
    // Writes row y (0 at the top) into target, which holds RowBytes() bytes.
    void PackRow(int y, std::uint8_t* target);

private:
    std::uint8_t PaletteIndex(std::uint32_t colour);

    const TDecodedImage& FImage;
    const TSampleForm& FForm;
    std::size_t FRowBytes;
    std::vector<std::uint8_t> FSamples;
    // Colour to palette index, by open addressing.
    std::array<std::uint32_t, kColourSlots> FKeys{};
    std::array<std::uint8_t, kColourSlots> FIndices{};
    std::uint32_t FLastColour = 0xFFFFFFFFU;
    std::uint8_t FLastIndex = 0;
};

// Finds the same form as ChooseSampleForm for a picture given row by row, holding only what
// that form needs: while the picture can still be grey or of at most 256 colours, each row is
// held at one byte per pixel (its grey value or a colour's number); the moment it cannot, the
// rows held and every row after them go to the RGB sink as 8-bit RGB and nothing is held.
class TSampleRows {
public:
    // Takes one row of 8-bit RGB, Width * 3 bytes.
    using TRgbSink = std::function<void(const std::uint8_t* row, std::size_t bytes)>;

    // With alpha false the fourth byte of every pixel is ignored. The sink must outlive this.
    TSampleRows(int width, int height, bool alpha, TRgbSink sink);

    // The next row (blue, green, red, alpha per pixel), top row first.
    void Add(const std::uint8_t* bgra);
    // After the last row: the form, as ChooseSampleForm finds it for the whole picture.
    const TSampleForm& Finish();
    // Grey or indexed only, after Finish: writes row y (0 at the top), packed as TSamplePacker
    // packs it, into target, which holds Form().RowBytes(width) bytes.
    void PackRow(int y, std::uint8_t* target);
    const TSampleForm& Form() const { return FForm; }

private:
    enum class TState { Grey, Indexed, Rgb };

    template <bool Alpha>
    void AddRow(const std::uint8_t* bgra);
    // The colour's number, new ones numbered from the count; false for a 257th colour.
    bool Number(std::uint32_t colour, std::uint8_t& number);
    void StartIndexed();
    template <bool Alpha>
    void StartRgb(const std::uint8_t* bgra);

    int FWidth;
    int FHeight;
    bool FAlpha;
    TRgbSink FSink;
    TState FState = TState::Grey;
    int FRows = 0;
    // One byte per pixel of the rows taken so far, while grey or indexed.
    TPixelBuffer FHeld;
    // One row of RGB; after Finish, one row of samples before packing.
    std::vector<std::uint8_t> FRgb;
    std::array<bool, 256> FGreys{};
    // Colour to number, by open addressing; numbers follow the order colours were met.
    std::array<std::uint32_t, kColourSlots> FKeys{};
    std::array<std::uint8_t, kColourSlots> FNumbers{};
    std::vector<std::uint32_t> FColours;
    std::uint32_t FLastColour = 0xFFFFFFFFU;
    std::uint8_t FLastNumber = 0;
    TSampleForm FForm;
    // Indexed, after Finish: a colour's number to its index in the sorted palette.
    std::array<std::uint8_t, 256> FIndexOf{};
};

} // namespace mosaro
