#pragma once

#include <string>

namespace mosaro {

// Compares file names the way people count: runs of digits by their value (file2 before
// file10), other text with ASCII letters ignoring case under the locale's collation; names
// equal so far by the locale's collation of the whole names, then byte by byte. Negative,
// zero or positive like strcmp; zero only for identical names.
int CompareNaturalOrder(const std::string& a, const std::string& b);

inline bool NaturalOrderLess(const std::string& a, const std::string& b) {
    return CompareNaturalOrder(a, b) < 0;
}

} // namespace mosaro
