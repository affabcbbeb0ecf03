/*
 * Tests TPdfWrite, the buffered writer of PDF tokens, together with WidenText, PdfDateText and
 * THeapMemoryStream. Most tests compare the bytes of Written, which runs some writes through a
 * fresh writer over a fresh heap stream and then flushes, with expected text for integers,
 * zero-padded numbers, reals rounded to hundredths, escaped strings and names, hex UTF-16 units
 * and dates. Other tests check the buffering itself: Position counts bytes not yet flushed,
 * nothing reaches the stream before a flush, and a random-sequence test requires every operation
 * to write the same bytes whatever the buffer already holds. WidenText is checked for decoding by
 * code page, with U+FFFD standing in for ill-formed UTF-8.
 */
#include "pdf/PdfWrite.h"

#include "base/MosaroError.h"
#include "pdf/HeapMemoryStream.h"
#include "tests/pdf/PdfTestSupport.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace mosaro {
namespace {

using test::ContentOf;
using test::Written;

TEST(PdfWrite, IntegersInDecimal) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // INT32_MIN covers the one value whose negation does not fit in 32 bits.
    const Case cases[] = {{0, "0"},
                          {9, "9"},
                          {10, "10"},
                          {99, "99"},
                          {100, "100"},
                          {-1, "-1"},
                          {-5, "-5"},
                          {-10, "-10"},
                          {123456789, "123456789"},
                          {INT32_MIN, "-2147483648"},
                          {INT32_MAX, "2147483647"}};
    for (const Case& c : cases) {
        // PutIntegerSpaced must give PutInteger's text plus one trailing space, for every value.
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutInteger(c.value); }), c.text);
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutIntegerSpaced(c.value); }),
                  std::string(c.text) + " ");
    }
    // The 64-bit overload handles values beyond 32 bits, down to the int64 minimum.
    EXPECT_EQ(Written([](TPdfWrite& w) { w.PutInteger(std::int64_t{9'999'999'999}); }),
              "9999999999");
    EXPECT_EQ(Written([](TPdfWrite& w) { w.PutInteger(std::numeric_limits<std::int64_t>::min()); }),
              "-9223372036854775808");
}

TEST(PdfWrite, ZeroPaddedKeepsWidthDigits) {
    struct Case {
        std::int64_t value;
        int width;
        const char* text;
    };
    // A wider number keeps only its last width digits (123 at width 2 gives 23), -1 writes as all
    // zeros, shorter numbers get leading zeros up to widths of 15, and every result ends in a
    // space.
    const Case cases[] = {{-1, 10, "0000000000 "},
                          {65535, 5, "65535 "},
                          {123, 2, "23 "},
                          {0, 5, "00000 "},
                          {9, 10, "0000000009 "},
                          {9'999'999'999, 10, "9999999999 "},
                          {3'000'000'000, 10, "3000000000 "},
                          {42, 15, "000000000000042 "}};
    for (const Case& c : cases) {
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutZeroPadded(c.value, c.width); }), c.text)
            << c.value << " width " << c.width;
    }
}

TEST(PdfWrite, RealsRoundToHundredthsAndTrim) {
    struct Case {
        long double value;
        const char* text;
    };
    // Rounding is half away from zero on the exact binary value, and trailing zeros and a bare
    // point are then dropped: 0.125 is exact and gives 0.13 or -0.13, while 1.005, 2.675 and 0.995
    // lie just below their halves. A result that rounds to zero prints as 0, never -0, and NaN and
    // infinity also print as 0.
    const Case cases[] = {
        {0, "0 "},
        {1.005, "1 "}, // the double lies just below the half
        {0.125, "0.13 "},
        {-0.125, "-0.13 "},
        {0.375, "0.38 "},
        {100, "100 "},
        {0.009, "0 "},
        {-0.009, "0 "},
        {0.01, "0.01 "},
        {2, "2 "},
        {1.5, "1.5 "},
        {0.25, "0.25 "},
        {-3.1, "-3.1 "},
        {2.675, "2.67 "}, // 2.67499999...
        {0.995, "0.99 "},
        {0.999, "1 "},
        {-0.999, "-1 "},
        {523.5F, "523.5 "},
        {0.004F, "0 "},
        {-3.25F, "-3.25 "},
        {1e15 + 0.5, "1000000000000000.5 "},
        {1e17, "100000000000000000 "},
        {0x1p62L + 0.5L, "4611686018427387904.5 "},
        // Extended precision beyond a double still rounds on the exact value.
        {0.125L - 0x1p-66L, "0.12 "},
        {0.125L + 0x1p-66L, "0.13 "},
        {1e19L, "10000000000000000000 "},
        {-1e19L, "-10000000000000000000 "},
        {std::numeric_limits<long double>::quiet_NaN(), "0 "},
        {std::numeric_limits<long double>::infinity(), "0 "},
    };
    for (const Case& c : cases) {
        // The value is streamed as a double only to label a failing case; the check itself uses
        // the long double.
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutRealSpaced(c.value); }), c.text)
            << static_cast<double>(c.value);
    }
}

