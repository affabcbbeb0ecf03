#pragma once

#include "pdf/PdfWrite.h"

#include <optional>
#include <string>

namespace mosaro {

// The moment of SOURCE_DATE_EPOCH (seconds since 1970 in UTC, as reproducible builds set it)
// as a universal time, when the variable holds a decimal integer whose date has a four-digit
// year; otherwise none, and documents are stamped with the current local time as usual.
std::optional<TPdfDateTime> SourceDateEpoch();
// The same rule for a given text.
std::optional<TPdfDateTime> ParseSourceDateEpoch(const std::string& text);

} // namespace mosaro
