/*
 * Builds an invisible, selectable text layer. InvisibleTextFont makes the font once per document
 * and caches it under a shared-object key: an embedded TrueType program, its descriptor, a
 * CIDFontType2 font whose glyphs all share one advance, a ToUnicode CMap and the Type 0 font over
 * them. DrawInvisibleWords turns each word into two-byte codes, skips words it cannot show, opens
 * one text object in render mode 3 at the first drawable word, and gives each word its own text
 * matrix so it covers its baseline exactly.
 */
#include "pdf/PdfTextLayer.h"

#include "pdf/InvisibleTrueType.h"
#include "pdf/PdfDocument.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace mosaro {

namespace {

constexpr std::string_view FontKey = "InvisibleTextFont";
constexpr std::string_view FontResourceName = "FTxt";
constexpr std::string_view FontName = "MosaroInvisible";

// Maps every code of the two-byte codespace to the UTF-16 unit it stands for. Codes in the
// surrogate range stand for nothing: characters beyond the first plane are written as U+FFFD.
std::string ToUnicodeCMap() {
    // One bfrange per high byte maps <hh00>..<hhFF> onto the same values, 248 ranges once the
    // eight surrogate high bytes are skipped, written in blocks of at most 100: 100, 100 and 48.
    std::string ranges;
    int count = 0;
    std::string text;
    const auto flush = [&] {
        text += std::to_string(count) + " beginbfrange\n" + ranges + "endbfrange\n";
        ranges.clear();
        count = 0;
    };
    for (int high = 0; high < 256; ++high) {
        if (high >= 0xD8 && high <= 0xDF) {
            continue;
        }
        char line[32];
        std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
        ranges += line;
        if (++count == 100) {
            flush();
        }
    }
    if (count > 0) {
        flush();
    }
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           text + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TPdfDictionary* NewDictionary(TPdfDocument& document) {
    TPdfXref& xref = document.Xref();
    return static_cast<TPdfDictionary*>(xref.AddObject(std::make_unique<TPdfDictionary>(&xref)));
}

std::unique_ptr<TPdfName> Name(std::string_view text) {
    return std::make_unique<TPdfName>(std::string(text));
}

// The codes of a word: UTF-16 units, each character beyond the first plane as U+FFFD.
std::u16string WordCodes(const std::string& text) {
    const std::u16string wide = WidenText(text, 65001);
    std::u16string codes;
    codes.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // A valid surrogate pair becomes one U+FFFD and its low unit is skipped, a lone surrogate
        // also becomes U+FFFD, and units below space such as tab or newline are dropped, so "a\tb"
        // gives two codes.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            codes += u'\xFFFD';
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codes += u'\xFFFD';
        } else if (unit >= u' ') {
            codes += unit;
        }
    }
    return codes;
}

} // namespace

