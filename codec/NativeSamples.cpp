/*
 * Picks the smallest sample form for a BGRA picture as drawn over white, and packs its rows into
 * that form. The form is grey at 1, 2, 4 or 8 bits when every pixel is grey, palette indices at 1,
 * 2, 4 or 8 bits when at most 256 colours appear, and otherwise the default form, which
 * TSampleRows' Finish also gives once it has turned to RGB. ChooseSampleForm scans a whole
 * picture; TSamplePacker then writes any row of it in the chosen form, with its palette lookup
 * built once from that form. TSampleRows does both for rows given one at a time. While the picture
 * stays grey or within 256 colours it holds one byte per pixel (a grey value or a colour number);
 * at the 257th colour it sends every row, held and later, to the sink as RGB. All rows must be
 * added before Finish, and PackRow serves only after Finish.
 */
#include "codec/NativeSamples.h"

#include <algorithm>
#include <utility>

namespace mosaro {

namespace {

constexpr std::size_t kMaxPaletteSize = 256;
// No 24-bit colour equals this value, so the first pixel Choose sees never matches the cached last
// colour.
constexpr std::uint32_t kNoColour = 0xFFFFFFFFU;
// Marks a used slot of a colour table; colours themselves fit in 24 bits.
constexpr std::uint32_t kUsedSlot = 0x01000000U;
static_assert(kColourSlots == 1024, "FindSlot takes the hash's top 10 bits");

// One channel drawn over white, rounded as the bitmap's blending rounds.
inline std::uint8_t OverWhite(std::uint8_t value, std::uint8_t alpha) {
    // Adding 127 before dividing rounds to nearest: value 0 at alpha 128 gives (32385 + 127) / 255
    // = 127, and white stays 255 at any alpha.
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// A pixel (blue, green, red, alpha) as drawn over white, as 0xRRGGBB. A picture without
// alpha is drawn as it is, whatever its fourth bytes hold.
template <bool Alpha>
inline std::uint32_t ColourAt(const std::uint8_t* pixel) {
    std::uint8_t blue = pixel[0];
    std::uint8_t green = pixel[1];
    std::uint8_t red = pixel[2];
    if constexpr (Alpha) {
        const std::uint8_t alpha = pixel[3];
        // Opaque pixels skip the blend, which would leave them unchanged anyway.
        if (alpha != 255) {
            blue = OverWhite(blue, alpha);
            green = OverWhite(green, alpha);
            red = OverWhite(red, alpha);
        }
    }
    return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

inline bool IsGrey(std::uint32_t colour) {
    const std::uint32_t blue = colour & 0xFF;
    // Grey when the red and green bytes both equal the blue byte.
    return (colour >> 16) == blue && ((colour >> 8) & 0xFF) == blue;
}

// Open addressing over a table of 1024 slots: the colour's slot, or the empty slot where it
// belongs. With at most 256 colours in it the table is never more than a quarter full.
std::size_t FindSlot(const std::array<std::uint32_t, kColourSlots>& keys, std::uint32_t colour) {
    // The product wraps in 32 bits; shifting right by 22 keeps its top 10 bits, a slot from 0 to
    // 1023.
    std::size_t slot = (colour * 2654435761U) >> 22;
    // Keys carry kUsedSlot, so black is stored as a non-zero key and 0 can mark an empty slot;
    // probing moves to the next slot and wraps at 1024.
    while (keys[slot] != 0 && keys[slot] != (colour | kUsedSlot)) {
        slot = (slot + 1) & (kColourSlots - 1);
    }
    return slot;
}

// The distinct colours of a picture, up to 256.
class TColourSet {
public:
    // Adds the colour unless present; false when it would be the 257th.
    bool Insert(std::uint32_t colour) {
        const std::size_t slot = FindSlot(Keys, colour);
        // A non-zero key at the found slot can only be this colour.
        if (Keys[slot] != 0) {
            return true;
        }
        // The count is checked only for a new colour, so repeats of known colours still succeed
        // when the set is full.
        if (Count == kMaxPaletteSize) {
            return false;
        }
        Keys[slot] = colour | kUsedSlot;
        ++Count;
        return true;
    }
    std::vector<std::uint32_t> Colours() const {
        std::vector<std::uint32_t> colours;
        colours.reserve(Count);
        for (const std::uint32_t key : Keys) {
            if (key != 0) {
                colours.push_back(key & ~kUsedSlot);
            }
        }
        // Sorted, so the palette's order does not depend on where the hash placed each colour.
        std::sort(colours.begin(), colours.end());
        return colours;
    }

private:
    std::array<std::uint32_t, kColourSlots> Keys{};
    std::size_t Count = 0;
};

// Index width for a palette: 3 colours need 2 bits, 5 to 16 need 4, and 17 or more need 8.
int IndexBits(std::size_t colours) {
    if (colours <= 2) {
        return 1;
    }
    if (colours <= 4) {
        return 2;
    }
    return colours <= 16 ? 4 : 8;
}

// The fewest bits whose levels (0 to 255 in equal steps) hold every grey value used.
int GreyBits(const std::array<bool, 256>& used) {
    for (const int bits : {1, 2, 4}) {
        // The steps are 255, 85 and 17, so 2 bits allow 0, 85, 170 and 255; greys {0, 85, 255}
        // fail 1 bit at 85 and give 2.
        const int step = 255 / ((1 << bits) - 1);
        bool exact = true;
        for (int value = 0; value < 256 && exact; ++value) {
            exact = !used[value] || value % step == 0;
        }
        if (exact) {
            return bits;
        }
    }
    return 8;
}

template <bool Alpha>
TSampleForm Choose(const TDecodedImage& image) {
    std::array<bool, 256> greys{};
    TColourSet colours;
    bool greyOnly = true;
    std::uint32_t last = kNoColour;
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* pixel = image.Row(y);
        for (int x = 0; x < image.Width; ++x, pixel += 4) {
            const std::uint32_t colour = ColourAt<Alpha>(pixel);
            // A run of one colour is checked only once.
            if (colour == last) {
                continue;
            }
            last = colour;
            if (greyOnly) {
                if (IsGrey(colour)) {
                    greys[colour & 0xFF] = true;
                    continue;
                }
                // From the first non-grey pixel, the greys seen so far join the colour set because
                // the palette must hold them too; there are at most 256 of them, so these inserts
                // cannot fail.
                greyOnly = false;
                for (std::uint32_t value = 0; value < 256; ++value) {
                    if (greys[value]) {
                        colours.Insert(value * 0x010101U);
                    }
                }
            }
            // The 257th distinct colour ends the scan with the default form.
            if (!colours.Insert(colour)) {
                return TSampleForm{};
            }
        }
    }
    TSampleForm form;
    if (greyOnly) {
        form.Colour = TSampleColour::Grey;
        form.BitsPerComponent = GreyBits(greys);
    } else {
        form.Colour = TSampleColour::Indexed;
        form.Palette = colours.Colours();
        form.BitsPerComponent = IndexBits(form.Palette.size());
    }
    return form;
}

template <bool Alpha>
bool AllGrey(const TDecodedImage& image) {
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* pixel = image.Row(y);
        for (int x = 0; x < image.Width; ++x, pixel += 4) {
            // Stops at the first pixel that is not grey once drawn over white.
            if (!IsGrey(ColourAt<Alpha>(pixel))) {
                return false;
            }
        }
    }
    return true;
}

template <bool Alpha>
void PackRgb(const std::uint8_t* pixel, int width, std::uint8_t* target) {
    for (int x = 0; x < width; ++x, pixel += 4, target += 3) {
        if constexpr (Alpha) {
            // With alpha, the composited colour gives the bytes; without it, the blue-green-red
            // bytes are reversed to red-green-blue.
            const std::uint32_t colour = ColourAt<true>(pixel);
            target[0] = static_cast<std::uint8_t>(colour >> 16);
            target[1] = static_cast<std::uint8_t>(colour >> 8);
            target[2] = static_cast<std::uint8_t>(colour);
        } else {
            target[0] = pixel[2];
            target[1] = pixel[1];
            target[2] = pixel[0];
        }
    }
}

// Grey values as they are, one byte each; the caller reduces them to the form's levels.
template <bool Alpha>
void GreyValues(const std::uint8_t* pixel, int width, std::uint8_t* target) {
    for (int x = 0; x < width; ++x, pixel += 4) {
        // Only the blue byte is read, because this runs only for a grey form, where every
        // composited pixel has equal channels.
        target[x] = Alpha ? OverWhite(pixel[0], pixel[3]) : pixel[0];
    }
}

// Samples of bits (1, 2 or 4) each, from the most significant bit; the last byte is padded.
void PackBits(const std::uint8_t* samples, int width, int bits, std::uint8_t* target) {
    unsigned pending = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
        // Samples shift in from the right, so the first one ends in the top bits: 2-bit samples 3,
        // 0, 1 give 110001, padded with two zero bits to 0xC4.
        pending = (pending << bits) | samples[x];
        filled += bits;
        if (filled == 8) {
            *target++ = static_cast<std::uint8_t>(pending);
            pending = 0;
            filled = 0;
        }
    }
    if (filled != 0) {
        *target = static_cast<std::uint8_t>(pending << (8 - filled));
    }
}

} // namespace

