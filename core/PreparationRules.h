#pragma once

#include "core/ConversionOptions.h"

namespace mosaro {

// How a job reads and prepares each listed picture, made once from its options so that
// whoever prepares pictures takes one value instead of loose arguments.
struct TPreparationRules {
    // The JPEG quality pictures are encoded at; 0 embeds JPEG files as they are.
    int JpegQuality = 0;
    // Read the Exif orientation, so that the page shows the picture upright.
    bool ReadOrientation = false;
    // A picture whose file coded it lossily (HEIC/HEIF, lossy WebP) is written as JPEG: its
    // file kept none of the detail lossless samples would keep, at several times the size.
    bool LossyAsJpeg = true;
};

TPreparationRules PreparationRulesFor(const TConversionOptions& options);

// The JPEG quality a lossy picture is written at: the job's, or 95 where the job embeds JPEG
// files as they are (quality 100), high enough that the copy loses nothing visible.
int LossyPictureQuality(const TPreparationRules& rules);

} // namespace mosaro
