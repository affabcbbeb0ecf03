#include "codec/Group4Check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace mosaro {

namespace {

struct TRunCode {
    int Run;
    std::string_view Bits;
};

// Run lengths of 0 to 63 end a run; longer ones (make-up codes, multiples of 64) are followed
// by more codes of the same colour.
constexpr TRunCode WhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},
    {4, "1011"},         {5, "1100"},         {6, "1110"},         {7, "1111"},
    {8, "10011"},        {9, "10100"},        {10, "00111"},       {11, "01000"},
    {12, "001000"},      {13, "000011"},      {14, "110100"},      {15, "110101"},
    {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},
    {24, "0101000"},     {25, "0101011"},     {26, "0010011"},     {27, "0100100"},
    {28, "0011000"},     {29, "00000010"},    {30, "00000011"},    {31, "00011010"},
    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},    {35, "00010100"},
    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},
    {44, "00101101"},    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},
    {48, "00001011"},    {49, "01010010"},    {50, "01010011"},    {51, "01010100"},
    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},    {55, "01011000"},
    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

constexpr TRunCode BlackCodes[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Make-up codes shared by both colours.
constexpr TRunCode CommonMakeUpCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// The longest code of either colour; every code is looked up by this many bits.
constexpr int RunBits = 13;

struct TRunEntry {
    std::uint16_t Run = 0;
    // 0 where no code begins so.
    std::uint8_t Length = 0;
};

using TRunTable = std::array<TRunEntry, std::size_t{1} << RunBits>;

void AddCodes(TRunTable& table, const TRunCode* codes, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) {
        unsigned prefix = 0;
        for (const char bit : codes[c].Bits) {
            prefix = (prefix << 1) | (bit == '1' ? 1U : 0U);
        }
        const auto length = static_cast<int>(codes[c].Bits.size());
        const unsigned spread = 1U << (RunBits - length);
        for (unsigned rest = 0; rest < spread; ++rest) {
            TRunEntry& entry = table[(prefix << (RunBits - length)) | rest];
            if (entry.Length != 0) {
                throw std::logic_error("Group 4 run codes overlap");
            }
            entry = {static_cast<std::uint16_t>(codes[c].Run), static_cast<std::uint8_t>(length)};
        }
    }
}

template <std::size_t N>
TRunTable MakeTable(const TRunCode (&codes)[N]) {
    TRunTable table{};
    AddCodes(table, codes, N);
    AddCodes(table, CommonMakeUpCodes, std::size(CommonMakeUpCodes));
    return table;
}

const TRunTable& WhiteTable() {
    static const TRunTable table = MakeTable(WhiteCodes);
    return table;
}

const TRunTable& BlackTable() {
    static const TRunTable table = MakeTable(BlackCodes);
    return table;
}

// The two-dimensional codes, looked up by their longest length (7 bits). An entry is one
// byte, so that the walk keeps it in a register: the code's length in bits 0-2, its mode in
// bits 3-4, and for a vertical code where a1 lies from b1, plus 3, in bits 5-7.
enum TMode : unsigned { Bad, Pass, Horizontal, Vertical };

constexpr int ModeBits = 7;

constexpr std::uint8_t ModeEntry(TMode mode, unsigned length, int offset) {
    return static_cast<std::uint8_t>(length | (mode << 3) |
                                     (static_cast<unsigned>(offset + 3) << 5));
}

std::array<std::uint8_t, 1U << ModeBits> MakeModeTable() {
    std::array<std::uint8_t, 1U << ModeBits> table{};
    for (unsigned bits = 0; bits < table.size(); ++bits) {
        std::uint8_t& entry = table[bits];
        if ((bits >> 6) == 1) {
            entry = ModeEntry(Vertical, 1, 0);
        } else if ((bits >> 4) == 3 || (bits >> 4) == 2) {
            entry = ModeEntry(Vertical, 3, (bits >> 4) == 3 ? 1 : -1);
        } else if ((bits >> 4) == 1) {
            entry = ModeEntry(Horizontal, 3, 0);
        } else if ((bits >> 3) == 1) {
            entry = ModeEntry(Pass, 4, 0);
        } else if ((bits >> 1) == 3 || (bits >> 1) == 2) {
            entry = ModeEntry(Vertical, 6, (bits >> 1) == 3 ? 2 : -2);
        } else if (bits == 3 || bits == 2) {
            entry = ModeEntry(Vertical, 7, bits == 3 ? 3 : -3);
        } else {
            // 0000001 begins an extension (uncompressed data), 0000000 an end of line:
            // neither belongs inside a page's lines.
            entry = ModeEntry(Bad, 0, 0);
        }
    }
    return table;
}

