// mosaro-cli on PNG files of every colour type, bit depth and interlace, with and without
// transparency: what a reader shows must be PIL's picture over white, pixel for pixel, whether
// the file's data was copied or decoded; damaged files are named unreadable.

#include "tests/support/FileContents.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::ShellQuote;

// Debian's interpreter, where python3-pil installs PIL.
constexpr const char* Python = "/usr/bin/python3";
constexpr int PageHeight = 842; // A4, in points

struct TCase {
    std::string Name;
    std::string Kind; // copied, decoded or damaged
};

struct TPlacement {
    int Width, Height, Left, Bottom;
};

class PngEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const auto run = test::RunShell(ShellQuote(Python) + " " + ShellQuote(PNG_CASES_SCRIPT) +
                                        " " + ShellQuote(Scratch.Path()));
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        std::ifstream manifest(Scratch.Join("cases.txt"));
        TCase c;
        while (manifest >> c.Name >> c.Kind) {
            (c.Kind == "damaged" ? Damaged : Readable).push_back(c);
        }
        ASSERT_FALSE(Readable.empty());
    }

    test::TProgramRun Cli(const std::vector<std::string>& arguments,
                          const std::string& environment = "") const {
        std::string line = "cd " + ShellQuote(Scratch.Path()) + " && " + environment + " " +
                           ShellQuote(MOSARO_CLI_PATH) + " --quiet --settings none.ini";
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        return test::RunShell("sh -c " + ShellQuote(line), {{"HOME", Scratch.Path()}});
    }

    // One document of every readable case in list order, at one point per pixel.
    test::TProgramRun ConvertReadable(const std::string& pdf, const std::string& jobs) const {
        std::vector<std::string> arguments = {"--keep-order", "--no-stretch", "--paper",
                                              "A4",           "--portrait",   "--jobs",
                                              jobs,           "-o",           pdf};
        for (const TCase& c : Readable) {
            arguments.push_back(c.Name);
        }
        return Cli(arguments, "SOURCE_DATE_EPOCH=1700000000");
    }

    static test::TRgbRaster Rendered(const std::string& pdf, int page, const TPlacement& at) {
        return test::RenderRegion(
            pdf, page, {at.Left, PageHeight - at.Bottom - at.Height, at.Width, at.Height});
    }

    test::TScratchFolder Scratch;
    std::vector<TCase> Readable;
    std::vector<TCase> Damaged;
};

TEST_F(PngEndToEnd, EveryFormShowsPilsPictureOverWhite) {
    const std::string pdf = Scratch.Join("all.pdf");
    const auto run = ConvertReadable("all.pdf", "2");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(test::PassesQpdfCheck(pdf));

    // Objects are written in page order: each page's content stream, then its image.
    const std::string text = test::ReadText(pdf);
    const std::regex placement(R"((\d+) 0 0 (\d+) (\d+) (\d+) cm)");
    const std::regex image(R"(/Subtype /Image\n([^]*?)\nstream\n)");
    std::vector<TPlacement> placements;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placement);
         it != std::sregex_iterator(); ++it) {
        placements.push_back(
            {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    }
    std::vector<std::string> images;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image);
         it != std::sregex_iterator(); ++it) {
        images.push_back((*it)[1]);
    }
    ASSERT_EQ(placements.size(), Readable.size());
    ASSERT_EQ(images.size(), Readable.size());

    for (std::size_t i = 0; i < Readable.size(); ++i) {
        const TCase& c = Readable[i];
        SCOPED_TRACE(c.Name);
        if (c.Kind == "copied") {
            EXPECT_NE(images[i].find("/Predictor 15"), std::string::npos) << images[i];
        }
        const test::TRgbRaster expected = test::ReadPpm(Scratch.Join(c.Name + ".ppm"));
        ASSERT_EQ(placements[i].Width, expected.Width);
        ASSERT_EQ(placements[i].Height, expected.Height);
        const test::TRgbRaster shown = Rendered(pdf, static_cast<int>(i) + 1, placements[i]);
        EXPECT_EQ(test::Compare(shown, expected).Largest, 0);
    }

    // One worker or several: the same bytes.
    const std::vector<std::uint8_t> several = test::ReadBytes(pdf);
    const auto alone = ConvertReadable("all.pdf", "1");
    ASSERT_EQ(alone.ExitCode, 0) << alone.Output;
    EXPECT_TRUE(test::ReadBytes(pdf) == several);
}

TEST_F(PngEndToEnd, DamagedFilesAreNamedUnreadable) {
    std::vector<std::string> arguments = {"--keep-order", "-o", "partial.pdf", Readable[0].Name};
    for (const TCase& c : Damaged) {
        arguments.push_back(c.Name);
    }
    const auto run = Cli(arguments);
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    for (const TCase& c : Damaged) {
        // Named with what is wrong, not as a file of no known kind.
        EXPECT_NE(run.Output.find(c.Name + ": damaged: "), std::string::npos) << c.Name << "\n"
                                                                              << run.Output;
    }
    EXPECT_EQ(test::PageCount(Scratch.Join("partial.pdf")), 1);
}

// A PNG saved under a JPEG name is re-encoded as JPEG at a quality below 100, as it always
// was; when JPEG files are kept as they are, its own data is copied.
TEST_F(PngEndToEnd, APngUnderAJpegNameIsCopiedOnlyWhenJpegsAreKept) {
    const TCase& copied = *std::find_if(Readable.begin(), Readable.end(),
                                        [](const TCase& c) { return c.Kind == "copied"; });
    std::filesystem::copy_file(Scratch.Join(copied.Name), Scratch.Join("renamed.jpg"));
    for (const auto& [quality, filter] :
         {std::pair<std::string, std::string>{"100", "/Predictor 15"}, {"75", "/DCTDecode"}}) {
        SCOPED_TRACE(quality);
        const auto run = Cli({"-q", quality, "-o", "renamed.pdf", "renamed.jpg"});
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(test::ReadText(Scratch.Join("renamed.pdf")).find(filter), std::string::npos);
    }
}

} // namespace
} // namespace mosaro
