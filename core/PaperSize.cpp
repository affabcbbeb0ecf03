/*
 * Turns paper spellings into TPaper values and back. A spelling is tried against the fixed table
 * of named papers, then against "image", then against a WIDTHxHEIGHTmm form whose sides are
 * checked for digits and range and turned into whole points. A custom paper's Text is rebuilt from
 * the parsed millimetres, so different spellings of one size come out alike. CanonicalPaperText
 * and PaperOfSize both go through ParsePaper to get that spelling. Lookups that find nothing fall
 * back on the table's second entry, A4.
 */
#include "core/PaperSize.h"

#include "base/AsciiText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace mosaro {

namespace {

// Points are whole: a named paper takes the nearest whole point of each side (the first five
// keep the sizes settings files have always meant).
constexpr std::array Papers{
    TNamedPaper{"A3", 842, 1190, 297, 420, 2},
    TNamedPaper{"A4", 595, 842, 210, 297, 0},
    TNamedPaper{"A5", 419, 595, 148, 210, 1},
    TNamedPaper{"A6", 298, 420, 105, 148},
    TNamedPaper{"B4", 709, 1001, 250, 353},
    TNamedPaper{"B5", 499, 709, 176, 250},
    TNamedPaper{"Letter", 612, 792, 215.9, 279.4, 3},
    TNamedPaper{"Legal", 612, 1008, 215.9, 355.6, 4},
    TNamedPaper{"Tabloid", 792, 1224, 279.4, 431.8},
    TNamedPaper{"Executive", 522, 756, 184.15, 266.7},
};

// Text takes the table's Name, so a name parsed in any letter case comes back as the table spells
// it ("a4" gives "A4").
TPaper FromNamed(const TNamedPaper& named) {
    return {TPaper::TKind::Named, named.Width,    named.Height,
            named.WidthMm,        named.HeightMm, std::string(named.Name)};
}

// A millimetre number: digits, optionally a point and more digits.
std::optional<double> ParseMillimetres(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digitsOnly = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // With no point the fraction is empty, and an empty part passes digitsOnly; a point needs
    // digits on both sides, so ".5" and "210." are refused.
    if (whole.empty() || whole.size() > 6 || !digitsOnly(whole) || !digitsOnly(fraction) ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    double value = 0;
    // from_chars ignores the locale and must use up the whole text; the checks above leave it only
    // digits and at most one point.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Up to two decimals, trailing zeros dropped: 210, 215.9, 184.15. Always with a point,
// whatever the locale: the text is stored in settings files and read back.
std::string MillimetreText(double value) {
    std::array<char, 32> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    // On a conversion error the result starts empty. Otherwise 215.9 gives "215.90" and then
    // "215.9", and 210 gives "210.00" and then "210"; the point stops the zero trimming, so
    // "100.00" keeps its "100".
    std::string result(text.data(), error == std::errc() ? end : text.data());
    while (!result.empty() && result.back() == '0') {
        result.pop_back();
    }
    if (!result.empty() && result.back() == '.') {
        result.pop_back();
    }
    return result;
}

std::int32_t PointsOf(double millimetres) {
    // 210 mm times 72 over 25.4 is 595.28, rounded to 595; 215.9 mm gives exactly 612.
    return static_cast<std::int32_t>(std::lround(millimetres * 72.0 / 25.4));
}

} // namespace

std::span<const TNamedPaper> NamedPapers() {
    return Papers;
}

std::optional<TPaper> ParsePaper(std::string_view text) {
    for (const TNamedPaper& named : Papers) {
        if (EqualsIgnoringAsciiCase(text, named.Name)) {
            return FromNamed(named);
        }
    }
    if (EqualsIgnoringAsciiCase(text, FitPageToImage)) {
        return TPaper{.Kind = TPaper::TKind::FitImage, .Text = std::string(FitPageToImage)};
    }
    // The unit is matched in any letter case, so "210x297MM" is taken.
    if (text.size() < 2 || !EqualsIgnoringAsciiCase(text.substr(text.size() - 2), "mm")) {
        return std::nullopt;
    }
    text.remove_suffix(2);
    // Only the first x or X splits the sides; a second cross stays in the height, which then fails
    // the digit check.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = ParseMillimetres(text.substr(0, cross));
    const auto height = ParseMillimetres(text.substr(cross + 1));
    const auto inRange = [](double side) {
        return side >= MinimumPaperMm && side <= MaximumPaperMm;
    };
    if (!width || !height || !inRange(*width) || !inRange(*height)) {
        return std::nullopt;
    }
    // The spelling is rebuilt from the numbers, so "0210.50X297mm" is stored as "210.5x297mm".
    return TPaper{TPaper::TKind::Custom,
                  PointsOf(*width),
                  PointsOf(*height),
                  *width,
                  *height,
                  MillimetreText(*width) + "x" + MillimetreText(*height) + "mm"};
}

std::optional<std::string> CanonicalPaperText(std::string_view text) {
    auto paper = ParsePaper(text);
    if (!paper) {
        return std::nullopt;
    }
    return std::move(paper->Text);
}

TPaper PaperOfSize(double widthMm, double heightMm) {
    for (const TNamedPaper& named : Papers) {
        // Sides are compared in portrait order only, so 297 by 210 mm matches no named paper; the
        // first entry within 1 mm on both sides wins.
        if (std::fabs(named.WidthMm - widthMm) <= 1 && std::fabs(named.HeightMm - heightMm) <= 1) {
            return FromNamed(named);
        }
    }
    // A size off the list is spelled and parsed again, so a side outside the millimetre range, or
    // a negative one, comes back as A4.
    const auto custom = ParsePaper(MillimetreText(widthMm) + "x" + MillimetreText(heightMm) + "mm");
    return custom ? *custom : DefaultPaper();
}

const TNamedPaper& PaperOfLegacyIndex(int index) {
    for (const TNamedPaper& named : Papers) {
        // The index >= 0 test keeps -1, the mark of papers the key never held, from matching.
        if (index >= 0 && named.LegacyIndex == index) {
            return named;
        }
    }
    return Papers[1];
}

std::string PaperSizeText(const TPaper& paper, bool portrait) {
    if (paper.Kind == TPaper::TKind::FitImage) {
        return "each page the size of its picture";
    }
    const double width = portrait ? paper.WidthMm : paper.HeightMm;
    const double height = portrait ? paper.HeightMm : paper.WidthMm;
    // Inches use the same two-decimal spelling: 297 mm gives 11.69 in and 210 mm gives 8.27 in.
    return MillimetreText(width) + " x " + MillimetreText(height) + " mm (" +
           MillimetreText(width / 25.4) + " x " + MillimetreText(height / 25.4) + " in)";
}

TPaper DefaultPaper() {
    return FromNamed(Papers[1]);
}

} // namespace mosaro
