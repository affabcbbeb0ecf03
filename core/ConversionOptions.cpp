/*
 * Gives the usage error its destructor and turns Quality into the job's JPEG quality.
 */
#include "core/ConversionOptions.h"

#include <algorithm>

namespace mosaro {

EUsageError::~EUsageError() = default;

int JobJpegQuality(int qualityOption) {
    const int quality = std::clamp(qualityOption, 0, 100);
    return quality == 100 ? 0 : quality;
}

} // namespace mosaro
