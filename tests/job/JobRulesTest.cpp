#include "core/ConversionJob.h"
#include "core/OptionCheck.h"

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

// A page and its picture's rectangle in one line: "page 595 x 842, picture 0 123 595 595".
std::string Summary(const TPageLayout& layout) {
    const auto text = [](std::initializer_list<std::int64_t> values) {
        std::string line;
        for (const std::int64_t value : values) {
            line += (line.empty() ? "" : " ") + std::to_string(value);
        }
        return line;
    };
    std::string line = "page " + text({layout.PageWidth}) + " x " + text({layout.PageHeight}) +
                       ", picture " + text({layout.X, layout.Y, layout.Width, layout.Height});
    if (layout.Limited()) {
        line += ", asked " + text({layout.AskedWidth}) + " x " + text({layout.AskedHeight});
    }
    return line;
}

TEST(LayOutPage, PixelsThatAreNotSquareKeepTheirPrintedProportionsInEveryMode) {
    // A fax page: 1728 x 1145 pixels at 204 x 98 dpi is 8.47 x 11.68 inches, taller than wide
    // (drawn as if its pixels were square it would be 595 x 394 points).
    const TPictureGeometry fax{1728, 1145, {204, 98}, 1};
    const TPictureGeometry smallFax{200, 100, {200, 100}, 1};
    TConversionOptions fit;
    TConversionOptions atItsSize;
    atItsSize.Stretch = false;
    TConversionOptions actual;
    actual.ImageSize = TConversionOptions::ActualSize;
    TConversionOptions image;
    image.Paper = "image";
    struct TCase {
        const char* Name;
        const TConversionOptions& Options;
        TPictureGeometry Picture;
        const char* Expected;
    };
    const TCase cases[] = {
        // 1728 x 2384 at the finer 204 dpi, fitted to the page's width.
        {"fax fitted", fit, fax, "page 595 x 842, picture 0 11 595 820"},
        {"fax at actual size", actual, fax, "page 595 x 842, picture 0 11 595 820"},
        {"fax, page fits image", image, fax, "page 610 x 841, picture 0 0 610 841"},
        // Turned, the stored rows run down the page: 1145 x 1728 at 98 x 204 dpi shown.
        {"turned fax fitted",
         fit,
         {1728, 1145, {204, 98}, 6},
         "page 595 x 842, picture 0 205 595 431"},
        // Not stretched, the small fax is drawn a point per pixel at its finer resolution.
        {"small fax not stretched", atItsSize, smallFax, "page 595 x 842, picture 197 321 200 200"},
        // Square pixels at any resolution are fitted by their pixels, as always.
        {"square pixels", fit, {400, 300, {300, 300}, 1}, "page 595 x 842, picture 0 198 595 446"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Summary(LayOutPage(c.Options, c.Picture)), c.Expected);
    }
}

TEST(LayOutPage, PagesThatFitTheirPictureStayWithinPdfLimits) {
    TConversionOptions image;
    image.Paper = "image";
    TConversionOptions withMargins = image;
    withMargins.LeftOffset = withMargins.RightOffset = 10;
    withMargins.TopOffset = withMargins.BottomOffset = 20;
    struct TCase {
        const char* Name;
        const TConversionOptions& Options;
        TPictureGeometry Picture;
        const char* Expected;
    };
    const TCase cases[] = {
        {"within the limits", image, {1000, 800, {}, 1}, "page 1000 x 800, picture 0 0 1000 800"},
        {"largest page as it is", image, {14400, 3, {}, 1}, "page 14400 x 3, picture 0 0 14400 3"},
        // Shrunk to the largest side; the hair-thin side keeps a point on a page of three.
        {"1 x 100000 pixels",
         image,
         {1, 100000, {}, 1},
         "page 3 x 14400, picture 1 0 1 14400, asked 1 x 100000"},
        {"wide bitmap at 10 dpi",
         image,
         {10415, 900, {10, 10}, 1},
         "page 14400 x 1244, picture 0 0 14400 1244, asked 74988 x 6480"},
        {"margins count",
         withMargins,
         {20000, 10000, {}, 1},
         "page 14400 x 7230, picture 10 20 14380 7190, asked 20020 x 10040"},
        {"one pixel grows its page",
         image,
         {1, 1, {}, 1},
         "page 3 x 3, picture 1 1 1 1, asked 1 x 1"},
        {"one pixel with margins is enough",
         withMargins,
         {1, 1, {}, 1},
         "page 21 x 41, picture 10 20 1 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Summary(LayOutPage(c.Options, c.Picture)), c.Expected);
    }

    // Margins that leave no room on the largest page are refused before any page is made.
    TConversionOptions crowded = image;
    crowded.OutputFolder = "/tmp";
    crowded.LeftOffset = crowded.RightOffset = 7200;
    EXPECT_THROW(NormaliseOptions(crowded), EUsageError);
    crowded.RightOffset = 7199;
    EXPECT_NO_THROW(NormaliseOptions(crowded));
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
