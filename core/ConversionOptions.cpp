#include "core/ConversionOptions.h"

#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"

namespace mosaro {

TConversionOptions ReadConversionOptions(const TMosaroSettings& settings) {
    const TMosaroSettings stored = settings.Snapshot();
    TConversionOptions options;
    options.PaperSize = stored.PaperSize();
    options.Portrait = stored.Portrait();
    options.LeftOffset = stored.LeftOffset();
    options.RightOffset = stored.RightOffset();
    options.TopOffset = stored.TopOffset();
    options.BottomOffset = stored.BottomOffset();
    options.Quality = stored.Quality();
    options.Stretch = stored.Stretch();
    options.SeparateImages = stored.SeparateImages();
    options.SameFolder = stored.SameFolder();
    options.OpenResult = stored.OpenResult();
    options.OutputFolder = stored.OutputFolder();
    return options;
}

bool ApplyDefaultOutputFolder(TConversionOptions& options) {
    if (!options.OutputFolder.empty()) {
        return false;
    }
    options.OutputFolder = GetDocumentsFolder();
    return true;
}

} // namespace mosaro
