#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mosaro {

// A paper of the list, portrait: its name, its size in whole points as pages take it, and in
// millimetres as it is known. LegacyIndex: its number in the settings files' Size key, where
// 0 to 4 stood for A4, A5, A3, Letter and Legal (-1: a paper that key never held).
struct TNamedPaper {
    std::string_view Name;
    std::int32_t Width;
    std::int32_t Height;
    double WidthMm;
    double HeightMm;
    int LegacyIndex = -1;
};

// Every named paper, in the order the window lists them.
std::span<const TNamedPaper> NamedPapers();

// The paper of a page: a named or custom size, or "fit page to image" (each page takes its
// picture's size, and the paper has no size of its own).
struct TPaper {
    enum class TKind { Named, Custom, FitImage };
    TKind Kind = TKind::Named;
    // Named and Custom: portrait size in whole points and in millimetres.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    double WidthMm = 0;
    double HeightMm = 0;
    // The stored and command-line spelling: "A4", "Letter", "image", "210x297mm".
    std::string Text;
};

// The spelling of "fit page to image".
inline constexpr std::string_view FitPageToImage = "image";
// Custom sides in millimetres: from 10 mm to 200 inches, the largest page readers take.
inline constexpr double MinimumPaperMm = 10;
inline constexpr double MaximumPaperMm = 5080;

// A paper from its spelling: a name (any letter case), "image", or WIDTHxHEIGHTmm in
// millimetres with a point for decimals ("210x297mm", "215.9x279.4mm"). None for any other
// text, or a custom side outside MinimumPaperMm..MaximumPaperMm.
std::optional<TPaper> ParsePaper(std::string_view text);

// The spelling ParsePaper gives for the text, or none when it takes no paper.
std::optional<std::string> CanonicalPaperText(std::string_view text);

// The paper of a size in millimetres: the named paper within 1 mm of it, else a custom size.
TPaper PaperOfSize(double widthMm, double heightMm);

// The paper of an index of the settings files' Size key; anything outside 0..4 is A4.
const TNamedPaper& PaperOfLegacyIndex(int index);

// The size of a page of the paper as people read it, turned for landscape:
// "210 x 297 mm (8.27 x 11.69 in)"; for "image" paper, that each page takes its picture's size.
std::string PaperSizeText(const TPaper& paper, bool portrait);

// The paper that stands for a spelling ParsePaper refuses: A4.
TPaper DefaultPaper();

} // namespace mosaro
