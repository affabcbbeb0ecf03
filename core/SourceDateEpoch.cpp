/*
 * Turns the SOURCE_DATE_EPOCH variable into a PDF date. The text is parsed digit by digit as an
 * optionally negative decimal count of seconds, and it is accepted only within the span that
 * four-digit years cover.
 */
#include "core/SourceDateEpoch.h"

#include <cstdint>
#include <cstdlib>

namespace mosaro {

namespace {

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the years a PDF date can write.
constexpr std::int64_t EarliestSeconds = -62167219200;
constexpr std::int64_t LatestSeconds = 253402300799;

} // namespace

std::optional<TPdfDateTime> ParseSourceDateEpoch(const std::string& text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        at = 1;
    }
    // An empty text or a lone minus gives none. A plus sign, a space or any other non-digit gives
    // none in the loop below.
    if (at == text.size()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seconds = seconds * 10 + (c - '0');
        if (seconds > LatestSeconds + 1 - EarliestSeconds) {
            return std::nullopt; // far out of range; stop before the number can overflow
        }
    }
    if (negative) {
        seconds = -seconds;
    }
    // Only the final signed value is checked against both ends, because the loop bound checks the
    // magnitude alone.
    if (seconds < EarliestSeconds || seconds > LatestSeconds) {
        return std::nullopt;
    }
    // Example: "-1" passes every check and gives the last second of 1969 in UTC.
    return TPdfDateTime::FromUnixTime(seconds);
}

std::optional<TPdfDateTime> SourceDateEpoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr) {
        return std::nullopt;
    }
    return ParseSourceDateEpoch(value);
}

} // namespace mosaro
