#pragma once

#include "core/ConversionOptions.h"
#include "core/PageLayout.h"

#include <optional>
#include <string>

namespace mosaro {

// Below this many dots per inch an enlarged picture looks blurred on paper.
inline constexpr int SharpDotsPerInch = 150;

// What people are told of a page under its preview, as facts for the window to word ("A4
// portrait, 213 dpi"; "Enlarged to 120 dpi: the page may look blurred").
struct TPageDescription {
    enum class TPaper {
        Named,      // PaperName, turned as Portrait says
        Custom,     // WidthMm x HeightMm as the page stands, turned as Portrait says
        FitPicture, // the page takes its picture's size: WidthMm x HeightMm, margins included
        EachPicture // "image" paper before a picture is known: no size of its own
    };
    TPaper Paper = TPaper::Named;
    std::string PaperName;
    double WidthMm = 0;
    double HeightMm = 0;
    bool Portrait = true;
    // The picture's resolution as drawn: its pixels over the inches it covers, the lower of
    // the two directions, rounded; 0 without a picture or without room for it on the page.
    int DotsPerInch = 0;
    // The picture is drawn larger than its own resolution (72 dpi for a picture that states
    // none, as it is laid out) and ends below SharpDotsPerInch.
    bool Blurred = false;
};

// Describes the page LayOutPage makes of the picture with the options, or the empty page
// (LayOutEmptyPage) without a picture.
TPageDescription DescribePage(const TConversionOptions& options,
                              const std::optional<TPictureGeometry>& picture);

} // namespace mosaro
