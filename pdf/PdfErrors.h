#pragma once

#include "base/MosaroError.h"

#include <string>

namespace mosaro {

// A value the PDF engine refuses (a duplicate resource name, a missing XObject, ...).
class EPdfInvalidValue : public EMosaroError {
public:
    explicit EPdfInvalidValue(const std::string& message);
};

// An operation called in a state that does not allow it ("AddPage", "GetPage", ...).
class EPdfInvalidOperation : public EMosaroError {
public:
    explicit EPdfInvalidOperation(const std::string& message);
};

} // namespace mosaro
