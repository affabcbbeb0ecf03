#include "core/NaturalOrder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mosaro {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits, or of anything else, that starts at position.
std::string_view ChunkAt(const std::string& text, std::size_t position) {
    const bool digits = IsDigit(text[position]);
    std::size_t end = position;
    while (end < text.size() && IsDigit(text[end]) == digits) {
        ++end;
    }
    return std::string_view(text).substr(position, end - position);
}

// Digit runs by value: leading zeros do not count, a longer number is larger.
int CompareNumbers(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Text runs under the locale's collation. When one run is the beginning of the other, the
// shorter is followed by a number (or the end), and the longer one's next character decides
// as it would against a digit: "a.jpg" before "a1.jpg", "a1.jpg" before "ab.jpg".
int CompareText(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    if (a.size() != b.size() && a.compare(0, common, b, 0, common) == 0) {
        const std::string& longer = a.size() > b.size() ? a : b;
        const int longerFirst = static_cast<unsigned char>(longer[common]) < '0' ? -1 : 1;
        return a.size() > b.size() ? longerFirst : -longerFirst;
    }
    return Sign(std::strcoll(a.c_str(), b.c_str()));
}

} // namespace

int CompareNaturalOrder(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::string_view left = ChunkAt(a, i);
        const std::string_view right = ChunkAt(b, j);
        const bool leftDigits = IsDigit(left.front());
        const bool rightDigits = IsDigit(right.front());
        int order = 0;
        if (leftDigits && rightDigits) {
            order = CompareNumbers(left, right);
        } else if (leftDigits != rightDigits) {
            order = leftDigits ? -1 : 1; // numbers come before text
        } else {
            order = CompareText(LowerAscii(left), LowerAscii(right));
        }
        if (order != 0) {
            return order;
        }
        i += left.size();
        j += right.size();
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1; // a name that is a beginning of the other comes first
    }
    const int collated = Sign(std::strcoll(a.c_str(), b.c_str()));
    return collated != 0 ? collated : Sign(a.compare(b));
}

} // namespace mosaro
