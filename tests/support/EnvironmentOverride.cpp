/*
 * Swaps an environment variable for the object's lifetime: the constructor saves the old value and
 * applies the new one, and the destructor puts the old one back or unsets the variable if it had
 * none.
 */
#include "tests/support/EnvironmentOverride.h"

#include <cstdlib>

namespace mosaro::test {

TEnvironmentOverride::TEnvironmentOverride(std::string name,
                                           const std::optional<std::string>& value)
    : Name(std::move(name)) {
    // Copied into a string at once, because the setenv or unsetenv below may overwrite the storage
    // getenv points to.
    if (const char* old = std::getenv(Name.c_str())) {
        Previous = old;
    }
    if (value) {
        setenv(Name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(Name.c_str());
    }
}

TEnvironmentOverride::~TEnvironmentOverride() {
    if (Previous) {
        setenv(Name.c_str(), Previous->c_str(), 1);
    } else {
        unsetenv(Name.c_str());
    }
}

} // namespace mosaro::test
