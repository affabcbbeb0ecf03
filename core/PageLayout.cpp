#include "core/PageLayout.h"

#include "codec/ExifReader.h"
#include "core/PaperSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosaro {

namespace {

// Truncates toward zero into 32 bits; values beyond the range saturate instead of being
// undefined (only degenerate areas, such as margins wider than the page, get there).
std::int64_t TruncateToInt32(long double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr long double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr long double highest = std::numeric_limits<std::int32_t>::max();
    if (value <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

std::int32_t ClampToInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

TPaper PaperOf(const TConversionOptions& options) {
    const auto paper = ParsePaper(options.Paper);
    return paper ? *paper : DefaultPaper();
}

// A side in whole points at a resolution: pixels x 72 / dpi, rounded, at least 1.
std::int64_t PointsAt(std::int32_t pixels, double dotsPerInch) {
    const double points = std::round(static_cast<double>(pixels) * 72.0 / dotsPerInch);
    return points < 1 ? 1 : static_cast<std::int64_t>(points);
}

// The page and its printable area for a page of this size.
TPageLayout WithArea(const TConversionOptions& options, std::int64_t width, std::int64_t height) {
    TPageLayout layout;
    layout.PageWidth = width;
    layout.PageHeight = height;
    layout.AreaLeft = options.LeftOffset;
    layout.AreaBottom = options.BottomOffset;
    layout.AreaWidth = width - options.LeftOffset - options.RightOffset;
    layout.AreaHeight = height - options.TopOffset - options.BottomOffset;
    return layout;
}

// With "image" paper: the picture at its natural size plus the margins, the page's sides
// brought within what PDF allows. A picture too large is shrunk, its proportions kept, until
// its page fits; a page too small grows, the picture centred in it.
TPageLayout LayOutPictureSizedPage(const TConversionOptions& options, std::int64_t naturalWidth,
                                   std::int64_t naturalHeight) {
    const std::int64_t marginsAcross = std::int64_t{options.LeftOffset} + options.RightOffset;
    const std::int64_t marginsDown = std::int64_t{options.TopOffset} + options.BottomOffset;
    std::int64_t width = naturalWidth;
    std::int64_t height = naturalHeight;
    const std::int64_t roomAcross = std::max<std::int64_t>(LargestPageSide - marginsAcross, 1);
    const std::int64_t roomDown = std::max<std::int64_t>(LargestPageSide - marginsDown, 1);
    if (width > roomAcross || height > roomDown) {
        const double scale = std::min(static_cast<double>(roomAcross) / static_cast<double>(width),
                                      static_cast<double>(roomDown) / static_cast<double>(height));
        width = std::clamp<std::int64_t>(std::llround(static_cast<double>(width) * scale), 1,
                                         roomAcross);
        height = std::clamp<std::int64_t>(std::llround(static_cast<double>(height) * scale), 1,
                                          roomDown);
    }
    const std::int64_t askedWidth = naturalWidth + marginsAcross;
    const std::int64_t askedHeight = naturalHeight + marginsDown;
    TPageLayout layout =
        WithArea(options, std::clamp(width + marginsAcross, SmallestPageSide, LargestPageSide),
                 std::clamp(height + marginsDown, SmallestPageSide, LargestPageSide));
    // A page grown to the smallest side keeps the picture in the middle of its area.
    layout.X = layout.AreaLeft + std::max<std::int64_t>((layout.AreaWidth - width) / 2, 0);
    layout.Y = layout.AreaBottom + std::max<std::int64_t>((layout.AreaHeight - height) / 2, 0);
    layout.Width = width;
    layout.Height = height;
    if (layout.PageWidth != askedWidth || layout.PageHeight != askedHeight) {
        layout.AskedWidth = askedWidth;
        layout.AskedHeight = askedHeight;
    }
    return layout;
}

} // namespace

bool FitsInside(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                std::int32_t areaHeight) {
    return imageWidth < areaWidth && imageHeight < areaHeight;
}

TFitRect FitImage(std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t areaWidth,
                  std::int32_t areaHeight, bool stretch) {
    // The ratio is stored as a double, but the products and quotients below are formed in
    // extended precision (long double is the x87 format on x86-64) and then truncated: a
    // 640 x 480 image on a 594-point high area is 791 points wide, not 792.
    const double ratio = static_cast<double>(imageWidth) / static_cast<double>(imageHeight);
    const long double extendedRatio = ratio;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!stretch && FitsInside(imageWidth, imageHeight, areaWidth, areaHeight)) {
        width = imageWidth;
        height = imageHeight;
    } else if (imageHeight < imageWidth) {
        width = areaWidth;
        height = TruncateToInt32(static_cast<long double>(areaWidth) / extendedRatio);
        if (height > areaHeight) {
            height = areaHeight;
            width = TruncateToInt32(static_cast<long double>(areaHeight) * extendedRatio);
        }
    } else {
        height = areaHeight;
        width = TruncateToInt32(static_cast<long double>(areaHeight) * extendedRatio);
        if (width > areaWidth) {
            width = areaWidth;
            height = TruncateToInt32(static_cast<long double>(areaWidth) / extendedRatio);
        }
    }
    // A hair-thin image would truncate to nothing and vanish from its page: it keeps a point.
    if (width < 1 && areaWidth >= 1) {
        width = 1;
    }
    if (height < 1 && areaHeight >= 1) {
        height = 1;
    }
    // Integer division truncates toward zero, as the halving must: 97.5 gives 97, -1.5 gives -1.
    const std::int64_t left = (static_cast<std::int64_t>(areaWidth) - width) / 2;
    const std::int64_t top = (static_cast<std::int64_t>(areaHeight) - height) / 2;
    return TFitRect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width),
                    ClampToInt32(top + height)};
}

