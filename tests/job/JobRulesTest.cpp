#include "core/ConversionJob.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace mosaro {
namespace {

struct TFitCase {
    const char* Name;
    int ImageWidth, ImageHeight, AreaWidth, AreaHeight;
    bool Stretch;
    TFitRect Expected;
};

// Pages are A4 (595 x 842) or A4 landscape with the offsets already taken off the area.
TEST(FitImage, PlacesImagesAsTheFittingRuleSays) {
    const std::vector<TFitCase> cases = {
        {"wide photo scaled down", 4000, 3000, 595, 842, true, {0, 198, 595, 644}},
        // 842 / (4/3) gives h 631 > 594; 594 * the double below 4/3 truncates to 791.
        {"640x480 on landscape minus top 1", 640, 480, 842, 594, true, {25, 0, 816, 594}},
        {"small image at natural size", 400, 300, 595, 842, false, {97, 271, 497, 571}},
        {"as wide as the area is not inside", 595, 300, 595, 842, false, {0, 271, 595, 570}},
        {"tall image limited by width", 300, 400, 595, 842, true, {0, 24, 595, 817}},
        {"square goes height first", 500, 500, 595, 842, true, {0, 123, 595, 718}},
        {"square smaller than area kept", 100, 100, 595, 842, false, {247, 371, 347, 471}},
        {"small image stretched up", 40, 30, 595, 842, true, {0, 198, 595, 644}},
        {"odd remainder loses its half", 2, 1, 5, 5, true, {0, 1, 5, 3}},
        {"wider than the area is scaled down", 600, 300, 595, 842, false, {0, 272, 595, 569}},
        {"hair-thin strip keeps one point", 2, 3000, 595, 842, true, {297, 0, 298, 842}},
        {"flat strip keeps one point", 3000, 1, 595, 842, false, {0, 420, 595, 421}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FitImage(c.ImageWidth, c.ImageHeight, c.AreaWidth, c.AreaHeight, c.Stretch),
                  c.Expected);
    }
}

TEST(FitImage, ExtendedPrecisionDiffersFromDouble) {
    // The reason the rule insists on extended precision: double arithmetic would give 792.
    const double ratio = 640.0 / 480.0;
    EXPECT_EQ(static_cast<int>(594 * ratio), 792);
    EXPECT_EQ(FitImage(640, 480, 842, 594, true).Right - FitImage(640, 480, 842, 594, true).Left,
              791);
}

TEST(FitImage, DegenerateAreasStayDefined) {
    // Margins wider than the page: the height quotient leaves the 32-bit range and saturates
    // instead of overflowing (the sanitizer build would stop on the overflow).
    const TFitRect r = FitImage(1, 1 << 28, -10, 842, true);
    EXPECT_EQ(r.Right - r.Left, -10);
    const TFitRect huge = FitImage(INT_MAX, 1, INT_MAX, INT_MAX, false);
    EXPECT_EQ(huge.Right - huge.Left, INT_MAX);
}

TEST(FitsInside, IsStrictInBothDirections) {
    EXPECT_TRUE(FitsInside(594, 841, 595, 842));
    EXPECT_FALSE(FitsInside(595, 841, 595, 842));
    EXPECT_FALSE(FitsInside(594, 842, 595, 842));
}

TEST(RoundProgress, EightEntriesRoundHalvesToEven) {
    std::vector<int> shown;
    double accumulator = 0.0;
    const double step = 100.0 / 8;
    for (int i = 0; i < 8; ++i) {
        accumulator += step;
        shown.push_back(RoundProgress(accumulator));
    }
    EXPECT_EQ(shown, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST(RoundProgress, StaysWithinZeroToHundred) {
    double accumulator = 0.0;
    for (int i = 0; i < 49; ++i) {
        accumulator += 100.0 / 49;
    }
    EXPECT_EQ(RoundProgress(accumulator), 100);
    EXPECT_EQ(RoundProgress(100.0000001), 100);
    EXPECT_EQ(RoundProgress(-0.4), 0);
    EXPECT_EQ(RoundProgress(0.5), 0);
    EXPECT_EQ(RoundProgress(1.5), 2);
}

TEST(ImageResourceName, UsesTheListPosition) {
    EXPECT_EQ(ImageResourceName(0), "Img0");
    EXPECT_EQ(ImageResourceName(12), "Img12");
}

TEST(OutputPaths, SingleDocument) {
    EXPECT_EQ(SingleDocumentPath("/out", "   "), "/out/Document.pdf");
    EXPECT_EQ(SingleDocumentPath("/out/", "\t\n"), "/out/Document.pdf");
    EXPECT_EQ(SingleDocumentPath("/out/", ""), "/out/Document.pdf");
    // A name with visible characters is used untrimmed and gets no extension.
    EXPECT_EQ(SingleDocumentPath("/out", " x.pdf "), "/out/ x.pdf ");
    EXPECT_EQ(SingleDocumentPath("/out", "report"), "/out/report");
}

TEST(OutputPaths, SeparateDocuments) {
    EXPECT_EQ(SeparateDocumentPath("/pics/a.b/photo", true, "/out"), "/pics/a.b/photo.pdf");
    EXPECT_EQ(SeparateDocumentPath("/pics/holiday.JPG", true, "/out"), "/pics/holiday.pdf");
    EXPECT_EQ(SeparateDocumentPath("/pics/holiday.JPG", false, "/out"), "/out/holiday.pdf");
    EXPECT_EQ(SeparateDocumentPath("/pics/a.b/photo", false, "/out/"), "/out/photo.pdf");
    EXPECT_EQ(SeparateDocumentPath("/pics/.hidden.png", false, "/out"), "/out/.hidden.pdf");
}

} // namespace
} // namespace mosaro