std::size_t TSampleForm::RowBytes(int width) const {
    const int channels = Colour == TSampleColour::Rgb ? 3 : 1;
    // Rounded up to whole bytes: 10 pixels of 4-bit grey take (40 + 7) / 8 = 5 bytes.
    return (static_cast<std::size_t>(width) * channels * BitsPerComponent + 7) / 8;
}

TSampleForm ChooseSampleForm(const TDecodedImage& image) {
    // An empty picture gets the default form without a scan.
    if (image.Width <= 0 || image.Height <= 0) {
        return TSampleForm{};
    }
    return image.HasAlpha ? Choose<true>(image) : Choose<false>(image);
}

bool IsGreyOverWhite(const TDecodedImage& image) {
    return image.HasAlpha ? AllGrey<true>(image) : AllGrey<false>(image);
}

TSamplePacker::TSamplePacker(const TDecodedImage& image, const TSampleForm& form)
    : FImage(image), FForm(form), FRowBytes(form.RowBytes(image.Width)) {
    if (form.Colour != TSampleColour::Rgb) {
        // A scratch row for grey or index samples before they are packed below 8 bits; RGB rows
        // need none.
        FSamples.resize(static_cast<std::size_t>(std::max(image.Width, 0)));
    }
    // The index bound keeps every palette position within a byte.
    for (std::size_t index = 0; index < form.Palette.size() && index < kMaxPaletteSize; ++index) {
        const std::size_t slot = FindSlot(FKeys, form.Palette[index]);
        FKeys[slot] = form.Palette[index] | kUsedSlot;
        FIndices[slot] = static_cast<std::uint8_t>(index);
    }
}

