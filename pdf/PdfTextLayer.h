#pragma once

#include <span>
#include <string>

namespace mosaro {

class TPdfDocument;
class TPdfDictionary;

// A word of a page's text layer, in points of the page (y upwards).
struct TPdfTextWord {
    std::string Text; // UTF-8
    // Where its baseline starts, and the baseline's length and angle (radians,
    // anticlockwise); the word is stretched or squeezed to cover exactly Width.
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Angle = 0;
    // The height of its line; the glyphs reach 0.8 of it above the baseline and 0.2 below.
    float Size = 0;
};

// The document's font for invisible text: a Type 0 font over an embedded TrueType without
// outlines, with CIDs that are the characters' UTF-16 codes, an Identity CID to glyph map and
// a ToUnicode map that gives each code back its character. Made once per document.
TPdfDictionary* InvisibleTextFont(TPdfDocument& document);

// Writes the words on the canvas's current page as text that is never painted (render mode
// 3) but is found, selected and read aloud by viewers, in the order given (reading order).
// Words with nothing to show, or no width or size, are left out; without any word the page
// gets no text, and the document no font. Raises EPdfInvalidOperation "GetPage" without a page.
void DrawInvisibleWords(TPdfDocument& document, std::span<const TPdfTextWord> words);

} // namespace mosaro
