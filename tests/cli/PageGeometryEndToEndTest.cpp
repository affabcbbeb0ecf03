// mosaro-cli's pages as real readers see them: the page sizes pdfinfo reports and the matrix
// that places each picture, for the image sizes and papers of the page rule, and the paper a
// locale suggests when the settings hold none.

#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfPlacement.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::ShellQuote;
using test::TScratchFolder;

struct TPhoto {
    int Width;
    int Height;
    std::optional<std::uint32_t> DotsX; // none: the file states no resolution
    std::optional<std::uint32_t> DotsY;
    std::optional<int> Orientation;
};

class PageGeometry : public ::testing::Test {
protected:
    PageGeometry() {
        std::filesystem::create_directories(Scratch / "home");
        std::filesystem::create_directories(Scratch / "work");
    }

    std::string At(const std::string& name) const { return Scratch.Join("work/" + name); }

    // A JPEG whose Exif block states the resolution (per inch) and orientation given.
    std::string WritePhoto(const std::string& name, const TPhoto& photo) const {
        const auto jpeg = test::EncodeJpeg({.Width = photo.Width, .Height = photo.Height},
                                           test::SolidPixels(photo.Width, photo.Height, test::Red));
        const auto tagged = test::WithExifSegment(
            jpeg, test::ExifBlock(
                      {.Orientation = photo.Orientation,
                       .DateTaken = std::nullopt,
                       .XResolution = photo.DotsX,
                       .YResolution = photo.DotsY,
                       .ResolutionUnit = photo.DotsX ? std::optional<int>(2) : std::nullopt}));
        return Scratch.WriteFile("work/" + name, tagged);
    }

    // Runs the tool in the work folder with a private home, no settings and no paper file.
    test::TProgramRun Cli(const std::vector<std::string>& arguments,
                          std::map<std::string, std::string> environment = {}) const {
        std::string line = "cd " + ShellQuote(Scratch / "work") + " && " +
                           ShellQuote(MOSARO_CLI_PATH) + " --quiet";
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        environment.emplace("HOME", Scratch / "home");
        environment.emplace("XDG_CONFIG_HOME", Scratch / "home/.config");
        environment.emplace("LC_ALL", "C");
        environment.emplace("PAPERCONF", Scratch / "no-papersize");
        return test::RunShell("sh -c " + ShellQuote(line), environment);
    }

    TScratchFolder Scratch;
};

using test::PageSize;
using test::PlacementOf;