TEST(PdfWrite, LiteralTextEscapes) {
    struct Case {
        std::string text;
        const char* written;
    };
    // Parentheses and backslash get a backslash, CR LF becomes one \n, and backspace, tab and form
    // feed take their short escapes. The text stops at the first NUL, and other bytes, high or
    // control, pass through unchanged.
    const Case cases[] = {
        {R"(a(b)c\)", R"(a\(b\)c\\)"},    {"\r\n", "\\n"},
        {"\b\t\f", R"(\b\t\f)"},          {std::string("ab\0cd", 5), "ab"},
        {"\xE9\x01\x7F", "\xE9\x01\x7F"}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutEscapedText(c.text); }), c.written);
    }
}

TEST(PdfWrite, NameEscapes) {
    struct Case {
        std::string name;
        const char* written;
    };
    // Slash, #, %, brackets, braces, control bytes, 0x7F and high bytes become # plus two
    // upper-case hex digits, a space is kept as it is, and the name stops at a NUL.
    const Case cases[] = {
        {"a/b", "a#2Fb"},
        {"a b", "a b"},
        {"\xE9", "#E9"},
        {"#%()<>[]{}", "#23#25#28#29#3C#3E#5B#5D#7B#7D"},
        {"\x01\x1F\x7F\xFF", "#01#1F#7F#FF"},
        {std::string("Im\0g", 4), "Im"},
        {"Img0-_.!~*", "Img0-_.!~*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutEscapedName(c.name); }), c.written);
    }
}

TEST(PdfWrite, BgrPixelAsRgb) {
    const std::uint8_t pixel[3] = {'b', 'g', 'r'};
    // Three bytes in blue, green, red order come out reversed.
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutBgrAsRgb(pixel); }), "rgb");
}

TEST(PdfWrite, WidenTextByCodePage) {
    // 0x81 maps to U+0081 while 0x80 and 0x9F map to other code points, so the decoding follows
    // the code page's own table and not Latin-1.
    EXPECT_EQ(WidenText("\x80\x81\x9F\xE9"
                        "A",
                        1252),
              u"\u20AC\u0081\u0178\u00E9A");
    EXPECT_EQ(WidenText("\xC3\xA9\xF0\x9F\x98\x80", 65001), u"\u00E9\U0001F600");
    // Each ill-formed piece becomes one U+FFFD and the text after it survives.
    EXPECT_EQ(WidenText("a\xFF"
                        "b",
                        65001),
              u"a\uFFFDb");
    // A truncated sequence gives a single U+FFFD, and the next byte, here x, is decoded afresh.
    EXPECT_EQ(WidenText("\xE2\x82x", 65001), u"\uFFFDx");
    // An overlong form, a surrogate and a value beyond U+10FFFF give one U+FFFD per byte, because
    // their first two bytes cannot begin a valid sequence.
    EXPECT_EQ(WidenText("\xC0\xAF", 65001), u"\uFFFD\uFFFD");
    EXPECT_EQ(WidenText("\xED\xA0\x80", 65001), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(WidenText("\xF4\x90\x80\x80", 65001), u"\uFFFD\uFFFD\uFFFD\uFFFD");
    // A well-begun four-byte sequence cut off at the end collapses to a single U+FFFD.
    EXPECT_EQ(WidenText("\xF0\x9F\x98", 65001), u"\uFFFD");
    EXPECT_EQ(WidenText("\xC0\xE0", 1251), u"\u0410\u0430");
    // An unknown code page gives empty text instead of an error.
    EXPECT_EQ(WidenText("abc", 99999), u"");
}

TEST(PdfWrite, UnicodeHexFourDigitsPerUnitAcrossFlushes) {
    // Each UTF-16 unit becomes four upper-case hex digits; under 1252, byte 0x80 gives 20AC.
    EXPECT_EQ(Written([](TPdfWrite& w) { w.PutUnicodeHex("\x80\xE9"); }, 1252), "20AC00E9");
    // 300 units after some pending bytes cross several buffer flushes.
    std::string text;
    std::string expected = "xyz";
    for (int i = 0; i < 300; ++i) {
        text += static_cast<char>('A' + i % 26);
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", 'A' + i % 26);
        expected += hex;
    }
    // The three pending bytes from PutText come before 1200 hex digits, so the digits cross
    // several buffer flushes partway through the text.
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutText("xyz").PutUnicodeHex(text); }), expected);
}

