// The job with photos that carry an Exif orientation, and with SOURCE_DATE_EPOCH.
#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"
#include "core/ProgressSink.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace mosaro {
namespace {

using test::ReadText;
using test::TScratchFolder;

// True when piece occurs anywhere in text.
bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Drops every progress report so the job runs without output.
class TSilentSink : public TProgressSink {
public:
    void ShowProgress(int /*percent*/) override {}
};

// Builds a solid red JPEG with an Exif segment in little-endian order whose only tag is the
// orientation; std::nullopt writes no orientation at all.
std::vector<std::uint8_t> TaggedJpeg(int width, int height, std::optional<int> orientation) {
    const auto jpeg = test::EncodeJpeg({.Width = width, .Height = height},
                                       test::SolidPixels(width, height, test::Red));
    return test::WithExifSegment(
        jpeg, test::ExifBlock(
                  {.Orientation = orientation, .DateTaken = std::nullopt, .BigEndian = false}));
}

// Each test gets its own scratch folder with an out folder for the PDFs, and pictures start
// unstretched so they keep their natural size.
class OrientationJobTest : public ::testing::Test {
protected:
    OrientationJobTest() {
        std::filesystem::create_directories(Scratch / "out");
        Options.OutputFolder = Scratch / "out";
        Options.Stretch = false;
    }
    // Runs the job and reads back the PDF it wrote; a second call with the same name overwrites
    // the earlier file.
    std::string Convert(const std::vector<std::string>& images, const std::string& name) {
        RunConversionJob(images, name, Options, Sink);
        return ReadText(Scratch / ("out/" + name));
    }

    TScratchFolder Scratch;
    TConversionOptions Options;
    TSilentSink Sink;
};

// Orientations 0 and 9 are drawn like an untagged photo, and with AutoRotate off the tag is
// ignored. For 6, the turned 300 x 400 picture is centred at (595 - 300) / 2 = 147 and (842 - 400)
// / 2 = 221. The matrix then moves the origin up by 400, giving 621. Stretched, the turned picture
// is 595 wide and 793 high, at y 24, so the origin sits at 24 + 793 = 817.
TEST_F(OrientationJobTest, FitsWithTheShownSizeAndTurnsThroughTheMatrix) {
    struct TCase {
        std::optional<int> Orientation;
        bool AutoRotate;
        bool Stretch;
        int Quality;
        const char* Expected; // the page's cm operator
    };
    // A 400 x 300 photo; shown turned (5..8) it is 300 wide and 400 high.
    const TCase cases[] = {
        {std::nullopt, true, false, 100, "400 0 0 300 97 271 cm"},
        {1, true, false, 100, "400 0 0 300 97 271 cm"},
        {0, true, false, 100, "400 0 0 300 97 271 cm"},
        {9, true, false, 100, "400 0 0 300 97 271 cm"},
        {6, false, false, 100, "400 0 0 300 97 271 cm"},
        {3, true, false, 100, "-400 0 0 -300 497 571 cm"},
        {6, true, false, 100, "0 -400 300 0 147 621 cm"},
        {8, true, false, 50, "0 400 -300 0 447 221 cm"},
        {6, true, true, 100, "0 -793 595 0 0 817 cm"},
        {5, true, true, 0, "0 -793 -595 0 595 817 cm"},
    };
    // The same photo.jpg and photo.pdf are rewritten on every pass, so each case sees only its own
    // output.
    for (const TCase& c : cases) {
        const std::string label =
            std::to_string(c.Orientation.value_or(-1)) + (c.AutoRotate ? " auto" : " as stored") +
            (c.Stretch ? " stretched" : "") + " quality " + std::to_string(c.Quality);
        SCOPED_TRACE(label);
        Options.AutoRotate = c.AutoRotate;
        Options.Stretch = c.Stretch;
        Options.Quality = c.Quality;
        const std::string image =
            Scratch.WriteFile("photo.jpg", TaggedJpeg(400, 300, c.Orientation));
        const std::string pdf = Convert({image}, "photo.pdf");
        // The whole q ... Q block is matched, so the image reference and the drawing-state wrapper
        // are checked along with the matrix.
        EXPECT_TRUE(Contains(pdf, std::string("q\n") + c.Expected + "\n/Img0 Do\nQ\n"))
            << pdf.substr(0, 1200);
        // The picture's data is not turned: the image keeps its stored size.
        EXPECT_TRUE(Contains(pdf, "/Width 400\n/Height 300\n"));
        // Only qualities 100 and 0 are expected to keep the original JPEG bytes; quality 50 is not
        // checked this way.
        if (c.Quality == 100 || c.Quality == 0) {
            // Embedded unchanged: the file, Exif segment included, byte for byte.
            EXPECT_TRUE(Contains(pdf, ReadText(image)));
        }
    }
}

// A PNG takes its orientation from an Exif chunk written big-endian. Orientation 7 shows the 40 x
// 30 picture as 30 x 40, centred at 282 and 401.
TEST_F(OrientationJobTest, DecodedPngsAreTurnedToo) {
    const auto png = test::EncodePngRgb(40, 30, test::SolidPixels(40, 30, test::Blue));
    const auto tagged = test::WithExifChunk(
        png, test::ExifBlock({.Orientation = 7, .DateTaken = std::nullopt, .BigEndian = true}));
    const std::string image = Scratch.WriteFile("photo.png", tagged);
    EXPECT_TRUE(Contains(Convert({image}, "png.pdf"), "q\n0 40 30 0 282 401 cm\n/Img0 Do\nQ\n"));
    // A bitmap has no Exif data; it is drawn as before.
    test::WriteSolidBmp(Scratch / "photo.bmp", 40, 30, test::Blue);
    // The 40 x 30 bitmap sits at (595 - 40) / 2 = 277 and (842 - 30) / 2 = 406 with an unturned
    // matrix.
    EXPECT_TRUE(Contains(Convert({Scratch / "photo.bmp"}, "bmp.pdf"),
                         "q\n40 0 0 30 277 406 cm\n/Img0 Do\nQ\n"));
}

// The override lasts until the end of its block, so the later runs see the variable as it was
// restored.
TEST_F(OrientationJobTest, SourceDateEpochMakesRunsIdentical) {
    test::WriteSolidJpeg(Scratch / "a.jpg", 30, 20, test::Green);
    test::WriteSolidPng(Scratch / "b.png", 20, 30, test::Red);
    const std::vector<std::string> images = {Scratch / "a.jpg", Scratch / "b.png"};
    std::string first;
    {
        test::TEnvironmentOverride epoch("SOURCE_DATE_EPOCH", "0");
        first = Convert(images, "same.pdf");
        // The clock moves on between the runs; the dates do not.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(Convert(images, "same.pdf"), first);
    }
    EXPECT_TRUE(Contains(first, "/CreationDate (D:19700101000000Z)"));
    EXPECT_TRUE(Contains(first, "/ModDate (D:19700101000000Z)"));
    // Without the variable, or with one that is not a number, the dates are local and now.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{"yesterday"}}) {
        test::TEnvironmentOverride epoch("SOURCE_DATE_EPOCH", value);
        const std::string pdf = Convert(images, "now.pdf");
        // An empty optional runs the job with the variable unset, and "yesterday" runs it with a
        // value that is not a number.
        EXPECT_FALSE(Contains(pdf, "Z)")) << value.value_or("<unset>");
        EXPECT_FALSE(Contains(pdf, "D:1970")) << value.value_or("<unset>");
    }
}

} // namespace
} // namespace mosaro
