#pragma once

#include <cstdint>
#include <string>

namespace mosaro {

// A whole number with its thousands grouped by commas, as messages show counts and sizes:
// 12000 as "12,000". The same in every locale, like the rest of the messages' words.
std::string GroupedNumber(std::uint64_t number);

} // namespace mosaro
