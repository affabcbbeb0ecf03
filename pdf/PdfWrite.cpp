/*
 * Serialises PDF values into a TStream. Text in a code page is widened to UTF-16 by a built-in
 * table for 1252, a UTF-8 decoder for 65001 and iconv for any other. Unix times become calendar
 * fields without time zones and are formatted as PDF date strings. TPdfWrite formats integers,
 * reals with at most two decimals, escaped strings, names and UTF-16 hex into a fixed buffer,
 * making room or flushing before each write. Flush hands the buffer to the target and adds its
 * length to Flushed, which starts at the stream's position and so counts bytes from the stream's
 * start.
 */
#include "pdf/PdfWrite.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <limits>
#include <memory>
#include <string>

namespace mosaro {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The 128-bit type is used only for exact rounding in PutRealSpaced; __extension__ keeps pedantic
// builds from warning about it.
__extension__ using TUint128 = unsigned __int128;

// "00" to "99": integers are formatted two digits per division.
constexpr std::array<std::array<char, 2>, 100> TwoDigits = [] {
    std::array<std::array<char, 2>, 100> table{};
    for (int i = 0; i < 100; ++i) {
        table[i] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    }
    return table;
}();

// Bytes that a name cannot hold as they are: controls, delimiters, '#', '%' and 127 to 255.
constexpr std::array<bool, 256> NameEscapes = [] {
    std::array<bool, 256> set{};
    for (int b = 1; b <= 31; ++b) {
        set[b] = true;
    }
    for (unsigned char c : {'#', '%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) {
        set[c] = true;
    }
    for (int b = 127; b <= 255; ++b) {
        set[b] = true;
    }
    return set;
}();

// Writes the digits of magnitude right to left, ending just before end; returns the start.
char* DigitsBackwards(std::uint64_t magnitude, char* end) {
    // Two digits are placed per division: 12345 writes "45", then "23", then "1", returning a
    // pointer to "12345"; 0 writes a single "0". The caller needs room for up to 20 digits.
    while (magnitude >= 100) {
        end -= 2;
        std::memcpy(end, TwoDigits[magnitude % 100].data(), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        end -= 2;
        std::memcpy(end, TwoDigits[magnitude].data(), 2);
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    return end;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    // A supplementary code point becomes a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D
    // and 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// UTF-8 to UTF-16. Each maximal ill-formed subsequence becomes one U+FFFD, as Unicode
// recommends, so a stray byte never swallows the valid text after it.
std::u16string WidenUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(b);
            ++p;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0, C1 and F5 to FF can only start overlong or out-of-range forms and 80 to BF cannot
        // start a sequence, so they fall to the single U+FFFD below; the narrowed ranges after E0
        // and F0 exclude overlong forms.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) {
                low = 0xA0;
            } else if (b == 0xED) {
                high = 0x9F; // no surrogates
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) {
                low = 0x90;
            } else if (b == 0xF4) {
                high = 0x8F; // nothing beyond U+10FFFF
            }
        } else {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        ++p;
        bool complete = true;
        for (int i = 0; i < need; ++i) {
            // A bad continuation byte is not consumed, so it is read again as the start of the
            // next character: E2 82 41 gives one U+FFFD and then "A".
            if (p >= end || *p < low || *p > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
            low = 0x80;
            high = 0xBF;
        }
        AppendUtf16(out, complete ? cp : U'\uFFFD');
    }
    return out;
}

// Any failure, from an unknown code page to one invalid byte, yields an empty string and drops
// what was already converted.
std::u16string WidenWithIconv(std::string_view text, int codePage) {
    std::string from = "CP" + std::to_string(codePage);
    iconv_t cd = ::iconv_open("UTF-16BE", from.c_str());
    // iconv reports failure with the all-ones handle.
    if (cd == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return {};
    }
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, ::iconv_close);
    // No code page needs more than two code units per byte (a byte never makes more than
    // one supplementary character); a few spare units absorb any reset sequence.
    std::string output(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // The second call, with no input, writes any closing reset sequence into the spare output
    // units.
    if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    // The output is UTF-16BE, so units are assembled high byte first: bytes 00 41 give u'A'.
    std::size_t bytes = output.size() - outLeft;
    std::u16string result(bytes / 2, u'\0');
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char16_t>((static_cast<unsigned char>(output[2 * i]) << 8) |
                                          static_cast<unsigned char>(output[2 * i + 1]));
    }
    return result;
}

} // namespace

// Every byte outside 128 to 159 maps to the code point of the same value.
const std::array<char16_t, 256> Cp1252Table = [] {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<char16_t>(i);
    }
    // 128 to 159 as the published table; its five unassigned bytes keep their own value.
    constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        table[128 + i] = high[i];
    }
    return table;
}();

