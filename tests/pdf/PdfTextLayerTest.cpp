/*
 * Checks the invisible text layer: DrawInvisibleWords writes words in an embedded font built by
 * InvisibleTrueType, and independent readers must find each word at its box while the rendered
 * page stays white. The first test reads the font bytes directly: table records sorted by tag,
 * each table 4-aligned and inside the file, and a fixed sum over the whole file. The other tests
 * save through SaveToFile into a scratch folder and query the file with the reader helpers (qpdf
 * check, font list, word boxes, rendering). Words with empty text or zero width are left out, a
 * document gets a font only when some page has words, and one font program serves all pages.
 * DrawInvisibleWords needs a page and throws EPdfInvalidOperation on a document with none.
 */
#include "pdf/PdfTextLayer.h"

#include "pdf/InvisibleTrueType.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfErrors.h"
#include "tests/support/FileContents.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScratchFolder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace mosaro {
namespace {

using test::TScratchFolder;

// A failed save fails the test with the failure text but still returns the path, so the later
// reads report their own errors.
std::string SavedFile(TPdfDocument& document, const TScratchFolder& scratch,
                      const std::string& name) {
    const std::string path = scratch / name;
    std::string failure;
    EXPECT_TRUE(document.SaveToFile(path, &failure)) << failure;
    return path;
}

// Reads the big-endian 32-bit value that starts at byte at, the byte order TrueType files use.
std::uint32_t Big32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(InvisibleTrueType, TableDirectoryIsSortedAlignedAndTheFileSumsToTheMagicValue) {
    const std::vector<std::uint8_t> font = InvisibleTrueType();
    ASSERT_GE(font.size(), 12U);
    // The table count is the big-endian 16-bit field at bytes 4 and 5 of the 12-byte header, and
    // the 16-byte table records follow the header: record i starts at 12 + 16i, with the tag in
    // its first four bytes, the offset at +8 and the length at +12.
    const int tables = (font[4] << 8) | font[5];
    std::string previous;
    for (int i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const std::string tag(font.begin() + static_cast<std::ptrdiff_t>(record),
                              font.begin() + static_cast<std::ptrdiff_t>(record + 4));
        // A strict less-than also rejects a repeated tag.
        EXPECT_LT(previous, tag);
        previous = tag;
        const std::uint32_t offset = Big32(font, record + 8);
        EXPECT_EQ(offset % 4, 0U) << tag;
        // Each table must end within the font bytes.
        EXPECT_LE(offset + Big32(font, record + 12), font.size()) << tag;
    }
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32 in uint32_t and steps four bytes at a time, so the font length is
    // expected to be a multiple of four.
    for (std::size_t i = 0; i < font.size(); i += 4) {
        sum += Big32(font, i);
    }
    EXPECT_EQ(sum, 0xB1B0AFBAU);
    // A second call must give identical bytes, so the font does not vary between calls.
    EXPECT_EQ(font, InvisibleTrueType());
}

TEST(InvisibleText, ReadersFindEachWordWhereItWasPutAndThePageStaysBlank) {
    TScratchFolder scratch;
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage(); // A4, 595 x 842
    // Each word gives its text, the X and Y of the baseline start in points from the bottom left,
    // its Width, a turn angle in radians and its Size.
    const std::vector<TPdfTextWord> words = {
        {"Searchable", 72, 700, 120, 0, 20},
        {"Größe", 210, 700, 60, 0, 20},
        {"naïve&<ok>", 72, 400, 200, 0, 40},
        {"tiny", 400, 100, 10, 0, 5},
        // Nothing to show, no width: left out.
        {"", 10, 10, 10, 0, 10},
        {"gone", 10, 10, 0, 0, 10},
    };
    DrawInvisibleWords(*document, words);
    const std::string path = SavedFile(*document, scratch, "text.pdf");

    EXPECT_TRUE(test::PassesQpdfCheck(path)) << test::QpdfCheck(path).Output;
    const auto fonts = test::ListedFonts(path);
    ASSERT_EQ(fonts.size(), 1U);
    EXPECT_TRUE(fonts[0].Embedded);
    EXPECT_NE(fonts[0].Type.find("CID TrueType"), std::string::npos) << fonts[0].Type;

    const auto found = test::FoundWords(path);
    // Only the first four words have both text and width, and found is compared with words by
    // index, so the readers must report the words in this order.
    ASSERT_EQ(found.size(), 4U);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const TPdfTextWord& put = words[i];
        EXPECT_EQ(found[i].Text, put.Text);
        // pdftotext's box: from the baseline up 0.8 of the size and down 0.2, in points from
        // the top of the page.
        EXPECT_NEAR(found[i].XMin, put.X, 0.5) << put.Text;
        EXPECT_NEAR(found[i].XMax, put.X + put.Width, 0.5) << put.Text;
        // For Searchable at y 700 and size 20, YMin is 842 - 700 - 16 = 126 and YMax is 842 - 700
        // + 4 = 146.
        EXPECT_NEAR(found[i].YMin, 842 - put.Y - 0.8 * put.Size, 0.5) << put.Text;
        EXPECT_NEAR(found[i].YMax, 842 - put.Y + 0.2 * put.Size, 0.5) << put.Text;
    }
    // Every byte of the RGB raster must be 255, so the text may not paint even one pixel.
    const test::TRgbRaster page = test::RenderPage(path, 1, scratch);
    for (std::size_t i = 0; i < page.Pixels.size(); ++i) {
        ASSERT_EQ(page.Pixels[i], 255) << "painted at byte " << i;
    }
}