TPdfDictionary* InvisibleTextFont(TPdfDocument& document) {
    // Later calls return the cached Type 0 dictionary and add no objects.
    if (auto* made = dynamic_cast<TPdfDictionary*>(document.SharedObject(FontKey))) {
        return made;
    }
    TPdfXref& xref = document.Xref();

    auto* program = NewRegistered<TPdfStream>(document, false);
    const std::vector<std::uint8_t> font = InvisibleTrueType();
    program->ContentWriter().PutBytes(font.data(), font.size());
    program->Dictionary().Put("Length1",
                              std::make_unique<TPdfNumber>(static_cast<std::int32_t>(font.size())));

    TPdfDictionary* descriptor = NewDictionary(document);
    descriptor->Put("Type", Name("FontDescriptor"));
    descriptor->Put("FontName", Name(FontName));
    descriptor->Put("Flags", std::make_unique<TPdfNumber>(4)); // symbolic
    descriptor->Put("FontBBox", std::make_unique<TPdfArray>(
                                    &xref, std::initializer_list<std::int32_t>{
                                               0, InvisibleFontDescent, InvisibleFontAdvance,
                                               InvisibleFontAscent}));
    descriptor->Put("ItalicAngle", std::make_unique<TPdfNumber>(0));
    descriptor->Put("Ascent", std::make_unique<TPdfNumber>(InvisibleFontAscent));
    descriptor->Put("Descent", std::make_unique<TPdfNumber>(InvisibleFontDescent));
    descriptor->Put("CapHeight", std::make_unique<TPdfNumber>(InvisibleFontAscent));
    descriptor->Put("StemV", std::make_unique<TPdfNumber>(80));
    descriptor->Put("FontFile2", program);

    TPdfDictionary* cidFont = NewDictionary(document);
    cidFont->Put("Type", Name("Font"));
    cidFont->Put("Subtype", Name("CIDFontType2"));
    cidFont->Put("BaseFont", Name(FontName));
    auto systemInfo = std::make_unique<TPdfDictionary>(&xref);
    systemInfo->Put("Registry", std::make_unique<TPdfText>("Adobe"));
    systemInfo->Put("Ordering", std::make_unique<TPdfText>("Identity"));
    systemInfo->Put("Supplement", std::make_unique<TPdfNumber>(0));
    cidFont->Put("CIDSystemInfo", std::move(systemInfo));
    cidFont->Put("FontDescriptor", descriptor);
    // A default width for every CID equal to the one advance makes each code equally wide, which
    // the natural width in DrawInvisibleWords relies on.
    cidFont->Put("DW", std::make_unique<TPdfNumber>(InvisibleFontAdvance));
    // With Identity-H encoding and this Identity map, a two-byte code, its CID and its glyph index
    // are the same number.
    cidFont->Put("CIDToGIDMap", Name("Identity"));

    auto* toUnicode = NewRegistered<TPdfStream>(document, false);
    toUnicode->ContentWriter().PutText(ToUnicodeCMap());

    TPdfDictionary* type0 = NewDictionary(document);
    type0->Put("Type", Name("Font"));
    type0->Put("Subtype", Name("Type0"));
    type0->Put("BaseFont", Name(FontName));
    type0->Put("Encoding", Name("Identity-H"));
    auto descendants = std::make_unique<TPdfArray>(&xref);
    descendants->Append(cidFont);
    type0->Put("DescendantFonts", std::move(descendants));
    type0->Put("ToUnicode", toUnicode);

    document.SetSharedObject(FontKey, type0);
    return type0;
}

void DrawInvisibleWords(TPdfDocument& document, std::span<const TPdfTextWord> words) {
    TPdfCanvas& canvas = document.Canvas();
    canvas.GetPage();
    bool begun = false;
    for (const TPdfTextWord& word : words) {
        const std::u16string codes = WordCodes(word.Text);
        // An empty code string also counts as blank, since find_first_not_of then returns npos;
        // only plain, no-break and ideographic spaces count as blank.
        const bool blank = codes.find_first_not_of(u" \u00A0\u3000") == std::u16string::npos;
        // The negated comparisons also reject NaN, and the sum check skips a word when any field
        // is infinite or NaN, or when the sum itself overflows.
        if (blank || !(word.Width > 0) || !(word.Size > 0) ||
            !std::isfinite(word.X + word.Y + word.Width + word.Size + word.Angle)) {
            continue;
        }
        // The font is attached and the text object opened only at the first drawable word, so a
        // page whose words are all skipped gets neither.
        if (!begun) {
            canvas.AttachFont(FontResourceName, InvisibleTextFont(document));
            canvas.BeginText();
            canvas.SetTextRenderMode(3);
            canvas.SetFont(FontResourceName, 1);
            begun = true;
        }
        // The font is 1 unit high in text space; the matrix sizes and stretches each word.
        const float natural = static_cast<float>(codes.size()) *
                              static_cast<float>(InvisibleFontAdvance) /
                              static_cast<float>(InvisibleFontUnitsPerEm);
        // natural is the word's width in text space at size 1 and across stretches it to Width: if
        // the advance were half an em, five codes would give natural 2.5 and a Width of 40 would
        // give across 16.
        const float across = word.Width / natural;
        const float cosine = std::cos(word.Angle);
        const float sine = std::sin(word.Angle);
        // The first column runs along the baseline scaled by across, the second is perpendicular
        // to it scaled by Size, and the origin is the baseline start; at angle 0 the matrix is
        // [across 0 0 Size X Y].
        canvas.SetTextMatrix(across * cosine, across * sine, -word.Size * sine, word.Size * cosine,
                             word.X, word.Y);
        canvas.ShowCodes(codes);
    }
    if (begun) {
        canvas.EndText();
    }
}

} // namespace mosaro
