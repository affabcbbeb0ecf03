#pragma once

#include "core/ConversionOptions.h"
#include "core/PageLayout.h"

#include <optional>
#include <string>

namespace mosaro {

// Below this many dots per inch an enlarged picture looks blurred on paper.
inline constexpr int SharpDotsPerInch = 150;

// A page as people read it under its preview.
struct TPageDescription {
    // The paper and its orientation, then the picture's resolution on the page:
    // "A4 portrait, 213 dpi", "100 x 150 mm landscape, 96 dpi", "Fits the picture: 76 x 51 mm,
    // 300 dpi"; without a picture only the page ("A4 portrait").
    std::string Text;
    // The picture's resolution as drawn: its pixels over the inches it covers, the lower of
    // the two directions, rounded; 0 without a picture or without room on the page.
    int DotsPerInch = 0;
    // "Enlarged to 120 dpi: the page may look blurred" when the picture is drawn larger than
    // its own resolution (any size counts for a picture that states none) and ends below
    // SharpDotsPerInch; empty otherwise.
    std::string Warning;
};

// Describes the page LayOutPage makes of the picture with the options, or the empty page
// (LayOutEmptyPage) without a picture.
TPageDescription DescribePage(const TConversionOptions& options,
                              const std::optional<TPictureGeometry>& picture);

} // namespace mosaro