std::uint8_t TSamplePacker::PaletteIndex(std::uint32_t colour) {
    if (colour != FLastColour) {
        const std::size_t slot = FindSlot(FKeys, colour);
        // A colour outside the palette cannot come from the image the form was chosen for.
        FLastIndex = FKeys[slot] != 0 ? FIndices[slot] : 0;
        FLastColour = colour;
    }
    return FLastIndex;
}

void TSamplePacker::PackRow(int y, std::uint8_t* target) {
    const std::uint8_t* pixels = FImage.Row(y);
    const int width = FImage.Width;
    const bool alpha = FImage.HasAlpha;
    const int bits = FForm.BitsPerComponent;
    switch (FForm.Colour) {
    case TSampleColour::Rgb:
        alpha ? PackRgb<true>(pixels, width, target) : PackRgb<false>(pixels, width, target);
        return;
    case TSampleColour::Grey:
        if (bits == 8) {
            alpha ? GreyValues<true>(pixels, width, target)
                  : GreyValues<false>(pixels, width, target);
            return;
        }
        alpha ? GreyValues<true>(pixels, width, FSamples.data())
              : GreyValues<false>(pixels, width, FSamples.data());
        for (std::uint8_t& sample : FSamples) {
            // For a form chosen from this image, each grey is a multiple of the step, so dividing
            // gives its level: 170 at 2 bits (step 85) becomes 2.
            sample = static_cast<std::uint8_t>(sample / (255 / ((1 << bits) - 1)));
        }
        break;
    case TSampleColour::Indexed:
        for (int x = 0; x < width; ++x, pixels += 4) {
            FSamples[x] = PaletteIndex(alpha ? ColourAt<true>(pixels) : ColourAt<false>(pixels));
        }
        if (bits == 8) {
            // 8-bit indices need no packing.
            std::copy(FSamples.begin(), FSamples.end(), target);
            return;
        }
        break;
    }
    PackBits(FSamples.data(), width, bits, target);
}