std::u16string WidenText(std::string_view text, int codePage) {
    // Code page 1252 maps byte for byte, so the output has exactly as many units as the input has
    // bytes.
    if (codePage == 1252) {
        std::u16string out(text.size(), u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            out[i] = Cp1252Table[static_cast<unsigned char>(text[i])];
        }
        return out;
    }
    if (codePage == 65001) {
        return WidenUtf8(text);
    }
    return WidenWithIconv(text, codePage);
}

TPdfDateTime TPdfDateTime::Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Only six fields are given, so the flag FromUnixTime sets to true keeps its default and no
    // zone is marked.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

TPdfDateTime TPdfDateTime::FromUnixTime(std::int64_t seconds) {
    // Days and seconds of the day, then the civil calendar of the day number (proleptic
    // Gregorian), so that no time zone and no range of time_t is involved.
    constexpr std::int64_t SecondsPerDay = 86400;
    // Integer division truncates toward zero, so negative times are moved to a floor: -1 gives
    // days 0 and rest -1, then rest 86399 and days -1.
    std::int64_t days = seconds / SecondsPerDay;
    std::int64_t rest = seconds % SecondsPerDay;
    if (rest < 0) {
        rest += SecondsPerDay;
        --days;
    }
    days += 719468; // from 1970-03-01 back to 0000-03-01
    // An era is a 400-year cycle of 146097 days; subtracting 146096 first makes the division round
    // down for negative days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Tracing 0 seconds: days 719468, era 4, dayOfEra 135080, yearOfEra (135080 - 92 + 3 - 0) /
    // 365 = 369, dayOfYear 306, monthIndex 10, day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, so the leap day falls at the end of the year and every five months
    // take 153 days.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // March is 0
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year),
            static_cast<int>(month),
            static_cast<int>(day),
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60),
            true};
}

std::string PdfDateText(const TPdfDateTime& value) {
    // Each field is clamped to two digits and the year to four, giving "D:" and fourteen digits,
    // with "Z" only for UTC; a year of 12345 is written as 9999.
    auto two = [](int v) { return TwoDigits[std::clamp(v, 0, 99)].data(); };
    int year = std::clamp(value.Year, 0, 9999);
    std::string text = "D:";
    text.append(two(year / 100), 2);
    text.append(two(year % 100), 2);
    for (int part : {value.Month, value.Day, value.Hour, value.Minute, value.Second}) {
        text.append(two(part), 2);
    }
    if (value.Utc) {
        text += 'Z';
    }
    return text;
}

TPdfWrite::TPdfWrite(TStream& destination, int codePage)
    : Target(&destination), Flushed(destination.Position()), Page(codePage) {}

TPdfWrite& TPdfWrite::Flush() {
    Target->Write(Buffer, Cursor);
    Flushed += static_cast<std::int64_t>(Cursor);
    Cursor = 0;
    return *this;
}

TPdfWrite& TPdfWrite::PutChar(char c) {
    if (Cursor >= BufferEnd) {
        Flush();
    }
    Buffer[Cursor++] = c;
    return *this;
}

// A sign and up to 20 digits fit the 24-byte scratch; the callers have already made room in
// Buffer.
void TPdfWrite::WriteDigits(std::uint64_t magnitude, bool negative, bool spaced) {
    char scratch[24];
    char* end = scratch + sizeof scratch;
    char* start = DigitsBackwards(magnitude, end);
    if (negative) {
        *--start = '-';
    }
    auto length = static_cast<std::size_t>(end - start);
    std::memcpy(Buffer + Cursor, start, length);
    Cursor += length;
    if (spaced) {
        Buffer[Cursor++] = ' ';
    }
}

TPdfWrite& TPdfWrite::PutInteger(std::int32_t value) {
    FlushIfBeyond(16);
    // Values 0 to 99 come straight from a digit or the table, without a division.
    if (value >= 0 && value < 10) {
        Buffer[Cursor++] = static_cast<char>('0' + value);
    } else if (value >= 10 && value < 100) {
        std::memcpy(Buffer + Cursor, TwoDigits[value].data(), 2);
        Cursor += 2;
    } else {
        bool negative = value < 0;
        auto magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                  : static_cast<std::uint64_t>(value);
        WriteDigits(magnitude, negative, false);
    }
    return *this;
}

TPdfWrite& TPdfWrite::PutInteger(std::int64_t value) {
    FlushIfBeyond(24);
    bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest value exact.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    WriteDigits(magnitude, negative, false);
    return *this;
}

