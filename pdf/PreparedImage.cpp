/*
 * Defines TPreparedImage's special members out of line, so the Content pointer to the only
 * forward-declared TPdfStreamContent is destroyed and moved here, not in each includer of the
 * header.
 */
#include "pdf/PreparedImage.h"

#include "pdf/PdfSpool.h"

namespace mosaro {

TPreparedImage::TPreparedImage() = default;
TPreparedImage::TPreparedImage(TPreparedImage&&) noexcept = default;
TPreparedImage& TPreparedImage::operator=(TPreparedImage&&) noexcept = default;
TPreparedImage::~TPreparedImage() = default;

} // namespace mosaro
