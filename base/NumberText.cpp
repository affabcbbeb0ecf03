/*
 * Puts a comma before each digit after the first where the digits left, itself included, number a
 * multiple of three: 1234567 gives "1,234,567".
 */
#include "base/NumberText.h"

namespace mosaro {

std::string GroupedNumber(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

} // namespace mosaro
