/*
 * Constructs the PDF engine's two error types, each handing its message to EMosaroError.
 */
#include "pdf/PdfErrors.h"

namespace mosaro {

EPdfInvalidValue::EPdfInvalidValue(const std::string& message) : EMosaroError(message) {}

EPdfInvalidOperation::EPdfInvalidOperation(const std::string& message) : EMosaroError(message) {}

} // namespace mosaro
