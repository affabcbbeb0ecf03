#pragma once

#include "base/MosaroError.h"

#include <cstdint>
#include <string>

namespace mosaro {

// Options that cannot be used together, or a value an option does not take: the caller's
// mistake, shown as it is (the command-line tool exits with its usage status).
class EUsageError : public EMosaroError {
public:
    explicit EUsageError(const std::string& message) : EMosaroError(message) {}
    EUsageError(const EUsageError&) = default;
    EUsageError& operator=(const EUsageError&) = default;
    ~EUsageError() override;
};

// Everything a conversion job needs to know, as plain values: the job reads no settings
// file, so a change made while it runs applies to the next job. A member the settings file
// stores has a row in the option table (OptionTable.cpp); its initializer here is the
// option's default.
struct TConversionOptions {
    // How a picture is sized on its page (ImageSize).
    enum : int { FitToPage = 0, ActualSize = 1 };

    // A named paper ("A4", "Letter"), a custom size ("210x297mm") or "image" (each page its
    // picture's size); ParsePaper reads it.
    std::string Paper = "A4";
    bool Portrait = true;
    // FitToPage: the design's fitting; ActualSize: the picture's size at its resolution
    // where that fits within the margins.
    int ImageSize = FitToPage;
    // Margins in points.
    int LeftOffset = 0;
    int RightOffset = 0;
    int TopOffset = 0;
    int BottomOffset = 0;
    // 0..100; 100 and 0 embed JPEG files unchanged, and write lossy photos at 95.
    int Quality = 100;
    bool Stretch = true;
    bool SeparateImages = false;
    bool SameFolder = true;
    bool OpenResult = true;
    bool AutoRotate = true; // show photos upright as their Exif orientation says
    // Photos whose files are lossy (HEIC/HEIF, lossy WebP) are written as JPEG like JPEG
    // files; with this on they are kept lossless, as every other picture is.
    bool LosslessPhotos = false;
    std::string OutputFolder; // as stored; empty = none chosen yet
    // Recognise the text of every page and lay it invisibly over the picture, in these
    // recognition languages ("eng", "eng+deu").
    bool MakeSearchable = false;
    std::string TextLanguages = "eng";
    // Threads that read and compress images: 0 one per core, 1 all on the job's thread.
    unsigned Workers = 0;
};

// The JPEG quality a job codes pictures at for the Quality option: 0, which embeds JPEG files
// unchanged, for 100 and 0 alike.
int JobJpegQuality(int qualityOption);

} // namespace mosaro