TPdfWrite& TPdfWrite::PutIntegerSpaced(std::int32_t value) {
    FlushIfBeyond(16);
    if (value >= 0 && value < 10) {
        Buffer[Cursor++] = static_cast<char>('0' + value);
        Buffer[Cursor++] = ' ';
    } else {
        bool negative = value < 0;
        auto magnitude = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value))
                                  : static_cast<std::uint64_t>(value);
        WriteDigits(magnitude, negative, true);
    }
    return *this;
}

TPdfWrite& TPdfWrite::PutZeroPadded(std::int64_t value, int width) {
    FlushIfBeyond(16);
    // Zeros fill the scratch and the digits overwrite its tail, then the last width digits and a
    // space are copied: 42 at width 10 gives "0000000042 ", 123456 at width 3 gives "456 ", and
    // zero or negative values give only zeros.
    width = std::clamp(width, 1, 15);
    char scratch[16];
    std::memset(scratch, '0', 15);
    scratch[15] = ' ';
    if (value > 0) {
        // Only the last fifteen digits can ever be kept.
        DigitsBackwards(static_cast<std::uint64_t>(value) % 1000000000000000ULL, scratch + 15);
    }
    auto count = static_cast<std::size_t>(width) + 1;
    std::memcpy(Buffer + Cursor, scratch + 16 - count, count);
    Cursor += count;
    return *this;
}

TPdfWrite& TPdfWrite::PutText(std::string_view text) {
    return PutBytes(text.data(), text.size());
}

TPdfWrite& TPdfWrite::PutBytes(const void* data, std::size_t count) {
    if (count == 0) {
        return *this;
    }
    // The strict comparison keeps a byte free; a run that does not fit flushes the buffer first
    // and then goes straight to the target, so byte order is kept.
    if (Cursor + count < BufferEnd) {
        std::memcpy(Buffer + Cursor, data, count);
        Cursor += count;
        return *this;
    }
    Flush();
    Target->Write(data, count);
    Flushed += static_cast<std::int64_t>(count);
    return *this;
}

TPdfWrite& TPdfWrite::PutRealSpaced(long double value) {
    // Magnitudes below 0.01, and NaN, for which the comparison is false, are written as "0".
    FlushIfBeyond(32);
    long double magnitude = std::fabs(value);
    // A page has no use for infinities or NaN, and PDF has no syntax for them.
    if (!(magnitude >= 0.01L) || std::isinf(magnitude)) {
        Buffer[Cursor++] = '0';
        Buffer[Cursor++] = ' ';
        return *this;
    }
    bool negative = value < 0;
    static_assert(std::numeric_limits<long double>::digits <= 64);
    // From 2^63 up, frexp would give an exponent above 63 and the shift below would not be
    // positive, so such values take the text route.
    if (magnitude >= 0x1p63L) {
        WriteRealSlow(magnitude, negative);
        return *this;
    }
    TUint128 hundredths = 0;
    if (magnitude < 0x1p53L &&
        static_cast<long double>(static_cast<double>(magnitude)) == magnitude) {
        // Every float and double: 53 significant bits times 100 fit the 64 bits of a long
        // double exactly, so truncation and the remainder are exact too.
        long double scaled = magnitude * 100;
        auto truncated = static_cast<std::uint64_t>(scaled);
        hundredths = truncated;
        // Halves round away from zero: 0.125 scales to exactly 12.5, becomes 13 and is written
        // "0.13".
        if (scaled - static_cast<long double>(truncated) >= 0.5L) {
            ++hundredths; // halves go away from zero
        }
    } else {
        // Exact rounding for any other value: magnitude = mantissa * 2^(exponent - 64) with a
        // 64-bit mantissa, so 100 * mantissa fits 128 bits and the remainder decides.
        int exponent = 0;
        // frexp gives a fraction in [0.5, 1), and scaling it by 2^64 yields an exact integer,
        // since a long double has at most 64 significant bits.
        long double fraction = std::frexp(magnitude, &exponent);
        auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        int shift = 64 - exponent; // exponent <= 63 here, so shift >= 1
        TUint128 scaled = static_cast<TUint128>(mantissa) * 100U;
        if (shift < 128) {
            hundredths = scaled >> shift;
            TUint128 remainder = scaled - (hundredths << shift);
            // The remainder is what the shift dropped; half of 2^shift or more rounds up.
            if (remainder >= (static_cast<TUint128>(1) << (shift - 1))) {
                ++hundredths;
            }
        }
    }
    // 64-bit division whenever it suffices: the 128-bit one is a library call.
    std::uint64_t whole = 0;
    unsigned cents = 0;
    // hundredths stays below 100 times 2^63 and exceeds 64 bits only for magnitudes above about
    // 1.8e17.
    if (hundredths <= std::numeric_limits<std::uint64_t>::max()) {
        auto narrow = static_cast<std::uint64_t>(hundredths);
        whole = narrow / 100;
        cents = static_cast<unsigned>(narrow % 100);
    } else {
        whole = static_cast<std::uint64_t>(hundredths / 100);
        cents = static_cast<unsigned>(hundredths % 100);
    }
    // The digits end at index 32, leaving room for a sign before them and ".dd " after within the
    // 40 bytes.
    char scratch[40];
    char* end = scratch + 32;
    char* start = DigitsBackwards(whole, end);
    if (negative) {
        *--start = '-';
    }
    // Trailing zeros of the cents are dropped: 50 writes ".5", 5 writes ".05" and 0 writes
    // nothing, so 2.0 becomes "2 ".
    if (cents != 0) {
        *end++ = '.';
        *end++ = TwoDigits[cents][0];
        if (TwoDigits[cents][1] != '0') {
            *end++ = TwoDigits[cents][1];
        }
    }
    *end++ = ' ';
    auto length = static_cast<std::size_t>(end - start);
    std::memcpy(Buffer + Cursor, start, length);
    Cursor += length;
    return *this;
}

