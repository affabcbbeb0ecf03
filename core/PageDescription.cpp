/*
 * Turns the options and, when known, a picture into the facts shown under a page's preview.
 * DescribePaper fills in the paper from the parsed paper text, or from the default paper when the
 * text does not parse. DescribePage adds the resolution the picture is drawn at and whether it
 * looks blurred, both taken from LayOutPage's result. Without a picture, only the paper part is
 * filled.
 */
#include "core/PageDescription.h"

#include "codec/ExifReader.h"
#include "core/PaperSize.h"

#include <algorithm>
#include <cmath>

namespace mosaro {

namespace {

constexpr double PointsPerInch = 72.0;
// 25.4 / 72 is about 0.353, so a 595-point page is about 209.9 mm.
constexpr double MillimetresPerPoint = 25.4 / PointsPerInch;

void DescribePaper(const TConversionOptions& options, const TPageLayout& page,
                   TPageDescription& description) {
    const std::optional<TPaper> parsed = ParsePaper(options.Paper);
    const TPaper paper = parsed ? *parsed : DefaultPaper();
    description.Portrait = options.Portrait;
    switch (paper.Kind) {
    case TPaper::TKind::FitImage:
        // LayOutEmptyPage makes no page for image paper, so without a picture there is no size to
        // give.
        if (page.PageWidth <= 0) {
            description.Paper = TPageDescription::TPaper::EachPicture;
            return;
        }
        description.Paper = TPageDescription::TPaper::FitPicture;
        description.WidthMm = static_cast<double>(page.PageWidth) * MillimetresPerPoint;
        description.HeightMm = static_cast<double>(page.PageHeight) * MillimetresPerPoint;
        return;
    case TPaper::TKind::Custom:
        description.Paper = TPageDescription::TPaper::Custom;
        // Custom sizes are swapped for landscape: 210 x 297 mm gives 297 mm wide and 210 mm high.
        description.WidthMm = options.Portrait ? paper.WidthMm : paper.HeightMm;
        description.HeightMm = options.Portrait ? paper.HeightMm : paper.WidthMm;
        return;
    case TPaper::TKind::Named:
        description.Paper = TPageDescription::TPaper::Named;
        description.PaperName = paper.Text;
        return;
    }
}

} // namespace

TPageDescription DescribePage(const TConversionOptions& options,
                              const std::optional<TPictureGeometry>& picture) {
    TPageDescription description;
    if (!picture) {
        DescribePaper(options, LayOutEmptyPage(options), description);
        return description;
    }
    const TPageLayout page = LayOutPage(options, *picture);
    DescribePaper(options, page, description);
    // With no room for the picture, DotsPerInch stays 0, and the divisions below never divide by
    // zero.
    if (page.Width <= 0 || page.Height <= 0) {
        return description;
    }
    const bool turned = SwapsWidthAndHeight(picture->Orientation);
    const double across = turned ? picture->PixelHeight : picture->PixelWidth;
    const double down = turned ? picture->PixelWidth : picture->PixelHeight;
    // For example, 3000 x 2000 pixels drawn on 720 x 480 points gives 3000 x 72 / 720 = 300 both
    // ways, so 300 dpi.
    const double drawn = std::min(across * PointsPerInch / static_cast<double>(page.Width),
                                  down * PointsPerInch / static_cast<double>(page.Height));
    description.DotsPerInch = static_cast<int>(std::lround(drawn));

    // A picture's own resolution, the lower of its two; one that states none is laid out at a
    // pixel a point, so it is enlarged only when drawn larger than that.
    const bool plausible = PlausibleResolution(picture->Resolution);
    const double own =
        plausible ? std::min(picture->Resolution.X, picture->Resolution.Y) : PointsPerInch;
    const bool enlarged = description.DotsPerInch < std::lround(own);
    description.Blurred = enlarged && description.DotsPerInch < SharpDotsPerInch;
    return description;
}

} // namespace mosaro
