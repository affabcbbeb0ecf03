#include "core/PageDescription.h"

#include "codec/ExifReader.h"
#include "core/PaperSize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mosaro {

namespace {

constexpr double PointsPerInch = 72.0;
constexpr double MillimetresPerPoint = 25.4 / PointsPerInch;

// A length in millimetres with at most one decimal: "210", "215.9".
std::string Millimetres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result = text;
    if (result.ends_with(".0")) {
        result.resize(result.size() - 2);
    }
    return result;
}

std::string PaperText(const TConversionOptions& options, const TPageLayout& page) {
    const std::optional<TPaper> parsed = ParsePaper(options.Paper);
    const TPaper paper = parsed ? *parsed : DefaultPaper();
    const char* orientation = options.Portrait ? " portrait" : " landscape";
    switch (paper.Kind) {
    case TPaper::TKind::FitImage:
        if (page.PageWidth <= 0) {
            return "Each page the size of its picture";
        }
        return "Fits the picture: " +
               Millimetres(static_cast<double>(page.PageWidth) * MillimetresPerPoint) + " x " +
               Millimetres(static_cast<double>(page.PageHeight) * MillimetresPerPoint) + " mm";
    case TPaper::TKind::Custom: {
        const double width = options.Portrait ? paper.WidthMm : paper.HeightMm;
        const double height = options.Portrait ? paper.HeightMm : paper.WidthMm;
        return Millimetres(width) + " x " + Millimetres(height) + " mm" + orientation;
    }
    case TPaper::TKind::Named:
        break;
    }
    return paper.Text + orientation;
}

} // namespace

TPageDescription DescribePage(const TConversionOptions& options,
                              const std::optional<TPictureGeometry>& picture) {
    TPageDescription description;
    if (!picture) {
        description.Text = PaperText(options, LayOutEmptyPage(options));
        return description;
    }
    const TPageLayout page = LayOutPage(options, *picture);
    description.Text = PaperText(options, page);
    if (page.Width <= 0 || page.Height <= 0) {
        return description;
    }
    const bool turned = SwapsWidthAndHeight(picture->Orientation);
    const double across = turned ? picture->PixelHeight : picture->PixelWidth;
    const double down = turned ? picture->PixelWidth : picture->PixelHeight;
    const double drawn = std::min(across * PointsPerInch / static_cast<double>(page.Width),
                                  down * PointsPerInch / static_cast<double>(page.Height));
    description.DotsPerInch = static_cast<int>(std::lround(drawn));
    description.Text += ", " + std::to_string(description.DotsPerInch) + " dpi";

    // A picture's own resolution, the lower of its two; one that states none has no size of
    // its own, so any size it is drawn at counts as enlarged.
    const bool plausible = PlausibleResolution(picture->Resolution);
    const double own = std::min(picture->Resolution.X, picture->Resolution.Y);
    const bool enlarged = !plausible || description.DotsPerInch < std::lround(own);
    if (enlarged && description.DotsPerInch < SharpDotsPerInch) {
        description.Warning = "Enlarged to " + std::to_string(description.DotsPerInch) +
                              " dpi: the page may look blurred";
    }
    return description;
}

} // namespace mosaro
