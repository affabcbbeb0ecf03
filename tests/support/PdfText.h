#pragma once

// What independent readers find as text in a written PDF: pdftotext's words with their boxes,
// and the fonts pdffonts lists.

#include <string>
#include <vector>

namespace mosaro::test {

// A word as `pdftotext -bbox` gives it: its text and box in points from the page's top-left.
struct TFoundWord {
    std::string Text;
    double XMin = 0;
    double YMin = 0;
    double XMax = 0;
    double YMax = 0;
    int Page = 0; // from 1
};

// Every word pdftotext finds, in its order. Raises std::runtime_error when it fails.
std::vector<TFoundWord> FoundWords(const std::string& pdfPath);

// A font line of pdffonts: name, type and whether it is embedded.
struct TListedFont {
    std::string Name;
    std::string Type;
    bool Embedded = false;
};
// Raises std::runtime_error when pdffonts fails.
std::vector<TListedFont> ListedFonts(const std::string& pdfPath);

// The share (0 to 1) of the expected words, in order of their first appearance counted with
// their repeats, that are among the found words; compared without case and punctuation.
double FoundShare(const std::vector<std::string>& expected, const std::vector<TFoundWord>& found);

// The words of a text split at blanks.
std::vector<std::string> SplitWords(const std::string& text);

} // namespace mosaro::test
