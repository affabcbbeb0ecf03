/*
 * Turns a job's conversion options into the rules for preparing pictures, and picks the JPEG
 * quality for lossily coded pictures, using a fixed high quality when JPEG files are kept
 * unchanged.
 */
#include "core/PreparationRules.h"

namespace mosaro {

namespace {

constexpr int LossyQualityWhereFilesAreKept = 95;

} // namespace

TPreparationRules PreparationRulesFor(const TConversionOptions& options) {
    return {.JpegQuality = JobJpegQuality(options.Quality),
            .ReadOrientation = options.AutoRotate,
            .LossyAsJpeg = !options.LosslessPhotos};
}

int LossyPictureQuality(const TPreparationRules& rules) {
    return rules.JpegQuality != 0 ? rules.JpegQuality : LossyQualityWhereFilesAreKept;
}

} // namespace mosaro