// Negative sizes count as zero, so such a picture holds nothing and Finish gives the default form.
TSampleRows::TSampleRows(int width, int height, bool alpha, TRgbSink sink)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FAlpha(alpha),
      FSink(std::move(sink)) {}

void TSampleRows::Add(const std::uint8_t* bgra) {
    // Rows beyond the height are ignored.
    if (FRows >= FHeight) {
        return;
    }
    FAlpha ? AddRow<true>(bgra) : AddRow<false>(bgra);
}

template <bool Alpha>
void TSampleRows::AddRow(const std::uint8_t* bgra) {
    // Once in the RGB state, each row goes straight to the sink and nothing is held.
    if (FState == TState::Rgb) {
        PackRgb<Alpha>(bgra, FWidth, FRgb.data());
        FSink(FRgb.data(), FRgb.size());
        ++FRows;
        return;
    }
    if (FHeld.empty()) {
        // Sized once for the whole picture: a photo gives it back within its first row, and
        // pages never written to take no memory.
        const std::size_t bytes = static_cast<std::size_t>(FWidth) * FHeight;
        CountPixelBytesAllocated(bytes);
        FHeld.resize(bytes);
    }
    // Row FRows of the held bytes: one byte per pixel, a grey value or, once indexed, a colour
    // number.
    std::uint8_t* held = FHeld.data() + static_cast<std::size_t>(FRows) * FWidth;
    int x = 0;
    if (FState == TState::Grey) {
        for (; x < FWidth; ++x) {
            const std::uint32_t colour = ColourAt<Alpha>(bgra + std::size_t{4} * x);
            // x stops at the first non-grey pixel, and the indexed loop below resumes from that
            // pixel.
            if (!IsGrey(colour)) {
                break;
            }
            FGreys[colour & 0xFF] = true;
            held[x] = static_cast<std::uint8_t>(colour);
        }
        if (x == FWidth) {
            ++FRows;
            return;
        }
        StartIndexed();
        // The grey values already held in this row become numbers too.
        for (int i = 0; i < x; ++i) {
            // FIndexOf, filled by StartIndexed, maps a grey value to its colour number.
            held[i] = FIndexOf[held[i]];
        }
    }
    for (; x < FWidth; ++x) {
        const std::uint32_t colour = ColourAt<Alpha>(bgra + std::size_t{4} * x);
        // The cached number is reused for a run of one colour.
        if (colour != FLastColour) {
            if (!Number(colour, FLastNumber)) {
                // The bytes already held for this row are dropped: StartRgb sends the complete
                // rows, then packs this row from its pixels.
                StartRgb<Alpha>(bgra);
                return;
            }
            FLastColour = colour;
        }
        held[x] = FLastNumber;
    }
    ++FRows;
}

bool TSampleRows::Number(std::uint32_t colour, std::uint8_t& number) {
    const std::size_t slot = FindSlot(FKeys, colour);
    // Numbers are given in order of first appearance; Finish later maps them to positions in the
    // sorted palette.
    if (FKeys[slot] == 0) {
        if (FColours.size() == kMaxPaletteSize) {
            return false;
        }
        FKeys[slot] = colour | kUsedSlot;
        FNumbers[slot] = static_cast<std::uint8_t>(FColours.size());
        FColours.push_back(colour);
    }
    number = FNumbers[slot];
    return true;
}

// The grey values met so far become the first colours; the complete rows held are renumbered
// (FIndexOf serves as the grey-to-number table until Finish).
void TSampleRows::StartIndexed() {
    FState = TState::Indexed;
    FColours.reserve(kMaxPaletteSize);
    // Greys are numbered in ascending value, so they take numbers from 0 upward.
    for (std::uint32_t value = 0; value < 256; ++value) {
        if (FGreys[value]) {
            Number(value * 0x010101U, FIndexOf[value]);
        }
    }
    // Only the complete rows are renumbered here; the caller renumbers the part of the current row
    // already held.
    const std::size_t held = static_cast<std::size_t>(FRows) * FWidth;
    for (std::size_t i = 0; i < held; ++i) {
        FHeld[i] = FIndexOf[FHeld[i]];
    }
}

