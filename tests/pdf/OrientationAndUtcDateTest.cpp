/*
 * Checks that drawing with an orientation value changes only the placement matrix, and only for a
 * value that turns the image, and that PdfDateText ends universal-time dates with Z. PageWith
 * builds a one-page document with a registered 2 by 1 test image and runs the given drawing on its
 * canvas. It then saves the document and strips the clock's creation date, so two saves compare as
 * plain strings.
 */
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfErrors.h"
#include "pdf/PdfWrite.h"
#include "tests/pdf/PdfTestSupport.h"

#include <gtest/gtest.h>

namespace mosaro {
namespace {

using test::NewTestImage;
using test::Saved;

std::string PageWith(const std::function<void(TPdfCanvas&)>& draw) {
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage();
    document->RegisterXObject(NewTestImage(*document, 2, 1), "Img0");
    draw(document->Canvas());
    std::string file = Saved(*document);
    // The creation date is the clock's; everything else must match.
    const auto at = file.find("/CreationDate (");
    // The erased span runs from the key up to, but not including, the closing parenthesis, so what
    // is left is the same for every save.
    return file.erase(at, file.find(')', at) - at);
}

TEST(OrientedDrawing, UprightAndUnknownOrientationsDrawExactlyAsBefore) {
    const std::string plain =
        PageWith([](TPdfCanvas& canvas) { canvas.DrawXObject("Img0", 36, 48, 523.5F, 700); });
    // 0, 9 and -1 are handled like 1, the upright value, so each file must equal the plain drawing
    // byte for byte.
    for (const int orientation : {1, 0, 9, -1}) {
        EXPECT_EQ(PageWith([&](TPdfCanvas& canvas) {
                      canvas.DrawOrientedXObject("Img0", 36, 48, 523.5F, 700, orientation);
                  }),
                  plain)
            << orientation;
    }
    const std::string turned = PageWith(
        [](TPdfCanvas& canvas) { canvas.DrawOrientedXObject("Img0", 36, 48, 523.5F, 700, 6); });
    // For 6 the matrix maps the unit square's corner (0,0) to (36, 748 = 48 + 700) and (1,0) to
    // (36, 48), so the turned image still fills the same 523.5 by 700 box.
    EXPECT_NE(turned.find("q\n0 -700 523.5 0 36 748 cm\n/Img0 Do\nQ\n"), std::string::npos);
    // Unknown names fail before anything is written, as for the upright drawing.
    auto document = std::make_unique<TPdfDocument>(0);
    document->AddPage();
    EXPECT_THROW(document->Canvas().DrawOrientedXObject("Img9", 0, 0, 1, 1, 6), EPdfInvalidValue);
}

TEST(PdfDateText, UniversalTimeEndsWithZ) {
    EXPECT_EQ(PdfDateText({2026, 1, 1, 0, 0, 0}), "D:20260101000000");
    EXPECT_EQ(PdfDateText({2026, 1, 1, 0, 0, 0, true}), "D:20260101000000Z");
    struct TCase {
        std::int64_t Seconds;
        const char* Text;
    };
    // The cases cover the epoch, one second before it, a leap day, the last second of 28 February
    // 2100, the last second of year 9999 and the start of year 0.
    const TCase cases[] = {
        {0, "D:19700101000000Z"},
        {-1, "D:19691231235959Z"},
        {951782400, "D:20000229000000Z"},
        {1700000000, "D:20231114221320Z"},
        {4107542399, "D:21000228235959Z"},
        {253402300799, "D:99991231235959Z"},
        {-62167219200, "D:00000101000000Z"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PdfDateText(TPdfDateTime::FromUnixTime(c.Seconds)), c.Text) << c.Seconds;
    }
}

} // namespace
} // namespace mosaro