TEST(PdfWrite, PositionCountsBufferedBytesFromTheStartPosition) {
    THeapMemoryStream stream;
    // The stream already holds 10 bytes and stands at position 10, so the writer's Position starts
    // from 10 rather than from zero.
    stream.SetSize(10);
    stream.Seek(10);
    TPdfWrite w(stream, 65001);
    EXPECT_EQ(w.Position(), 10);
    for (int i = 0; i < 600; ++i) {
        w.PutChar('x');
    }
    EXPECT_EQ(w.Position(), 610);
    // A size below 610 shows that part of the 600 bytes is still buffered while Position already
    // counts them.
    EXPECT_LT(stream.Size(), 610); // some bytes are still buffered
    w.Flush();
    EXPECT_EQ(w.Position(), 610);
    EXPECT_EQ(stream.Size(), 610);
}

TEST(PdfWrite, LongTextFollowsTheBufferedBytes) {
    std::string big(1000, 'q');
    // A distinct last byte makes a long write that loses or moves its final byte visible.
    big[999] = 'z';
    EXPECT_EQ(Written([&](TPdfWrite& w) { w.PutText("abc").PutText(big).PutChar('!'); }),
              "abc" + big + "!");
    // The destination gets nothing until a flush or a bypassing write.
    THeapMemoryStream stream;
    {
        // The writer is destroyed without a Flush, and the test requires its buffered bytes to be
        // dropped, not written.
        TPdfWrite w(stream, 65001);
        w.PutText("lost");
    }
    EXPECT_EQ(stream.Size(), 0);
}

TEST(PdfWrite, DateText) {
    EXPECT_EQ(PdfDateText({2026, 1, 1, 0, 0, 0}), "D:20260101000000");
    EXPECT_EQ(PdfDateText({2024, 3, 2, 9, 5, 0}), "D:20240302090500");
    // Years below 1000 are padded with zeros to four digits.
    EXPECT_EQ(PdfDateText({987, 12, 31, 23, 59, 59}), "D:09871231235959");
    TPdfDateTime now = TPdfDateTime::Now();
    // Now must give a non-zero time whose text has the fixed 16 characters: D: plus 14 digits.
    EXPECT_FALSE(now.IsZero());
    EXPECT_EQ(PdfDateText(now).size(), 16U);
}