bool PlausibleResolution(const TResolution& resolution) {
    const auto plausible = [](double dpi) { return dpi >= 10 && dpi <= 10000; };
    return resolution.Known() && plausible(resolution.X) && plausible(resolution.Y);
}

TPageLayout WithMargins(const TConversionOptions& options, std::int64_t width,
                        std::int64_t height) {
    return WithArea(options, width, height);
}

TPageLayout LayOutEmptyPage(const TConversionOptions& options) {
    const TPaper paper = PaperOf(options);
    if (paper.Kind == TPaper::TKind::FitImage) {
        return {};
    }
    return options.Portrait ? WithArea(options, paper.Width, paper.Height)
                            : WithArea(options, paper.Height, paper.Width);
}

TPageLayout LayOutPage(const TConversionOptions& options, const TPictureGeometry& picture) {
    // Everything below is the picture as shown: a photo stored sideways is turned first.
    const bool turned = SwapsWidthAndHeight(picture.Orientation);
    const std::int32_t shownWidth = turned ? picture.PixelHeight : picture.PixelWidth;
    const std::int32_t shownHeight = turned ? picture.PixelWidth : picture.PixelHeight;
    const bool plausible = PlausibleResolution(picture.Resolution);
    const double dpiAcross = !plausible ? 72.0
                             : turned   ? picture.Resolution.Y
                                        : picture.Resolution.X;
    const double dpiDown = !plausible ? 72.0 : turned ? picture.Resolution.X : picture.Resolution.Y;
    const std::int64_t naturalWidth = PointsAt(shownWidth, dpiAcross);
    const std::int64_t naturalHeight = PointsAt(shownHeight, dpiDown);

    if (PaperOf(options).Kind == TPaper::TKind::FitImage) {
        return LayOutPictureSizedPage(options, naturalWidth, naturalHeight);
    }

    TPageLayout layout = LayOutEmptyPage(options);
    const std::int32_t areaWidth = ClampToInt32(layout.AreaWidth);
    const std::int32_t areaHeight = ClampToInt32(layout.AreaHeight);
    TFitRect r;
    if (options.ImageSize == TConversionOptions::ActualSize && plausible) {
        if (naturalWidth <= areaWidth && naturalHeight <= areaHeight) {
            const auto width = static_cast<std::int32_t>(naturalWidth);
            const auto height = static_cast<std::int32_t>(naturalHeight);
            r.Left = (areaWidth - width) / 2;
            r.Top = (areaHeight - height) / 2;
            r.Right = r.Left + width;
            r.Bottom = r.Top + height;
        } else if (dpiAcross == dpiDown) {
            // Too large: shrunk as the fitting rule shrinks, with the pixels' proportions.
            r = FitImage(shownWidth, shownHeight, areaWidth, areaHeight, true);
        } else {
            // Pixels that are not square keep the proportions of their printed size.
            r = FitImage(ClampToInt32(naturalWidth), ClampToInt32(naturalHeight), areaWidth,
                         areaHeight, true);
        }
    } else if (plausible && dpiAcross != dpiDown) {
        // Pixels that are not square (a fax's 204 x 98 dpi) are fitted as the picture they
        // make at the finer of the two resolutions, so it is not squashed.
        const double finer = std::max(dpiAcross, dpiDown);
        r = FitImage(ClampToInt32(PointsAt(shownWidth, dpiAcross * 72.0 / finer)),
                     ClampToInt32(PointsAt(shownHeight, dpiDown * 72.0 / finer)), areaWidth,
                     areaHeight, options.Stretch);
    } else {
        r = FitImage(shownWidth, shownHeight, areaWidth, areaHeight, options.Stretch);
    }
    // PDF user space grows upwards from the lower edge of the page, so the image's lower-left
    // corner stands above the bottom margin and the top margin stays free above it.
    layout.X = layout.AreaLeft + r.Left;
    layout.Y = layout.AreaBottom + r.Top;
    layout.Width = r.Right - r.Left;
    layout.Height = r.Bottom - r.Top;
    return layout;
}

} // namespace mosaro