TEST(InvisibleText, TurnedBaselineAndCharactersBeyondTheFirstPlane) {
    TScratchFolder scratch;
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage();
    // A quarter turn anticlockwise: the word runs up the page.
    const std::vector<TPdfTextWord> words = {
        {"upward", 300, 300, 120, static_cast<float>(M_PI / 2), 20},
        {"a\xF0\x9F\x98\x80"
         "b",
         72, 700, 60, 0, 20},
    };
    DrawInvisibleWords(*document, words);
    const std::string path = SavedFile(*document, scratch, "turned.pdf");
    EXPECT_TRUE(test::PassesQpdfCheck(path));
    const auto found = test::FoundWords(path);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].Text, "upward");
    EXPECT_NEAR(found[0].YMax - found[0].YMin, 120, 1);
    EXPECT_NEAR(found[0].YMax, 842 - 300, 1);
    // The four-byte character is found as U+FFFD while the letters on either side of it survive.
    EXPECT_EQ(found[1].Text, "a\xEF\xBF\xBD"
                             "b");
}

TEST(InvisibleText, PagesWithoutWordsGetNoTextAndTheDocumentNoFont) {
    TScratchFolder scratch;
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage();
    // A word made only of a space draws nothing and an empty list adds nothing, so neither a text
    // object (BT) nor a font file is written.
    DrawInvisibleWords(*document, std::vector<TPdfTextWord>{{" ", 10, 10, 10, 0, 10}});
    DrawInvisibleWords(*document, {});
    const std::string path = SavedFile(*document, scratch, "none.pdf");
    const std::string bytes = test::ReadText(path);
    EXPECT_EQ(bytes.find("BT"), std::string::npos);
    EXPECT_EQ(bytes.find("FontFile2"), std::string::npos);
    EXPECT_TRUE(test::ListedFonts(path).empty());

    // One font serves every page of a document.
    auto two = std::make_unique<TPdfDocument>(0);
    for (int i = 0; i < 2; ++i) {
        two->AddPage();
        DrawInvisibleWords(*two, std::vector<TPdfTextWord>{{"word", 72, 72, 40, 0, 12}});
    }
    const std::string twoPath = SavedFile(*two, scratch, "two.pdf");
    EXPECT_EQ(test::ListedFonts(twoPath).size(), 1U);
    const std::string twoBytes = test::ReadText(twoPath);
    std::size_t programs = 0;
    // Counts every /FontFile2 in the raw bytes, restarting each search one byte past the last hit.
    for (auto at = twoBytes.find("/FontFile2"); at != std::string::npos;
         at = twoBytes.find("/FontFile2", at + 1)) {
        ++programs;
    }
    EXPECT_EQ(programs, 1U);

    auto empty = std::make_unique<TPdfDocument>(0);
    // A document with no page at all rejects even an empty word list.
    EXPECT_THROW(DrawInvisibleWords(*empty, {}), EPdfInvalidOperation);
}

} // namespace
} // namespace mosaro