// Every operation must produce the same bytes whatever the buffer holds when it starts:
// random sequences through one writer against each operation through a fresh writer.
TEST(PdfWrite, OutputIndependentOfBufferState) {
    // A fixed seed makes every round repeatable, so a failing round number can be run again.
    std::mt19937 random(20261212);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomBytes = [&](int maxLength) {
        std::string s(static_cast<std::size_t>(pick(maxLength + 1)), '\0');
        for (char& c : s) {
            c = static_cast<char>(pick(256));
        }
        return s;
    };
    // 300 rounds of 1 to 60 operations each; some texts of up to 1200 bytes, and escaped ones of
    // up to 700, are long enough to cross buffer flushes.
    for (int round = 0; round < 300; ++round) {
        std::vector<std::function<void(TPdfWrite&)>> ops;
        int count = 1 + pick(60);
        for (int i = 0; i < count; ++i) {
            switch (pick(12)) {
            case 0: {
                char c = static_cast<char>(pick(256));
                ops.emplace_back([c](TPdfWrite& w) { w.PutChar(c); });
                break;
            }
            case 1: {
                auto v = static_cast<std::int32_t>(random());
                ops.emplace_back([v](TPdfWrite& w) { w.PutInteger(v); });
                break;
            }
            case 2: {
                auto v = static_cast<std::int32_t>(pick(200)) - 100;
                ops.emplace_back([v](TPdfWrite& w) { w.PutIntegerSpaced(v); });
                break;
            }
            case 3: {
                // The product reaches about 2^32 * 4999, far beyond 32 bits, and subtracting 1000
                // lets negatives appear when the factor is zero.
                std::int64_t v = static_cast<std::int64_t>(random()) * pick(5000) - 1000;
                int width = 1 + pick(15);
                ops.emplace_back([v, width](TPdfWrite& w) { w.PutZeroPadded(v, width); });
                break;
            }
            case 4: {
                std::string s = randomBytes(pick(4) == 0 ? 1200 : 40);
                ops.emplace_back([s](TPdfWrite& w) { w.PutText(s); });
                break;
            }
            case 5: {
                std::string s = randomBytes(pick(4) == 0 ? 1200 : 40);
                ops.emplace_back([s](TPdfWrite& w) { w.PutBytes(s.data(), s.size()); });
                break;
            }
            case 6: {
                // Spreads values over about ±2.15 million, with fractions, centred on zero.
                long double v = (static_cast<long double>(random()) - 2147483648.0L) / 997.0L;
                ops.emplace_back([v](TPdfWrite& w) { w.PutRealSpaced(v); });
                break;
            }
            case 7: {
                std::string s = randomBytes(700);
                ops.emplace_back([s](TPdfWrite& w) { w.PutEscapedText(s); });
                break;
            }
            case 8: {
                std::string s = randomBytes(700);
                ops.emplace_back([s](TPdfWrite& w) { w.PutEscapedName(s); });
                break;
            }
            case 9: {
                // Appending xyz guarantees at least the three bytes PutBgrAsRgb reads.
                std::string s = randomBytes(3) + "xyz";
                ops.emplace_back([s](TPdfWrite& w) {
                    w.PutBgrAsRgb(reinterpret_cast<const std::uint8_t*>(s.data()));
                });
                break;
            }
            case 10: {
                std::string s = randomBytes(400);
                ops.emplace_back([s](TPdfWrite& w) { w.PutUnicodeHex(s); });
                break;
            }
            default: {
                // Any 16-bit units, unpaired surrogates included, are passed to PutWideHex.
                std::u16string s(static_cast<std::size_t>(pick(300)), u'\0');
                for (char16_t& u : s) {
                    u = static_cast<char16_t>(random());
                }
                ops.emplace_back([s](TPdfWrite& w) { w.PutWideHex(s.data(), s.size()); });
                break;
            }
            }
        }
        std::string expected;
        for (const auto& op : ops) {
            // The expectation runs each operation alone through a fresh writer, so any dependence
            // on bytes left in the buffer shows up as a difference.
            expected += Written(op);
        }
        THeapMemoryStream stream;
        TPdfWrite w(stream, 65001);
        for (const auto& op : ops) {
            op(w);
        }
        // Position is read before the Flush, so it must already count the buffered bytes.
        std::int64_t position = w.Position();
        w.Flush();
        ASSERT_EQ(ContentOf(stream), expected) << "round " << round;
        ASSERT_EQ(position, static_cast<std::int64_t>(expected.size()));
    }
}

TEST(HeapMemoryStream, WritesReadsAndSeeks) {
    THeapMemoryStream stream;
    stream.Write("hello", 5);
    // Writing after a seek past the end fills the gap with zeros: hello, three NULs, then !, for 9
    // bytes.
    stream.Seek(8);
    stream.Write("!", 1);
    EXPECT_EQ(ContentOf(stream), std::string("hello\0\0\0!", 9));
    stream.Seek(1);
    char got[4] = {};
    EXPECT_EQ(stream.Read(got, 3), 3U);
    EXPECT_EQ(std::string(got, 3), "ell");
    // Reading past the end returns 0 bytes, while a negative seek throws.
    stream.Seek(100);
    EXPECT_EQ(stream.Read(got, 3), 0U);
    EXPECT_THROW(stream.Seek(-1), EMosaroError);
    // Growth keeps earlier bytes, however large the block gets.
    std::string big(100000, 'x');
    // Appending 100000 bytes makes the block grow, and the first bytes must survive the growth.
    stream.Seek(stream.Size());
    stream.Write(big.data(), big.size());
    EXPECT_EQ(stream.Size(), 9 + 100000);
    EXPECT_EQ(ContentOf(stream).substr(0, 5), "hello");
}

TEST(HeapMemoryStream, LoadsWholeFiles) {
    char path[] = "/tmp/mosaro-heap-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string data(10000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7);
    }
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
    THeapMemoryStream stream;
    // Loading must replace the earlier content entirely and reset the position to 0.
    stream.Write("old", 3);
    stream.LoadFromFile(path);
    unlink(path);
    EXPECT_EQ(ContentOf(stream), data);
    EXPECT_EQ(stream.Position(), 0);
    try {
        // The error for a missing file must name the path.
        stream.LoadFromFile("/nonexistent/mosaro.jpg");
        FAIL() << "no error for a missing file";
    } catch (const EMosaroError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/mosaro.jpg"), std::string::npos);
    }
    // A folder cannot be loaded as a file, and trying also throws.
    EXPECT_THROW(stream.LoadFromFile("/tmp"), EMosaroError);
}

} // namespace
} // namespace mosaro