// The rows held go out as RGB, then the row that brought the 257th colour; nothing is held
// from now on.
template <bool Alpha>
void TSampleRows::StartRgb(const std::uint8_t* bgra) {
    FState = TState::Rgb;
    FRgb.resize(static_cast<std::size_t>(FWidth) * 3);
    for (int y = 0; y < FRows; ++y) {
        const std::uint8_t* numbers = FHeld.data() + static_cast<std::size_t>(y) * FWidth;
        std::uint8_t* target = FRgb.data();
        for (int x = 0; x < FWidth; ++x, target += 3) {
            // A number indexes FColours, which holds the colours in the order Number assigned
            // them.
            const std::uint32_t colour = FColours[numbers[x]];
            target[0] = static_cast<std::uint8_t>(colour >> 16);
            target[1] = static_cast<std::uint8_t>(colour >> 8);
            target[2] = static_cast<std::uint8_t>(colour);
        }
        FSink(FRgb.data(), FRgb.size());
    }
    TPixelBuffer().swap(FHeld);
    PackRgb<Alpha>(bgra, FWidth, FRgb.data());
    FSink(FRgb.data(), FRgb.size());
    ++FRows;
}

const TSampleForm& TSampleRows::Finish() {
    FForm = TSampleForm{};
    // An empty picture keeps the default form.
    if (FWidth == 0 || FHeight == 0) {
        return FForm;
    }
    switch (FState) {
    case TState::Grey:
        FForm.Colour = TSampleColour::Grey;
        FForm.BitsPerComponent = GreyBits(FGreys);
        break;
    case TState::Indexed: {
        FForm.Colour = TSampleColour::Indexed;
        FForm.Palette = FColours;
        std::sort(FForm.Palette.begin(), FForm.Palette.end());
        FForm.BitsPerComponent = IndexBits(FForm.Palette.size());
        // FIndexOf now maps a first-appearance number to the colour's position in the sorted
        // palette: with red met before black, the palette is black, red, so number 0 maps to 1 and
        // number 1 to 0.
        for (std::size_t number = 0; number < FColours.size(); ++number) {
            FIndexOf[number] = static_cast<std::uint8_t>(
                std::lower_bound(FForm.Palette.begin(), FForm.Palette.end(), FColours[number]) -
                FForm.Palette.begin());
        }
        break;
    }
    case TState::Rgb:
        // In the RGB state every row has already gone to the sink, so the default form stands.
        break;
    }
    if (FState != TState::Rgb) {
        // FRgb becomes the scratch row that PackRow fills before packing below 8 bits.
        FRgb.resize(static_cast<std::size_t>(FWidth));
    }
    return FForm;
}

void TSampleRows::PackRow(int y, std::uint8_t* target) {
    const std::uint8_t* held = FHeld.data() + static_cast<std::size_t>(y) * FWidth;
    const int bits = FForm.BitsPerComponent;
    // At 8 bits, samples are written straight into target; below that they go into the scratch row
    // and are then packed.
    std::uint8_t* samples = bits == 8 ? target : FRgb.data();
    if (FForm.Colour == TSampleColour::Grey) {
        if (bits == 8) {
            std::copy(held, held + FWidth, target);
            return;
        }
        // This is the step GreyBits used, so each held grey divides to an exact level.
        const int step = 255 / ((1 << bits) - 1);
        for (int x = 0; x < FWidth; ++x) {
            samples[x] = static_cast<std::uint8_t>(held[x] / step);
        }
    } else {
        for (int x = 0; x < FWidth; ++x) {
            // Held first-appearance numbers become sorted palette positions through the table
            // Finish built.
            samples[x] = FIndexOf[held[x]];
        }
        if (bits == 8) {
            return;
        }
    }
    PackBits(samples, FWidth, bits, target);
}

} // namespace mosaro
