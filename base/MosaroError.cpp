#include "base/MosaroError.h"

namespace mosaro {

// Anchors the error type's virtual table in one object file.
EMosaroError::~EMosaroError() = default;

} // namespace mosaro