TEST_F(PageGeometry, PagesAndPlacementsFollowThePageRule) {
    // A receipt of 3 x 8 inches scanned at 300 dpi; a photo larger than A4 at 72 dpi; a
    // picture without a resolution; photos stored sideways, one with unequal resolutions.
    const TPhoto receipt{900, 2400, 300, 300, std::nullopt};
    const TPhoto large{1000, 800, 72, 72, std::nullopt};
    const TPhoto unknown{400, 300, std::nullopt, std::nullopt, std::nullopt};
    const TPhoto sideways{600, 300, 300, 300, 6};
    const TPhoto sidewaysUnequal{600, 300, 300, 150, 6};
    const TPhoto unequal{600, 300, 300, 150, std::nullopt};
    const TPhoto smallUnequal{200, 100, 200, 100, std::nullopt};
    struct TCase {
        const char* Name;
        TPhoto Photo;
        std::vector<std::string> Arguments;
        const char* PageSize;
        const char* Placement;
    };
    const TCase cases[] = {
        // Fitting stays the default: the receipt is enlarged to the page's height.
        {"receipt fitted", receipt, {}, "595 x 842", "315 0 0 842 140 0"},
        {"receipt at actual size",
         receipt,
         {"--image-size", "actual"},
         "595 x 842",
         "216 0 0 576 189 133"},
        {"receipt, page fits image", receipt, {"--paper", "image"}, "216 x 576", "216 0 0 576 0 0"},
        {"receipt, page fits image with margins",
         receipt,
         {"--paper", "image", "--landscape", "--margins", "10,20,30,40"},
         "246 x 646",
         "216 0 0 576 10 40"},
        {"72 dpi photo larger than the page",
         large,
         {"--image-size", "actual"},
         "595 x 842",
         "595 0 0 476 0 183"},
        {"72 dpi photo, page fits image",
         large,
         {"--paper", "image"},
         "1000 x 800",
         "1000 0 0 800 0 0"},
        {"no resolution is fitted",
         unknown,
         {"--image-size", "actual"},
         "595 x 842",
         "595 0 0 446 0 198"},
        {"no resolution counts 72 dpi for the page",
         unknown,
         {"--paper", "image"},
         "400 x 300",
         "400 0 0 300 0 0"},
        {"sideways photo at actual size",
         sideways,
         {"--image-size", "actual"},
         "595 x 842",
         "0 -144 72 0 261 493"},
        {"sideways photo, page fits image",
         sideways,
         {"--paper", "image"},
         "72 x 144",
         "0 -144 72 0 0 144"},
        // Turned, the picture's height is its stored width at the stored across resolution.
        {"sideways, unequal resolutions",
         sidewaysUnequal,
         {"--paper", "image"},
         "144 x 144",
         "0 -144 144 0 0 144"},
        // Two inches square at 300 x 150 dpi, whichever way it is placed.
        {"unequal resolutions fitted", unequal, {}, "595 x 842", "595 0 0 595 0 123"},
        // Not stretched: a point for each pixel at the finer resolution.
        {"small, unequal resolutions, not stretched",
         smallUnequal,
         {"--no-stretch"},
         "595 x 842",
         "200 0 0 200 197 321"},
        {"unequal resolutions, page fits image",
         unequal,
         {"--paper", "image"},
         "144 x 144",
         "144 0 0 144 0 0"},
        {"custom paper", unknown, {"--paper", "100x150mm"}, "283 x 425", "283 0 0 212 0 106"},
        {"custom paper, landscape",
         unknown,
         {"--paper", "100X150MM", "--landscape"},
         "425 x 283",
         "377 0 0 283 24 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WritePhoto("photo.jpg", c.Photo);
        std::vector<std::string> arguments = c.Arguments;
        arguments.insert(arguments.end(), {"photo.jpg", "-o", "page.pdf"});
        const auto run = Cli(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_EQ(PageSize(At("page.pdf")), c.PageSize);
        EXPECT_EQ(PlacementOf(At("page.pdf")), c.Placement);
        EXPECT_TRUE(test::PassesQpdfCheck(At("page.pdf")));
    }
}

TEST_F(PageGeometry, PagesBeyondPdfLimitsAreFittedAndNamed) {
    // A strip of 1 x 60000 pixels; a bitmap 20000 pixels wide at 72.009 dpi; a single pixel.
    WritePhoto("strip.jpg", {1, 60000, 72, 72, std::nullopt});
    test::WriteSolidBmp(At("wide.bmp"), 20000, 2, test::Blue);
    test::WriteSolidPng(At("dot.png"), 1, 1, test::Red);
    struct TCase {
        const char* File;
        const char* PageSize;
        const char* Placement;
        const char* Notice;
    };
    const TCase cases[] = {
        {"strip.jpg", "3 x 14400", "1 0 0 14400 1 0", "its page would be 1 x 60000 points"},
        {"wide.bmp", "14400 x 3", "14400 0 0 1 0 1", "its page would be 19998 x 2 points"},
        {"dot.png", "3 x 3", "1 0 0 1 1 1", "its page would be 1 x 1 points"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const auto run = Cli({"--paper", "image", c.File, "-o", "page.pdf"});
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_EQ(PageSize(At("page.pdf")), c.PageSize);
        EXPECT_EQ(PlacementOf(At("page.pdf")), c.Placement);
        EXPECT_TRUE(test::PassesQpdfCheck(At("page.pdf")));
        EXPECT_NE(run.Output.find(std::string("page size fitted for ") + c.File + ": " + c.Notice),
                  std::string::npos)
            << run.Output;
    }
}

TEST_F(PageGeometry, EveryNamedPaperInBothOrientations) {
    WritePhoto("photo.jpg", {40, 30, std::nullopt, std::nullopt, std::nullopt});
    const std::map<std::string, std::string> papers = {
        {"A3", "842 x 1190"},       {"A4", "595 x 842"},     {"A5", "419 x 595"},
        {"A6", "298 x 420"},        {"B4", "709 x 1001"},    {"B5", "499 x 709"},
        {"Letter", "612 x 792"},    {"Legal", "612 x 1008"}, {"Tabloid", "792 x 1224"},
        {"Executive", "522 x 756"},
    };
    for (const auto& [paper, size] : papers) {
        SCOPED_TRACE(paper);
        ASSERT_EQ(Cli({"--paper", paper, "photo.jpg", "-o", "portrait.pdf"}).ExitCode, 0);
        EXPECT_EQ(PageSize(At("portrait.pdf")), size);
        ASSERT_EQ(
            Cli({"--paper", paper, "--landscape", "photo.jpg", "-o", "landscape.pdf"}).ExitCode, 0);
        const std::size_t cross = size.find(" x ");
        EXPECT_EQ(PageSize(At("landscape.pdf")),
                  size.substr(cross + 3) + " x " + size.substr(0, cross));
    }
}

TEST_F(PageGeometry, SettingsFileMarginsAreBroughtIntoRange) {
    // Margins far outside any page, as a damaged or hostile settings file may hold them: the
    // left one reads as 0, the right one as the largest margin, which leaves no room.
    WritePhoto("photo.jpg", {40, 30, std::nullopt, std::nullopt, std::nullopt});
    test::WriteText(At("hostile.ini"), "[Offset]\nLeft=-2147483648\nRight=2147483647\n");
    const auto refused = Cli({"--settings", "hostile.ini", "photo.jpg", "-o", "hostile.pdf"});
    EXPECT_EQ(refused.ExitCode, 2) << refused.Output;
    EXPECT_NE(refused.Output.find("the margins leave no room on a page of 595 x 842 points"),
              std::string::npos)
        << refused.Output;
    test::WriteText(At("negative.ini"), "[Offset]\nLeft=-300\nBottom=-2147483648\n");
    ASSERT_EQ(Cli({"--settings", "negative.ini", "photo.jpg", "-o", "negative.pdf"}).ExitCode, 0);
    EXPECT_EQ(PlacementOf(At("negative.pdf")), "595 0 0 446 0 198");
}

// Builds the locales into a scratch folder when the system lacks them.
class LocalePaper : public PageGeometry {
protected:
    bool BuildLocale(const std::string& name) const {
        const std::string base = name.substr(0, name.find('.'));
        std::filesystem::create_directories(Scratch / "locales");
        return test::RunTool(
                   {"localedef", "-i", base, "-f", "UTF-8", Scratch / ("locales/" + name)})
                   .ExitCode == 0;
    }
};

TEST_F(LocalePaper, TheLocaleChoosesThePaperWhileTheSettingsHoldNone) {
    ASSERT_TRUE(BuildLocale("en_US.UTF-8")) << "localedef needs the locales package";
    ASSERT_TRUE(BuildLocale("de_DE.UTF-8"));
    WritePhoto("photo.jpg", {40, 30, std::nullopt, std::nullopt, std::nullopt});
    const std::string locales = Scratch / "locales";
    test::WriteText(Scratch / "lsan.supp", "leak:__argz_add_sep\n");
    const auto pageUnder = [&](std::map<std::string, std::string> environment,
                               std::vector<std::string> arguments = {}) {
        environment.emplace("LOCPATH", locales);
        // glibc's setlocale keeps the list it made of LOCPATH for as long as the program runs.
        environment.emplace("LSAN_OPTIONS", "suppressions=" + Scratch / "lsan.supp");
        arguments.insert(arguments.end(), {"photo.jpg", "-o", "locale.pdf"});
        const auto run = Cli(arguments, environment);
        return run.ExitCode == 0 ? PageSize(At("locale.pdf")) : "failed: " + run.Output;
    };
    EXPECT_EQ(pageUnder({{"LC_ALL", "en_US.UTF-8"}}), "612 x 792");
    EXPECT_EQ(pageUnder({{"LC_ALL", "de_DE.UTF-8"}}), "595 x 842");
    // LC_ALL stands over LC_PAPER, which stands over LANG.
    EXPECT_EQ(pageUnder({{"LC_ALL", ""}, {"LC_PAPER", "en_US.UTF-8"}, {"LANG", "de_DE.UTF-8"}}),
              "612 x 792");
    EXPECT_EQ(pageUnder({{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}), "612 x 792");
    // A paper flag, or a paper in the settings file (the design's Size too), wins.
    EXPECT_EQ(pageUnder({{"LC_ALL", "en_US.UTF-8"}}, {"--paper", "a5"}), "419 x 595");
    test::WriteText(At("a4.ini"), "[Page]\nSize=0\n");
    EXPECT_EQ(pageUnder({{"LC_ALL", "en_US.UTF-8"}}, {"--settings", "a4.ini"}), "595 x 842");

    // Without a locale that says, the system's paper file does; a paper it cannot name is
    // passed over.
    test::WriteText(Scratch / "papersize", "# system paper\nletter\n");
    EXPECT_EQ(pageUnder({{"PAPERCONF", Scratch / "papersize"}}), "612 x 792");
    EXPECT_EQ(pageUnder({{"LC_ALL", "de_DE.UTF-8"}, {"PAPERCONF", Scratch / "papersize"}}),
              "595 x 842");
    test::WriteText(Scratch / "papersize", "halfletter\n");
    EXPECT_EQ(pageUnder({{"PAPERCONF", Scratch / "papersize"}}), "595 x 842");
    EXPECT_EQ(pageUnder({{"LC_ALL", "xx_YY.UTF-8"}}), "595 x 842");
}

} // namespace
} // namespace mosaro
