/*
 * Keeps, per thread, the first refusal reason reported while a collector lives, and builds the
 * reason texts that decoders report. A thread-local pointer names the innermost live
 * TPictureRefusal: its constructor saves the previous one and takes its place, and its destructor
 * puts the saved one back. Collectors on one thread must therefore end in the reverse order of
 * their making. RefusePicture writes only into that innermost collector.
 */
#include "codec/PictureRefusal.h"

#include <utility>

namespace mosaro {

namespace {
thread_local TPictureRefusal* Collector = nullptr;
} // namespace

TPictureRefusal::TPictureRefusal() : FOuter(Collector) {
    Collector = this;
}

TPictureRefusal::~TPictureRefusal() {
    Collector = FOuter;
}

std::string TPictureRefusal::ReasonOr(const std::string& fallback) const {
    return FReason.empty() ? fallback : FReason;
}

void RefusePicture(std::string reason) {
    // A report made with no collector alive is dropped. A later report never overwrites a reason
    // that is already held.
    if (Collector != nullptr && Collector->FReason.empty()) {
        Collector->FReason = std::move(reason);
    }
}

void RefuseDamaged(const std::string& detail) {
    RefusePicture("damaged: " + detail);
}

void RefuseDataEnds(std::int64_t row, std::int64_t height) {
    RefuseDamaged(DataEndsText(row, height));
}

std::string LibraryWords(std::string message) {
    // Some end their message with a line break.
    while (!message.empty() && static_cast<unsigned char>(message.back()) <= ' ') {
        message.pop_back();
    }
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The first letter is lowered only when the second is not a capital: "Bad code" becomes "bad
    // code", "JPEG" stays, and a one-letter message "X" becomes "x".
    if (!message.empty() && upper(message[0]) && (message.size() == 1 || !upper(message[1]))) {
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    }
    return message;
}

std::string DataEndsText(std::int64_t row, std::int64_t height) {
    return "data ends at row " + GroupedNumber(static_cast<std::uint64_t>(row)) + " of " +
           GroupedNumber(static_cast<std::uint64_t>(height));
}

std::string TooLargeText(std::int64_t width, std::int64_t height, std::uint64_t limitPixels) {
    return "too large: " + GroupedNumber(static_cast<std::uint64_t>(width)) + " x " +
           GroupedNumber(static_cast<std::uint64_t>(height)) + " pixels, more than the limit of " +
           GroupedNumber(limitPixels);
}

} // namespace mosaro
