#pragma once

#include "base/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mosaro {

// A local calendar date and time as the caller gives it; no time zone is attached.
// The all-zero value stands for "now" where an operation takes a moment to stamp.
struct TPdfDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    bool IsZero() const {
        return Year == 0 && Month == 0 && Day == 0 && Hour == 0 && Minute == 0 && Second == 0;
    }
    // The current local date and time, to the second.
    static TPdfDateTime Now();
};

// "D:YYYYMMDDHHmmSS", 16 characters, no time zone.
std::string PdfDateText(const TPdfDateTime& value);

// UTF-16 code unit of each byte of code page 1252.
extern const std::array<char16_t, 256> Cp1252Table;

// Converts bytes of the given code page to UTF-16: 1252 through Cp1252Table, 65001 through
// the engine's own UTF-8 decoder (each invalid sequence becomes U+FFFD), any other code page
// through iconv. A conversion that fails gives an empty text.
std::u16string WidenText(std::string_view text, int codePage);

// The only producer of PDF bytes. It appends to a destination stream through a fixed buffer
// inside the object and knows the destination position of the next byte at every moment.
// It never owns, closes or (on destruction) flushes its destination.
class TPdfWrite {
public:
    static constexpr std::size_t BufferSize = 512;
    // The buffer's last byte is never written: at most 511 bytes are pending.
    static constexpr std::size_t BufferEnd = BufferSize - 1;
    // Operations that write up to 4 bytes per input byte flush once the cursor reaches it.
    static constexpr std::size_t EscapeLimit = BufferEnd - 4;

    TPdfWrite(TStream& destination, int codePage);
    TPdfWrite(const TPdfWrite&) = delete;
    TPdfWrite& operator=(const TPdfWrite&) = delete;
    ~TPdfWrite() = default;

    TPdfWrite& PutChar(char c);
    TPdfWrite& PutInteger(std::int32_t value);
    TPdfWrite& PutInteger(std::int64_t value);
    TPdfWrite& PutIntegerSpaced(std::int32_t value);
    // The value as exactly width digits (1 to 15) and a space; negatives are written as 0 and
    // only the last width digits of a longer value are kept.
    TPdfWrite& PutZeroPadded(std::int64_t value, int width);
    TPdfWrite& PutText(std::string_view text);
    TPdfWrite& PutBytes(const void* data, std::size_t count);
    // At most two decimals, trailing zeros trimmed, halves away from zero, "0" below 0.01,
    // always a point and never an exponent below 1e18; one space follows.
    TPdfWrite& PutRealSpaced(long double value);
    // The inside of a literal string, escaped; stops at a NUL byte.
    TPdfWrite& PutEscapedText(std::string_view text);
    // The characters of a name after its slash, escaped; stops at a NUL byte.
    TPdfWrite& PutEscapedName(std::string_view text);
    // Three bytes in reverse order: a blue-green-red pixel as red-green-blue. Inline, since
    // image samples pass through it once per pixel.
    TPdfWrite& PutBgrAsRgb(const std::uint8_t* pixel) {
        if (Cursor >= EscapeLimit) {
            Flush();
        }
        Buffer[Cursor++] = static_cast<char>(pixel[2]);
        Buffer[Cursor++] = static_cast<char>(pixel[1]);
        Buffer[Cursor++] = static_cast<char>(pixel[0]);
        return *this;
    }
    // The text widened with CodePage, four uppercase hex digits per code unit.
    TPdfWrite& PutUnicodeHex(std::string_view text);
    TPdfWrite& PutWideHex(const char16_t* units, std::size_t count);

    // Destination position that the next byte will have.
    std::int64_t Position() const { return Flushed + static_cast<std::int64_t>(Cursor); }
    TPdfWrite& Flush();

    TStream& Destination() const { return *Target; }
    int CodePage() const { return Page; }
    // Destination position of the first byte now in the buffer.
    std::int64_t FlushedPosition() const { return Flushed; }
    // Whoever writes to the destination behind the writer's back tells it where the next
    // byte now goes; call it only with an empty buffer (after Flush).
    void SetFlushedPosition(std::int64_t position) { Flushed = position; }

private:
    void FlushIfBeyond(std::size_t room) {
        if (Cursor + room > BufferEnd) {
            Flush();
        }
    }
    void WriteDigits(std::uint64_t magnitude, bool negative, bool spaced);
    void WriteRealSlow(long double magnitude, bool negative);

    std::size_t Cursor = 0;
    TStream* Target;
    std::int64_t Flushed;
    int Page;
    char Buffer[BufferSize]{};
};

} // namespace mosaro
