#include "core/ConversionOptions.h"

#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "core/OptionTable.h"
#include "pdf/PdfDocument.h"

namespace mosaro {

TConversionOptions ReadConversionOptions(const TMosaroSettings& settings) {
    const TMosaroSettings stored = settings.Snapshot();
    TConversionOptions options;
    for (const TOptionRow& row : OptionRows()) {
        SetValueIn(options, row, stored.Read(row));
    }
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
