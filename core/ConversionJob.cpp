#include "core/ConversionJob.h"

#include "core/MosaroUtils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mosaro {

EConversionError::~EConversionError() = default;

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
    // Integer division truncates toward zero, as the halving must: 97.5 gives 97, -1.5 gives -1.
    const std::int64_t left = (static_cast<std::int64_t>(areaWidth) - width) / 2;
    const std::int64_t top = (static_cast<std::int64_t>(areaHeight) - height) / 2;
    return TFitRect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width),
                    ClampToInt32(top + height)};
}

int RoundProgress(double accumulator) {
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    const double rounded = std::nearbyint(accumulator);
    if (!(rounded > 0.0)) {
        return 0;
    }
    return rounded >= 100.0 ? 100 : static_cast<int>(rounded);
}

std::string ImageResourceName(std::size_t position) {
    return "Img" + std::to_string(position);
}

std::string SingleDocumentPath(const std::string& outputFolder, const std::string& fileNameText) {
    // Blank means nothing but characters up to the space (blanks and control characters); a
    // name with visible characters is used exactly as typed, with no extension added.
    bool blank = true;
    for (const char c : fileNameText) {
        if (static_cast<unsigned char>(c) > ' ') {
            blank = false;
            break;
        }
    }
    return WithTrailingSlash(outputFolder) + (blank ? std::string("Document.pdf") : fileNameText);
}

std::string SeparateDocumentPath(const std::string& imagePath, bool sameFolder,
                                 const std::string& outputFolder) {
    if (sameFolder) {
        return ReplaceExtension(imagePath, ".pdf");
    }
    return WithTrailingSlash(outputFolder) + ReplaceExtension(FileNamePart(imagePath), ".pdf");
}

} // namespace mosaro
