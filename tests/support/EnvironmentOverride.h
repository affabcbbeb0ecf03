#pragma once

#include <optional>
#include <string>

namespace mosaro::test {

// Sets (or unsets, with none) an environment variable for the life of the object.
class TEnvironmentOverride {
public:
    TEnvironmentOverride(std::string name, const std::optional<std::string>& value);
    TEnvironmentOverride(const TEnvironmentOverride&) = delete;
    TEnvironmentOverride& operator=(const TEnvironmentOverride&) = delete;
    ~TEnvironmentOverride();

private:
    std::string Name;
    std::optional<std::string> Previous;
};

} // namespace mosaro::test
