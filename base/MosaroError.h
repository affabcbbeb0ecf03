#pragma once

#include <stdexcept>
#include <string>

namespace mosaro {

// Base of every error Mosaro raises on purpose; what() is the message shown to the user.
class EMosaroError : public std::runtime_error {
public:
    explicit EMosaroError(const std::string& message) : std::runtime_error(message) {}
    EMosaroError(const EMosaroError&) = default;
    EMosaroError& operator=(const EMosaroError&) = default;
    ~EMosaroError() override;
};

} // namespace mosaro
