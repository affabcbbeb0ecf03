/*
 * Checks that SourceDateEpoch accepts SOURCE_DATE_EPOCH only as a plain, optionally negative,
 * decimal integer whose date fits a four-digit year, and that PdfDateText renders it as a UTC PDF
 * date.
 */
#include "core/SourceDateEpoch.h"

#include "tests/support/EnvironmentOverride.h"

#include <gtest/gtest.h>

namespace mosaro {
namespace {

TEST(SourceDateEpoch, OnlyDecimalIntegersWithAFourDigitYearCount) {
    struct TCase {
        std::optional<std::string> Value;
        const char* Expected; // the date text, or nullptr for "ignored"
    };
    // -86400 is one day before 1970. 253402300799 is the last second of year 9999, so one more
    // second is refused; signs, spaces and exponents are refused too.
    const TCase cases[] = {
        {"0", "D:19700101000000Z"},
        {"1700000000", "D:20231114221320Z"},
        {"-86400", "D:19691231000000Z"},
        {"253402300799", "D:99991231235959Z"},
        {"253402300800", nullptr},
        {"99999999999999999999999999", nullptr},
        {"", nullptr},
        {"-", nullptr},
        {" 0", nullptr},
        {"0 ", nullptr},
        {"+5", nullptr},
        {"1e9", nullptr},
        {"12.5", nullptr},
        {"now", nullptr},
        {std::nullopt, nullptr},
    };
    for (const TCase& c : cases) {
        // The variable is set or unset only for this iteration.
        test::TEnvironmentOverride variable("SOURCE_DATE_EPOCH", c.Value);
        const auto date = SourceDateEpoch();
        const std::string label = c.Value.value_or("<unset>");
        if (c.Expected == nullptr) {
            EXPECT_FALSE(date.has_value()) << label;
        } else {
            ASSERT_TRUE(date.has_value()) << label;
            EXPECT_EQ(PdfDateText(*date), c.Expected) << label;
        }
    }
}

} // namespace
} // namespace mosaro