// Reads codes most significant bit first from a register of bits refilled a word at a time;
// past the data's end it reads zeros, which make no run or mode code of their own, and
// Overrun says so.
class TBitReader {
public:
    TBitReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    // Makes at least 32 bits ready for Peek.
    void Fill() {
        if (FCount >= 32) {
            return;
        }
        if (FNext + 8 <= FSize) {
            std::uint64_t word = 0;
            std::memcpy(&word, FData + FNext, 8);
            FBits |= __builtin_bswap64(word) >> FCount;
            const int taken = (63 - FCount) >> 3;
            FNext += static_cast<std::size_t>(taken);
            FCount += taken * 8;
            return;
        }
        while (FCount <= 56) {
            const std::uint64_t byte = FNext < FSize ? FData[FNext] : 0U;
            FBits |= byte << (56 - FCount);
            ++FNext;
            FCount += 8;
        }
    }
    // The next bits (up to 32, after Fill), most significant first.
    unsigned Peek(int count) const { return static_cast<unsigned>(FBits >> (64 - count)); }
    void Skip(int count) {
        FBits <<= count;
        FCount -= count;
    }
    bool Overrun() const { return FNext * 8 - static_cast<std::size_t>(FCount) > FSize * 8; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FNext = 0;
    std::uint64_t FBits = 0;
    int FCount = 0;
};

// One run of a colour: make-up codes then the code that ends it; -1 for no such code. Inlined,
// so that the reader's bits stay in registers through the walk.
[[gnu::always_inline]] inline int ReadRun(TBitReader& bits, const TRunTable& table, int width) {
    int run = 0;
    for (;;) {
        bits.Fill();
        const TRunEntry entry = table[bits.Peek(RunBits)];
        if (entry.Length == 0) {
            return -1;
        }
        bits.Skip(entry.Length);
        run += entry.Run;
        if (entry.Run < 64) {
            return run;
        }
        if (run > width || bits.Overrun()) {
            return -1;
        }
    }
}

} // namespace

int SoundGroup4Lines(const std::uint8_t* data, std::size_t size, int width, int height) {
    static const std::array<std::uint8_t, 1U << ModeBits> modes = MakeModeTable();
    const TRunTable& white = WhiteTable();
    const TRunTable& black = BlackTable();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    TBitReader bits(data, size);
    // Where each line changes colour, first to black, then to white and so on, followed by
    // the width three times so that b1 and b2 always exist. The line above the first is white.
    // A sound line has at most width + 1 changes.
    const auto capacity = static_cast<std::size_t>(width) + 6;
    std::vector<int> reference(capacity, width);
    std::vector<int> coding(capacity, width);
    for (int line = 0; line < height; ++line) {
        std::size_t changes = 0;
        // a0 is -1 before the line's first code, so that b1 may be at 0.
        int a0 = -1;
        bool isWhite = true;
        std::size_t b = 0;
        while (a0 < width) {
            // b1: the first change of the line above after a0 to the colour a0 is not (even
            // entries change to black); it lies no earlier than one entry before the last b1.
            b = b > 0 ? b - 1 : 0;
            if ((b & 1U) != (isWhite ? 0U : 1U)) {
                ++b;
            }
            while (reference[b] <= a0 && reference[b] < width) {
                b += 2;
            }
            const int b1 = reference[b];
            const int start = a0 < 0 ? 0 : a0;
            bits.Fill();
            const unsigned mode = modes[bits.Peek(ModeBits)];
            bits.Skip(static_cast<int>(mode & 7U));
            const unsigned kind = (mode >> 3) & 3U;
            if (kind == Vertical) {
                const int a1 = b1 + static_cast<int>(mode >> 5) - 3;
                if (a1 < start || a1 > width || changes + 4 > capacity) {
                    return line;
                }
                coding[changes++] = a1;
                a0 = a1;
                isWhite = !isWhite;
            } else if (kind == Pass) {
                a0 = reference[b + 1];
            } else if (kind == Horizontal) {
                const int first = ReadRun(bits, isWhite ? white : black, width);
                const int second = first < 0 ? -1 : ReadRun(bits, isWhite ? black : white, width);
                if (second < 0 || start + first + second > width || changes + 5 > capacity) {
                    return line;
                }
                coding[changes++] = start + first;
                coding[changes++] = start + first + second;
                a0 = start + first + second;
            } else {
                return line;
            }
            if (bits.Overrun()) {
                return line;
            }
        }
        if (a0 != width) {
            return line;
        }
        std::fill_n(coding.begin() + static_cast<std::ptrdiff_t>(changes), 3, width);
        reference.swap(coding);
    }
    return height;
}

} // namespace mosaro
