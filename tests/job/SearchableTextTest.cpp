// Searchable pages: the words read from generated pages of known text, checked with
// pdftotext, and what the job does with missing languages and pages it cannot read.
#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"
#include "core/ProgressSink.h"
#include "ocr/TextRecogniser.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/PdfText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace mosaro {
namespace {

using test::TScratchFolder;

class TSilentSink : public TProgressSink {
public:
    void ShowProgress(int /*percent*/) override {}
};

// A word as the page generator printed it: its box in fractions of the upright page.
struct TPrintedWord {
    std::string Text;
    double Left, Top, Right, Bottom;
};

// Draws a page of known text (see text_page.py) and gives its words.
std::vector<TPrintedWord> DrawTextPage(const std::string& path, int dpi, int orientation, int seed,
                                       int words = 120) {
    const test::TProgramRun run =
        test::RunTool({MOSARO_PYTHON3, MOSARO_TEXT_PAGE_SCRIPT, path, std::to_string(dpi),
                       std::to_string(orientation), std::to_string(seed), std::to_string(words)});
    if (run.ExitCode != 0) {
        ADD_FAILURE() << run.Output;
        return {};
    }
    std::vector<TPrintedWord> printed;
    std::istringstream lines(run.Output);
    TPrintedWord word;
    while (lines >> word.Text >> word.Left >> word.Top >> word.Right >> word.Bottom) {
        printed.push_back(word);
    }
    return printed;
}

std::string Comparable(const std::string& word) {
    std::string out;
    for (const char c : word) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// The share of printed words that pdftotext finds on the page within 2 % of the page of
// where they are printed (centres compared across and down).
double FoundInPlace(const std::vector<TPrintedWord>& printed,
                    const std::vector<test::TFoundWord>& found, int page, double pageWidth,
                    double pageHeight) {
    std::vector<bool> used(found.size(), false);
    int hits = 0;
    for (const TPrintedWord& word : printed) {
        const double x = (word.Left + word.Right) / 2;
        const double y = (word.Top + word.Bottom) / 2;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const test::TFoundWord& candidate = found[i];
            if (used[i] || candidate.Page != page ||
                Comparable(candidate.Text) != Comparable(word.Text)) {
                continue;
            }
            const double cx = (candidate.XMin + candidate.XMax) / 2 / pageWidth;
            const double cy = (candidate.YMin + candidate.YMax) / 2 / pageHeight;
            if (std::abs(cx - x) <= 0.02 && std::abs(cy - y) <= 0.02) {
                used[i] = true;
                ++hits;
                break;
            }
        }
    }
    return printed.empty() ? 0.0 : static_cast<double>(hits) / printed.size();
}

std::int64_t FileSize(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

class SearchableJobTest : public ::testing::Test {
protected:
    SearchableJobTest() {
        std::filesystem::create_directories(Scratch / "out");
        Options.OutputFolder = Scratch / "out";
        Options.MakeSearchable = true;
        Options.Workers = 2;
    }
    TConversionResult Convert(const std::vector<std::string>& images, const std::string& name) {
        return RunConversionJob(images, name, Options, Sink);
    }

    TScratchFolder Scratch;
    TConversionOptions Options;
    TSilentSink Sink;
};

// The engine's parallel loops must run on the thread that reads the page, on every thread
// that reads pages: the runtime keeps that limit per thread, and a limit set on the thread that
// loaded the engines used to leave the job's workers to start threads of their own.
TEST(TextRecogniser, EveryThreadThatReadsPagesKeepsTheEnginesLoopsOnItself) {
    TTextRecogniser recogniser("eng");
    // The plugin brings the runtime along with the recognition library, if that uses one.
    void* runtime = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (runtime == nullptr) {
        GTEST_SKIP() << "the recognition library came without an OpenMP runtime";
    }
    using TGetLevels = int (*)();
    auto* getLevels = reinterpret_cast<TGetLevels>(::dlsym(runtime, "omp_get_max_active_levels"));
    ASSERT_NE(getLevels, nullptr);
    TGreyImage blank;
    blank.Width = 64;
    blank.Height = 64;
    blank.Pixels.assign(64 * 64, 255);
    for (int round = 0; round < 2; ++round) {
        int levels = -1;
        std::thread reader([&] {
            recogniser.Recognise(blank);
            levels = getLevels();
        });
        reader.join();
        EXPECT_EQ(levels, 0) << "round " << round;
    }
    ::dlclose(runtime);
}

TEST_F(SearchableJobTest, WordsOfPrintedPagesAreFoundWhereTheyArePrinted) {
    // Upright at 300 dpi, stored turned with an Exif tag (a JPEG embedded unchanged), and at
    // 150 dpi.
    const std::string upright = Scratch / "upright.png";
    const std::string turned = Scratch / "turned.jpg";
    const std::string coarse = Scratch / "coarse.png";
    const std::vector<std::vector<TPrintedWord>> printed = {
        DrawTextPage(upright, 300, 1, 1),
        DrawTextPage(turned, 300, 6, 2),
        DrawTextPage(coarse, 150, 1, 3),
    };
    const std::vector<std::string> pages = {upright, turned, coarse};
    const TConversionResult result = Convert(pages, "text.pdf");
    ASSERT_EQ(result.WrittenFiles.size(), 1U);
    EXPECT_TRUE(result.PagesWithoutText.empty());
    const std::string pdf = result.WrittenFiles.front();

    EXPECT_TRUE(test::PassesQpdfCheck(pdf)) << test::QpdfCheck(pdf).Output;
    const auto fonts = test::ListedFonts(pdf);
    ASSERT_EQ(fonts.size(), 1U);
    EXPECT_TRUE(fonts[0].Embedded);
    // The turned photo's file is in the document as it is.
    const std::string bytes = test::ReadText(pdf);
    EXPECT_NE(bytes.find(test::ReadText(turned)), std::string::npos);

    const auto found = test::FoundWords(pdf);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const double share = FoundInPlace(printed[i], found, static_cast<int>(i) + 1, 595, 842);
        std::cout << pages[i] << ": " << printed[i].size() << " words, "
                  << std::lround(share * 1000) / 10.0 << " % found in place\n";
        EXPECT_GE(share, 0.98) << pages[i];
    }

    // The text layer adds little to a page of text: at most 30 KB each.
    Options.MakeSearchable = false;
    const std::string plain = Convert(pages, "plain.pdf").WrittenFiles.front();
    std::cout << "text layer: " << FileSize(pdf) - FileSize(plain) << " bytes for " << pages.size()
              << " pages\n";
    EXPECT_LE(FileSize(pdf) - FileSize(plain), 30 * 1024 * static_cast<std::int64_t>(pages.size()));
}

TEST_F(SearchableJobTest, EveryPageOfAMultiPageTiffGetsItsWordsOrIsNamed) {
    // Two pages of known text in one grey TIFF, and a third wider than the recogniser takes.
    std::vector<std::vector<TPrintedWord>> printed;
    std::vector<std::string> drawn;
    for (int page = 0; page < 2; ++page) {
        drawn.push_back(Scratch / ("page" + std::to_string(page) + ".png"));
        printed.push_back(DrawTextPage(drawn.back(), 150, 1, 10 + page, 40));
    }
    const std::string tiff = Scratch / "pages.tif";
    const test::TProgramRun joined = test::RunTool(
        {MOSARO_PYTHON3, "-c",
         "import sys\nfrom PIL import Image\n"
         "pages = [Image.open(p) for p in sys.argv[2:]] + [Image.new('L', (40000, 8), 255)]\n"
         "pages[0].save(sys.argv[1], save_all=True, append_images=pages[1:], dpi=(150, 150))\n",
         tiff, drawn[0], drawn[1]});
    ASSERT_EQ(joined.ExitCode, 0) << joined.Output;

    const TConversionResult result = Convert({tiff}, "pages.pdf");
    ASSERT_EQ(result.WrittenFiles.size(), 1U);
    const std::string pdf = result.WrittenFiles.front();
    ASSERT_EQ(test::PageCount(pdf), 3);
    const auto found = test::FoundWords(pdf);
    for (int page = 0; page < 2; ++page) {
        EXPECT_GE(FoundInPlace(printed[page], found, page + 1, 595, 842), 0.9) << page + 1;
    }
    ASSERT_EQ(result.PagesWithoutText.size(), 1U);
    EXPECT_EQ(result.PagesWithoutText.front().Path, tiff);
    const std::string& reason = result.PagesWithoutText.front().Reason;
    EXPECT_EQ(reason.rfind("page 3: ", 0), 0U) << reason;
    EXPECT_NE(reason.find("32767 pixels"), std::string::npos) << reason;
}

TEST_F(SearchableJobTest, APhotoGainsAtMostFivePercent) {
    const std::string photo = Scratch / "photo.jpg";
    test::TJpegFixtureOptions jpeg;
    jpeg.Width = 800;
    jpeg.Height = 600;
    std::vector<std::uint8_t> file = test::EncodeJpeg(jpeg, test::PhotoLikePixels(800, 600, 7));
    Scratch.WriteFile("photo.jpg", file);
    const std::string searchable = Convert({photo}, "photo.pdf").WrittenFiles.front();
    Options.MakeSearchable = false;
    const std::string plain = Convert({photo}, "plain.pdf").WrittenFiles.front();
    EXPECT_TRUE(test::PassesQpdfCheck(searchable));
    EXPECT_LE(FileSize(searchable), FileSize(plain) * 105 / 100);
}

TEST_F(SearchableJobTest, AMissingLanguageStopsTheJobBeforeAnythingIsConvertedNamingItsPackage) {
    // Language data with English only.
    Scratch.Join("tessdata/x");
    std::filesystem::create_symlink(LanguageDataFolder() + "/eng.traineddata",
                                    Scratch / "tessdata/eng.traineddata");
    const test::TEnvironmentOverride prefix("TESSDATA_PREFIX", Scratch / "tessdata");
    EXPECT_EQ(InstalledLanguages(), std::vector<std::string>{"eng"});

    const std::string page = Scratch / "page.png";
    test::WriteSolidPng(page, 20, 20, test::Red);
    Options.TextLanguages = "eng+deu";
    try {
        Convert({page}, "text.pdf");
        ADD_FAILURE() << "converted without German";
    } catch (const EConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("tesseract-ocr-deu"), std::string::npos)
            << error.what();
        EXPECT_TRUE(error.Result().WrittenFiles.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(Scratch / "out/text.pdf"));

    struct TCase {
        const char* Languages;
        const char* Message; // a piece of the message
    };
    const TCase cases[] = {
        {"chi_sim", "tesseract-ocr-chi-sim"},
        {"eng+", "invalid text language"},
        {"../eng", "invalid text language"},
        {"", "invalid text language"},
    };
    for (const TCase& c : cases) {
        try {
            CheckLanguages(c.Languages);
            ADD_FAILURE() << c.Languages;
        } catch (const ERecognitionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
    }
    EXPECT_NO_THROW(CheckLanguages("eng"));
}

TEST_F(SearchableJobTest, APageTheRecogniserCannotReadIsWrittenWithoutTextAndNamed) {
    // Wider than the recogniser takes.
    const std::string wide = Scratch / "wide.png";
    test::WriteSolidPng(wide, 40000, 8, test::Red);
    const std::string small = Scratch / "small.png";
    test::WriteSolidPng(small, 30, 30, test::Blue);
    const TConversionResult result = Convert({wide, small}, "text.pdf");
    ASSERT_EQ(result.WrittenFiles.size(), 1U);
    EXPECT_EQ(test::PageCount(result.WrittenFiles.front()), 2);
    ASSERT_EQ(result.PagesWithoutText.size(), 1U);
    EXPECT_EQ(result.PagesWithoutText.front().Path, wide);
    EXPECT_NE(result.PagesWithoutText.front().Reason.find("32767 pixels"), std::string::npos)
        << result.PagesWithoutText.front().Reason;
}

// Records the progress and asks to stop once the given number of images were begun.
class TStoppingSink : public TProgressSink {
public:
    explicit TStoppingSink(std::size_t stopAfter) : StopAfter(stopAfter) {}
    void ShowProgress(int percent) override { Shown.push_back(percent); }
    void ShowCurrentFile(const std::string& /*path*/) override { ++Begun; }
    bool StopRequested() override { return Begun >= StopAfter; }

    std::vector<int> Shown;
    std::size_t Begun = 0;
    std::size_t StopAfter;
};

TEST_F(SearchableJobTest, ProgressCountsReadPagesAndStopEndsTheJobBetweenThem) {
    std::vector<std::string> pages;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(Scratch / ("page" + std::to_string(i) + ".png"));
        test::WriteSolidPng(pages.back(), 40, 30, test::Green);
    }
    TStoppingSink whole(100);
    const TConversionResult done = RunConversionJob(pages, "all.pdf", Options, whole);
    ASSERT_EQ(done.WrittenFiles.size(), 1U);
    EXPECT_TRUE(std::is_sorted(whole.Shown.begin(), whole.Shown.end()));
    EXPECT_EQ(whole.Shown.back(), 100);
    // A step for each page read, before the save.
    EXPECT_GE(std::count_if(whole.Shown.begin(), whole.Shown.end(),
                            [](int percent) { return percent > 0 && percent < 100; }),
              4);

    TStoppingSink stopping(2);
    const TConversionResult stopped = RunConversionJob(pages, "stopped.pdf", Options, stopping);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopping.Begun, 2U);
    EXPECT_TRUE(stopped.WrittenFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(Scratch / "out/stopped.pdf"));
}

} // namespace
} // namespace mosaro
