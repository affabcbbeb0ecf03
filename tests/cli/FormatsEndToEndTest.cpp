// mosaro-cli on TIFF (every page), WebP, GIF and HEIC files: what a reader shows of each page
// must be what an independent decoder shows (PIL, or libheif's own tool for HEIF), exactly for
// lossless data and within a small tolerance for lossy data; black-and-white pages keep their
// CCITT data; damaged files are named unreadable.

#include "tests/support/FileContents.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using test::ShellQuote;

constexpr const char* Python = "/usr/bin/python3";
constexpr int PageHeight = 842; // A4, in points

struct TCase {
    std::string Name;
    int Pages = 0;
    int Tolerance = 0;
    // A text every page's image dictionary holds; empty for none.
    std::string Marker;
    // The least peak signal-to-noise ratio in dB against the expected picture; 0 for none.
    double MinimumPsnr = 0;
};

struct TPlacement {
    int Width, Height, Left, Bottom;
};

// The placements and image dictionaries of a written file, in page order (each page's content
// stream is written before its image).
struct TPages {
    std::vector<TPlacement> Placements;
    std::vector<std::string> Images;
};

TPages ReadPages(const std::string& pdf) {
    const std::string text = test::ReadText(pdf);
    // The image's square, turned or mirrored as a photo's orientation asks, covers this box.
    const std::string number = R"((-?[\d.]+) )";
    const std::regex placement(number + number + number + number + number + number + "cm");
    // A stream object's dictionary, up to its data; the images are those of subtype Image.
    const std::regex stream(R"(obj\s*<<((?:(?!\sobj\s)[^])*?)\nstream\n)");
    TPages pages;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placement);
         it != std::sregex_iterator(); ++it) {
        double m[6];
        for (int i = 0; i < 6; ++i) {
            m[i] = std::stod((*it)[i + 1]);
        }
        const double left = m[4] + std::min({0.0, m[0], m[2], m[0] + m[2]});
        const double bottom = m[5] + std::min({0.0, m[1], m[3], m[1] + m[3]});
        pages.Placements.push_back({static_cast<int>(std::lround(std::abs(m[0]) + std::abs(m[2]))),
                                    static_cast<int>(std::lround(std::abs(m[1]) + std::abs(m[3]))),
                                    static_cast<int>(std::lround(left)),
                                    static_cast<int>(std::lround(bottom))});
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stream);
         it != std::sregex_iterator(); ++it) {
        std::string dictionary = (*it)[1];
        if (dictionary.find("/Subtype /Image") == std::string::npos) {
            continue;
        }
        std::replace(dictionary.begin(), dictionary.end(), '\n', ' ');
        pages.Images.push_back(dictionary);
    }
    return pages;
}

class FormatsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Scratch = std::make_unique<test::TScratchFolder>();
        // The system's tool cannot record a turn; the script finds this file and checks it.
        // The encoder library leaks a block of its own at exit, which is not this program's.
        const auto heic = test::RunShell(ShellQuote(MAKE_TURNED_HEIC_PATH) + " " +
                                             ShellQuote(Scratch->Join("turned.heic")),
                                         {{"ASAN_OPTIONS", "detect_leaks=0"}});
        ASSERT_EQ(heic.ExitCode, 0) << heic.Output;
        const auto run = test::RunShell(ShellQuote(Python) + " " + ShellQuote(FORMAT_CASES_SCRIPT) +
                                        " " + ShellQuote(Scratch->Path()));
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        std::ifstream manifest(Scratch->Join("cases.txt"));
        TCase c;
        while (manifest >> c.Name >> c.Pages >> c.Tolerance >> c.Marker >> c.MinimumPsnr) {
            c.Marker = c.Marker == "-" ? std::string() : c.Marker;
            std::replace(c.Marker.begin(), c.Marker.end(), '_', ' ');
            (c.Pages == 0 ? Damaged : Readable).push_back(c);
        }
    }
    static void TearDownTestSuite() { Scratch.reset(); }

    static test::TProgramRun Cli(const std::vector<std::string>& arguments) {
        std::string line = "cd " + ShellQuote(Scratch->Path()) +
                           " && SOURCE_DATE_EPOCH=1700000000 " + ShellQuote(MOSARO_CLI_PATH) +
                           " --quiet --settings none.ini";
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        return test::RunShell("sh -c " + ShellQuote(line), {{"HOME", Scratch->Path()}});
    }

    static test::TRgbRaster Rendered(const std::string& pdf, int page, const TPlacement& at) {
        return test::RenderRegion(
            pdf, page, {at.Left, PageHeight - at.Bottom - at.Height, at.Width, at.Height});
    }

    // Each page of the file (from firstPage on) shows the case's expected pictures in turn.
    static void ExpectPagesShow(const std::string& pdf, const TPages& pages, int firstPage,
                                const TCase& c) {
        for (int page = 0; page < c.Pages; ++page) {
            SCOPED_TRACE(c.Name + " page " + std::to_string(page + 1));
            const auto index = static_cast<std::size_t>(firstPage + page);
            ASSERT_LT(index, pages.Placements.size());
            if (!c.Marker.empty()) {
                EXPECT_NE(pages.Images[index].find(c.Marker), std::string::npos)
                    << pages.Images[index];
            }
            const test::TRgbRaster expected =
                test::ReadPpm(Scratch->Join(c.Name + "." + std::to_string(page + 1) + ".ppm"));
            ASSERT_EQ(pages.Placements[index].Width, expected.Width);
            ASSERT_EQ(pages.Placements[index].Height, expected.Height);
            const test::TRgbRaster shown =
                Rendered(pdf, static_cast<int>(index) + 1, pages.Placements[index]);
            const test::TRasterDifference difference = test::Compare(shown, expected);
            EXPECT_LE(difference.Largest, c.Tolerance);
            EXPECT_GE(difference.Psnr, c.MinimumPsnr);
        }
    }

    static std::unique_ptr<test::TScratchFolder> Scratch;
    static std::vector<TCase> Readable;
    static std::vector<TCase> Damaged;
};