// Magnitudes of 2^63 and beyond are whole numbers; they are written in full, without
// exponent. No page coordinate comes near this.
void TPdfWrite::WriteRealSlow(long double magnitude, bool negative) {
    // If snprintf fails or would truncate, "0" is written instead; the text goes through PutChar
    // and PutBytes because it can be longer than the buffer.
    char text[5000];
    int n = std::snprintf(text, sizeof text, "%.0Lf", magnitude);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) {
        text[0] = '0';
        n = 1;
        negative = false;
    }
    if (negative) {
        PutChar('-');
    }
    PutBytes(text, static_cast<std::size_t>(n));
    PutChar(' ');
}

// Writing stops at the first NUL and carriage returns are dropped; every other byte takes at most
// two output bytes, so "a(b)" becomes "a\(b\)".
TPdfWrite& TPdfWrite::PutEscapedText(std::string_view text) {
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        if (Cursor >= EscapeLimit) {
            Flush();
        }
        switch (c) {
        case '\b':
            Buffer[Cursor++] = '\\';
            Buffer[Cursor++] = 'b';
            break;
        case '\t':
            Buffer[Cursor++] = '\\';
            Buffer[Cursor++] = 't';
            break;
        case '\n':
            Buffer[Cursor++] = '\\';
            Buffer[Cursor++] = 'n';
            break;
        case '\f':
            Buffer[Cursor++] = '\\';
            Buffer[Cursor++] = 'f';
            break;
        case '\r':
            break;
        case '(':
        case ')':
        case '\\':
            Buffer[Cursor++] = '\\';
            Buffer[Cursor++] = c;
            break;
        default:
            Buffer[Cursor++] = c;
            break;
        }
    }
    return *this;
}

// Each marked byte takes three output bytes, so '/' becomes "#2F" and '#' becomes "#23"; writing
// stops at the first NUL.
TPdfWrite& TPdfWrite::PutEscapedName(std::string_view text) {
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        if (Cursor >= EscapeLimit) {
            Flush();
        }
        auto b = static_cast<unsigned char>(c);
        if (NameEscapes[b]) {
            Buffer[Cursor++] = '#';
            Buffer[Cursor++] = HexDigits[b >> 4];
            Buffer[Cursor++] = HexDigits[b & 15];
        } else {
            Buffer[Cursor++] = c;
        }
    }
    return *this;
}

TPdfWrite& TPdfWrite::PutUnicodeHex(std::string_view text) {
    // The code page given at construction is used; when iconv cannot convert the text the result
    // is empty and nothing is written.
    std::u16string wide = WidenText(text, Page);
    return PutWideHex(wide.data(), wide.size());
}

TPdfWrite& TPdfWrite::PutWideHex(const char16_t* units, std::size_t count) {
    while (count > 0) {
        // Each unit takes four hex digits, most significant first, so U+00E9 becomes "00E9"; the
        // buffer is flushed only when the whole remainder does not fit, and run is the number of
        // units that do.
        if (Cursor + 4 * count > BufferEnd) {
            Flush();
        }
        std::size_t run = std::min(count, (BufferEnd - Cursor) / 4);
        for (std::size_t i = 0; i < run; ++i) {
            unsigned u = units[i];
            Buffer[Cursor++] = HexDigits[(u >> 12) & 15];
            Buffer[Cursor++] = HexDigits[(u >> 8) & 15];
            Buffer[Cursor++] = HexDigits[(u >> 4) & 15];
            Buffer[Cursor++] = HexDigits[u & 15];
        }
        units += run;
        count -= run;
    }
    return *this;
}

} // namespace mosaro
