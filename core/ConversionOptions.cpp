#include "core/ConversionOptions.h"

#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "pdf/PdfDocument.h"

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

TPrintableArea PrintableArea(const TConversionOptions& options) {
    const TPdfPaperSize paper = PdfPaperSize(options.PaperSize);
    TPrintableArea area;
    area.PageWidth = options.Portrait ? paper.Width : paper.Height;
    area.PageHeight = options.Portrait ? paper.Height : paper.Width;
    area.Left = options.LeftOffset;
    area.Bottom = options.BottomOffset;
    area.Width = area.PageWidth - options.LeftOffset - options.RightOffset;
    area.Height = area.PageHeight - options.TopOffset - options.BottomOffset;
    return area;
}

bool ApplyDefaultOutputFolder(TConversionOptions& options) {
    if (!options.OutputFolder.empty()) {
        return false;
    }
    options.OutputFolder = GetDocumentsFolder();
    return true;
}

} // namespace mosaro