std::unique_ptr<test::TScratchFolder> FormatsEndToEnd::Scratch;
std::vector<TCase> FormatsEndToEnd::Readable;
std::vector<TCase> FormatsEndToEnd::Damaged;

TEST_F(FormatsEndToEnd, EveryPageShowsTheIndependentDecode) {
    std::vector<std::string> arguments = {
        "--keep-order", "--no-stretch", "--auto-rotate", "--paper",
        "A4",           "--portrait",   "--jobs",        "2",
        "-o",           "all.pdf"};
    int pageCount = 0;
    for (const TCase& c : Readable) {
        arguments.push_back(c.Name);
        pageCount += c.Pages;
    }
    const auto run = Cli(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::string pdf = Scratch->Join("all.pdf");
    EXPECT_TRUE(test::PassesQpdfCheck(pdf));
    const TPages pages = ReadPages(pdf);
    ASSERT_EQ(pages.Placements.size(), static_cast<std::size_t>(pageCount));
    ASSERT_EQ(pages.Images.size(), static_cast<std::size_t>(pageCount));

    int page = 0;
    for (const TCase& c : Readable) {
        ExpectPagesShow(pdf, pages, page, c);
        page += c.Pages;
    }
    // Resource names count pages, not files.
    EXPECT_NE(pages.Images.back().find("/Img" + std::to_string(pageCount - 1)), std::string::npos);
}

TEST_F(FormatsEndToEnd, SeparateModeGivesEachFileOneDocumentOfAllItsPages) {
    const auto multi = std::find_if(Readable.begin(), Readable.end(),
                                    [](const TCase& c) { return c.Name == "pages.tif"; });
    ASSERT_NE(multi, Readable.end());
    const auto run = Cli({"--separate", "--same-folder", "--no-stretch", "--paper", "A4",
                          "--portrait", "pages.tif", "lossy.webp"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::string pdf = Scratch->Join("pages.pdf");
    ASSERT_EQ(test::PageCount(pdf), multi->Pages);
    EXPECT_EQ(test::PageCount(Scratch->Join("lossy.pdf")), 1);
    const TPages pages = ReadPages(pdf);
    ExpectPagesShow(pdf, pages, 0, *multi);
    EXPECT_NE(pages.Images[2].find("/Img002"), std::string::npos) << pages.Images[2];
}

// Lossy photos become JPEG at the job's quality (95 where JPEG files are kept as they are), so
// a lower quality makes a smaller file; kept lossless when asked, they show the decoder's
// picture within its rounding.
TEST_F(FormatsEndToEnd, LossyPhotosBecomeJpegUnlessKeptLossless) {
    const std::vector<std::string> photos = {"photo.heic", "lossy.webp"};
    const auto size = [](const std::string& path) { return std::filesystem::file_size(path); };
    std::vector<std::string> arguments = {"--keep-order", "--no-stretch", "--paper", "A4",
                                          "--portrait"};
    arguments.insert(arguments.end(), photos.begin(), photos.end());
    const auto made = [&](std::vector<std::string> extra, const std::string& name) {
        extra.insert(extra.begin(), arguments.begin(), arguments.end());
        extra.insert(extra.end(), {"-o", name});
        const auto run = Cli(extra);
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        return Scratch->Join(name);
    };
    const std::string best = made({}, "best.pdf");
    const std::string smaller = made({"-q", "75"}, "smaller.pdf");
    const std::string lossless = made({"--lossless-photos"}, "lossless.pdf");
    EXPECT_LT(size(smaller), size(best));
    EXPECT_LT(size(best) * 2, size(lossless));
    const TPages pages = ReadPages(lossless);
    ASSERT_EQ(pages.Images.size(), photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i]);
        EXPECT_NE(ReadPages(best).Images[i].find("/DCTDecode"), std::string::npos);
        EXPECT_EQ(pages.Images[i].find("/DCTDecode"), std::string::npos);
        ExpectPagesShow(lossless, pages, static_cast<int>(i),
                        {.Name = photos[i], .Pages = 1, .Tolerance = 2, .Marker = ""});
    }
}

TEST_F(FormatsEndToEnd, DamagedFilesAreNamedUnreadable) {
    std::vector<std::string> arguments = {"--keep-order", "-o", "partial.pdf", "g4.tif"};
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
    EXPECT_EQ(test::PageCount(Scratch->Join("partial.pdf")), 1);
}

} // namespace
} // namespace mosaro
