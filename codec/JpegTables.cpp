#include "codec/JpegTables.h"

#include <algorithm>

namespace mosaro {

namespace {

constexpr int kMaxSamplingFactor = 4;
// Blocks one interleaved MCU may hold: the decoder's limit.
constexpr int kMaxBlocksInMcu = 10;
constexpr int kCodeLengths = 16;
constexpr int kMaxHuffmanSymbols = 256;
// A DC difference needs at most 15 magnitude bits; a larger symbol breaks the decoder.
constexpr int kMaxDcSymbol = 15;
constexpr int kCoefficients = 64;
// Successive approximation shifts beyond this cannot be coded in 16-bit coefficients.
constexpr int kMaxApproximationBit = 13;

// Whether the code lengths give a prefix code as a decoder assigns it: canonical codes,
// counted up length by length, must stay below 2^length (the all-ones code is reserved).
bool CodeFitsItsSpace(const std::uint8_t* counts) {
    long code = 0;
    for (int length = 1; length <= kCodeLengths; ++length) {
        code += counts[length - 1];
        if (code >= (1L << length)) {
            return false;
        }
        code <<= 1;
    }
    return true;
}

} // namespace

bool TJpegTableCheck::Frame(const std::uint8_t* data, std::size_t size, bool progressive) {
    if (FrameSeen) {
        return true;
    }
    constexpr std::size_t fields = 6;
    if (size < fields) {
        return false;
    }
    const std::size_t count = data[5];
    if (count == 0 || count > kMaxComponents || size != fields + 3 * count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* field = data + fields + 3 * i;
        TComponent component{field[0], field[1] >> 4, field[1] & 0x0F, field[2]};
        if (component.Horizontal < 1 || component.Horizontal > kMaxSamplingFactor ||
            component.Vertical < 1 || component.Vertical > kMaxSamplingFactor ||
            component.QuantisationTable >= static_cast<int>(kTableSlots)) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (Components[j].Id == component.Id) {
                return false; // a scan could not tell the two apart
            }
        }
        Components[i] = component;
    }
    ComponentCount = count;
    Progressive = progressive;
    FrameSeen = true;
    return true;
}

bool TJpegTableCheck::HuffmanTables(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (size - at > kCodeLengths) {
        const int classAndSlot = data[at];
        const std::uint8_t* counts = data + at + 1;
        at += 1 + kCodeLengths;
        std::size_t symbols = 0;
        for (int i = 0; i < kCodeLengths; ++i) {
            symbols += counts[i];
        }
        if (symbols > kMaxHuffmanSymbols || symbols > size - at) {
            return false;
        }
        const int tableClass = classAndSlot >> 4;
        const auto slot = static_cast<std::size_t>(classAndSlot & 0x0F);
        if (tableClass > 1 || slot >= kTableSlots) {
            return false;
        }
        bool sound = CodeFitsItsSpace(counts);
        if (tableClass == 0) {
            for (std::size_t i = 0; i < symbols; ++i) {
                sound = sound && data[at + i] <= kMaxDcSymbol;
            }
        }
        at += symbols;
        // The decoder builds a table only when a scan uses it: a faulty one refuses then.
        (tableClass == 0 ? DcTables : AcTables)[slot] = sound ? TSlot::Sound : TSlot::Faulty;
    }
    return at == size;
}

bool TJpegTableCheck::QuantisationTables(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const int precision = data[at] >> 4;
        const auto slot = static_cast<std::size_t>(data[at] & 0x0F);
        ++at;
        if (precision > 1 || slot >= kTableSlots) {
            return false;
        }
        const std::size_t valueSize = static_cast<std::size_t>(precision) + 1;
        // A short last table is taken as far as it goes, as decoders do.
        const std::size_t values = std::min<std::size_t>(kCoefficients, (size - at) / valueSize);
        at += values * valueSize;
        QuantisationDefined[slot] = true;
        if (values < kCoefficients && at != size) {
            return false;
        }
    }
    return at == size;
}

bool TJpegTableCheck::Scan(const std::uint8_t* data, std::size_t size) {
    if (!FrameSeen || size < 1) {
        return false;
    }
    const std::size_t count = data[0];
    if (count < 1 || count > kMaxComponents || size != 1 + 2 * count + 3) {
        return false;
    }
    const std::uint8_t* tail = data + 1 + 2 * count;
    const int start = tail[0];
    const int end = tail[1];
    const int high = tail[2] >> 4;
    const int low = tail[2] & 0x0F;
    const bool dcBand = start == 0;
    if (Progressive) {
        // The decoder's rules for a progressive scan: a DC band alone, an AC band of one
        // component, refinement one bit at a time.
        const bool badBand =
            dcBand ? end != 0 : (start > end || end >= kCoefficients || count != 1);
        if (badBand || (high != 0 && low != high - 1) || low > kMaxApproximationBit) {
            return false;
        }
    }
    const bool usesDc = !Progressive || (dcBand && high == 0);
    const bool usesAc = !Progressive || !dcBand;
    std::array<bool, kMaxComponents> named{};
    int blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = data[1 + 2 * i];
        const auto dc = static_cast<std::size_t>(data[2 + 2 * i] >> 4);
        const auto ac = static_cast<std::size_t>(data[2 + 2 * i] & 0x0F);
        std::size_t found = 0;
        while (found < ComponentCount && Components[found].Id != id) {
            ++found;
        }
        if (found == ComponentCount || named[found]) {
            return false;
        }
        named[found] = true;
        const TComponent& component = Components[found];
        blocks += component.Horizontal * component.Vertical;
        if (!QuantisationDefined[static_cast<std::size_t>(component.QuantisationTable)]) {
            return false;
        }
        if ((usesDc && (dc >= kTableSlots || DcTables[dc] != TSlot::Sound)) ||
            (usesAc && (ac >= kTableSlots || AcTables[ac] != TSlot::Sound))) {
            return false;
        }
    }
    return count == 1 || blocks <= kMaxBlocksInMcu;
}

} // namespace mosaro
