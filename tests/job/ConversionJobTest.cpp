/*
 * Runs RunConversionJob on image files written into a scratch folder, and checks the PDFs it
 * writes, the TConversionResult it returns and the EConversionError it throws. The fixture makes
 * an out folder the output folder, and a recording sink notes progress and current files. Run
 * keeps each result in Last, so a test sets Options, calls Run and then inspects Last, the sink
 * and the files. Written PDFs are read as text, checked with qpdf, counted, and rendered at a
 * point to see which image's colour a page shows. Rounds inside one test share the fixture, so
 * changes to Options carry over from round to round.
 */
#include "core/ConversionJob.h"

#include "core/ConversionOptions.h"
#include "core/MosaroUtils.h"
#include "core/OptionCheck.h"
#include "core/ProgressSink.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace mosaro {
namespace {

using test::Blue;
using test::Green;
using test::PageCount;
using test::PassesQpdfCheck;
using test::ReadText;
using test::Red;
using test::RenderedColour;
using test::TRgb;
using test::TScratchFolder;

// Records every percent and current file the job reports. StopRequested turns true once as many
// files were shown as StopAfter names, and -1 never stops; with StopAfter = 2 it turns true once
// the second file is shown.
class TRecordingSink : public TProgressSink {
public:
    void ShowProgress(int percent) override {
        // A repeated 100 does not check again, so WatchedAtHundred tells how things stood when 100
        // was first reached.
        if (percent == 100 && (Shown.empty() || Shown.back() != 100) && !Watched.empty()) {
            WatchedAtHundred = std::filesystem::exists(Watched);
        }
        Shown.push_back(percent);
    }
    void ShowCurrentFile(const std::string& path) override { Files.push_back(path); }
    bool StopRequested() override {
        return StopAfter >= 0 && Files.size() >= std::size_t(StopAfter);
    }

    std::vector<int> Shown;
    std::vector<std::string> Files;
    int StopAfter = -1;  // stop once this many images were started
    std::string Watched; // whether this file existed when the progress first reached 100
    bool WatchedAtHundred = false;
};

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Reduces unreadable-image entries to their paths, for comparison with a list of paths.
std::vector<std::string> PathsOf(const std::vector<TUnreadableImage>& images) {
    std::vector<std::string> paths;
    for (const auto& image : images) {
        paths.push_back(image.Path);
    }
    return paths;
}

// Jobs with their output folder in the scratch folder.
class ConversionJobTest : public ::testing::Test {
protected:
    // Creates the out folder and makes it the job's output folder; tests that want another folder
    // set Options.OutputFolder themselves.
    ConversionJobTest() {
        std::filesystem::create_directories(OutputFolder());
        Options.OutputFolder = OutputFolder();
    }

    std::string OutputFolder() const { return Scratch.Path() + "/out"; }
    // Returns a path under pics/ in the scratch folder; nothing is created here.
    std::string Image(const std::string& name) const { return Scratch.Join("pics/" + name); }
    // If the job throws, the assignment never happens, so Last keeps the previous run's result and
    // tests read error.Result() instead.
    const TConversionResult& Run(const std::vector<std::string>& paths,
                                 const std::string& fileName = "") {
        Last = RunConversionJob(paths, fileName, Options, Sink);
        return Last;
    }

    TScratchFolder Scratch;
    TConversionOptions Options;
    TRecordingSink Sink;
    TConversionResult Last;
};

// One placement case: the orientation, the four offsets, whether the image is stretched, the
// image's pixel size, and the cm operator expected on the page.
struct TGeometryCase {
    const char* Name;
    bool Portrait;
    int Left, Right, Top, Bottom;
    bool Stretch;
    int Width, Height;
    const char* Expected; // the cm operator of the page
};

TEST_F(ConversionJobTest, PlacesImagesOnThePage) {
    // On A4 portrait (595 × 842), a stretched 4000 × 3000 photo becomes 595 wide and 446 high (595
    // × 3000 / 4000 = 446.25), centred at y = (842 - 446) / 2 = 198. With margins 10, 20, 30 and
    // 40 the area is 565 × 772, so a square is 565 and sits at y = 40 + (772 - 565) / 2 = 143.5,
    // written 143.
    const std::vector<TGeometryCase> cases = {
        {"photo on A4", true, 0, 0, 0, 0, true, 4000, 3000, "595 0 0 446 0 198 cm"},
        {"landscape, top offset 1", false, 0, 0, 1, 0, true, 640, 480, "791 0 0 594 25 0 cm"},
        {"natural size", true, 0, 0, 0, 0, false, 400, 300, "400 0 0 300 97 271 cm"},
        {"as wide as the page", true, 0, 0, 0, 0, false, 595, 300, "595 0 0 299 0 271 cm"},
        {"tall image", true, 0, 0, 0, 0, true, 300, 400, "595 0 0 793 0 24 cm"},
        {"margins", true, 10, 20, 30, 40, true, 100, 100, "565 0 0 565 10 143 cm"},
        // The top margin is the gap above the image, the bottom margin the one below.
        {"top margin at the top", true, 0, 0, 100, 0, true, 300, 400, "556 0 0 742 19 0 cm"},
        {"bottom margin at the bottom", true, 0, 0, 0, 100, true, 300, 400,
         "556 0 0 742 19 100 cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Options.Portrait = c.Portrait;
        Options.LeftOffset = c.Left;
        Options.RightOffset = c.Right;
        Options.TopOffset = c.Top;
        Options.BottomOffset = c.Bottom;
        Options.Stretch = c.Stretch;
        const std::string image = Image(std::string(c.Name) + ".jpg");
        test::WriteSolidJpeg(image, c.Width, c.Height, Red);
        Run({image}, "geometry.pdf");
        const std::string pdf = ReadText(OutputFolder() + "/geometry.pdf");
        // A one-image page's content is too short to be compressed, so it can be read as is.
        EXPECT_TRUE(Contains(pdf, std::string("q\n") + c.Expected + "\n/Img0 Do\nQ\n"));
        // The media box follows the orientation: portrait A4 is 595 × 842 points and landscape
        // swaps the two.
        EXPECT_TRUE(
            Contains(pdf, c.Portrait ? "/MediaBox [0 0 595 842 ]" : "/MediaBox [0 0 842 595 ]"));
    }
}

// The information dictionary is object 2. Each piece is searched for from where the previous one
// was found, so the entries must appear in the listed order.
TEST_F(ConversionJobTest, FillsTheInformationDictionaryInOrder) {
    const std::string image = Image("a.png");
    test::WriteSolidPng(image, 8, 8, Green);
    // A file name of only spaces gives Document.pdf, both as the file name and as the title.
    Run({image}, "   ");
    const std::string pdf = ReadText(OutputFolder() + "/Document.pdf");
    const auto info = pdf.find("2 0 obj");
    ASSERT_NE(info, std::string::npos);
    const auto end = pdf.find("endobj", info);
    const std::string dictionary = pdf.substr(info, end - info);
    std::size_t at = 0;
    for (const char* piece : {"/Producer (Mosaro)", "/CreationDate (D:", "/Creator (Mosaro)",
                              "/Title (Document.pdf)", "/ModDate (D:"}) {
        SCOPED_TRACE(piece);
        const auto found = dictionary.find(piece, at);
        ASSERT_NE(found, std::string::npos) << dictionary;
        at = found;
    }
}

// Only a.jpg and c.jpg exist. Resource names follow position in the list, so the pages hold Img0
// and Img2 and no Img1, and page 2 shows the blue image.
TEST_F(ConversionJobTest, MissingEntriesLeaveGapsInResourceNames) {
    const std::vector<std::string> paths = {Image("a.jpg"), Image("b.jpg"), Image("c.jpg")};
    test::WriteSolidJpeg(paths[0], 40, 30, Red);
    test::WriteSolidJpeg(paths[2], 40, 30, Blue);
    Run(paths, "gaps.pdf");
    const std::string path = OutputFolder() + "/gaps.pdf";
    const std::string pdf = ReadText(path);
    EXPECT_TRUE(Contains(pdf, "/Name /Img0"));
    EXPECT_FALSE(Contains(pdf, "/Img1"));
    EXPECT_TRUE(Contains(pdf, "/Name /Img2"));
    EXPECT_TRUE(PassesQpdfCheck(path));
    EXPECT_EQ(PageCount(path), 2);
    // A missing file is passed over silently; it is not an unreadable image.
    EXPECT_TRUE(Last.UnreadableImages.empty());
    TRgb colour{};
    ASSERT_TRUE(RenderedColour(path, 2, 0.5, 0.5, colour));
    EXPECT_TRUE(test::Near(colour, Blue));
}

// p3 is never written. The first eight values are k × 90 / 8 rounded to the nearest whole number,
// with halves going to the even one: 22.5 gives 22 and 67.5 gives 68. The missing entry is never
// shown as a current file, hence seven files.
TEST_F(ConversionJobTest, ReportsProgressForEightEntries) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(Image("p" + std::to_string(i) + ".bmp"));
        if (i != 3) { // a missing entry still advances the progress
            test::WriteSolidBmp(paths.back(), 4, 4, Green);
        }
    }
    Sink.Watched = OutputFolder() + "/Document.pdf";
    Run(paths);
    // Each entry advances the progress by its share; the save, which writes the compressed
    // images, takes it the rest of the way and ends when the file is in place.
    ASSERT_GT(Sink.Shown.size(), 8U);
    EXPECT_EQ(std::vector<int>(Sink.Shown.begin(), Sink.Shown.begin() + 8),
              (std::vector<int>{11, 22, 34, 45, 56, 68, 79, 90}));
    EXPECT_TRUE(std::is_sorted(Sink.Shown.begin(), Sink.Shown.end()));
    EXPECT_EQ(Sink.Shown.back(), 100);
    EXPECT_TRUE(Sink.WatchedAtHundred);
    EXPECT_EQ(Sink.Files.size(), 7U);

    // Separate mode starts at 0.
    Sink.Shown.clear();
    Options.SeparateImages = true;
    Options.SameFolder = false;
    Run(paths);
    // In separate mode the values step by eighths from 0 to 100, with halves going to the even
    // neighbour (12.5 gives 12, 37.5 gives 38), and 100 comes twice at the end.
    EXPECT_EQ(Sink.Shown, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 100}));
    EXPECT_EQ(Last.WrittenFiles.size(), 7U);
    EXPECT_EQ(Last.PagesWritten, 7U);
}

// A file with no extension gets .pdf appended, and the dot in its folder's name is left alone; an
// upper-case .JPG extension is replaced.
TEST_F(ConversionJobTest, SeparateModeOutputPathsAndOpening) {
    Options.SeparateImages = true;
    const std::string withoutExtension = Scratch.Join("pics/a.b/photo");
    test::WriteSolidJpeg(withoutExtension, 20, 10, Red);
    const std::string upper = Image("holiday.JPG");
    test::WriteSolidJpeg(upper, 20, 10, Red);

    Options.SameFolder = true;
    Run({withoutExtension});
    EXPECT_TRUE(std::filesystem::exists(withoutExtension + ".pdf"));
    // One entry: its PDF is the one to open.
    EXPECT_EQ(Last.PathToOpen, withoutExtension + ".pdf");
    // A separate document names its image Img000.
    EXPECT_TRUE(Contains(ReadText(withoutExtension + ".pdf"), "/Name /Img000"));

    Options.SameFolder = false;
    Run({withoutExtension, upper});
    // With SameFolder off, each PDF is named after its image and placed in the output folder; with
    // two entries there is no single PDF to open.
    EXPECT_EQ(Last.WrittenFiles, (std::vector<std::string>{OutputFolder() + "/photo.pdf",
                                                           OutputFolder() + "/holiday.pdf"}));
    EXPECT_TRUE(Last.PathToOpen.empty());
    // Nothing is to be opened when the option is off.
    Options.OpenResult = false;
    Run({upper});
    EXPECT_TRUE(Last.PathToOpen.empty());
    EXPECT_TRUE(PassesQpdfCheck(OutputFolder() + "/holiday.pdf"));
}

// A file of several pages makes one PDF of all of them, and every page counts.
TEST_F(ConversionJobTest, SeparateModeCountsEveryPageOfAFile) {
    Options.SeparateImages = true;
    Options.SameFolder = false;
    const std::string tiff = Image("scan.tif");
    // One TIFF holding three grey pages.
    test::WriteGreyTiffPages(tiff, 3, 16, 12);
    const std::string jpeg = Image("photo.jpg");
    test::WriteSolidJpeg(jpeg, 20, 10, Red);
    Run({tiff, jpeg});
    EXPECT_EQ(Last.WrittenFiles.size(), 2U);
    EXPECT_EQ(PageCount(OutputFolder() + "/scan.pdf"), 3);
    // PagesWritten counts the three TIFF pages plus the one JPEG page.
    EXPECT_EQ(Last.PagesWritten, 4U);
}

// photo.jpg and photo.png in pics, and photo.bmp in more, all map to a PDF called photo.pdf;
// single.png sits between two of them in each list.
TEST_F(ConversionJobTest, SeparateModeConvertsEverythingAndNamesCollisions) {
    Options.SeparateImages = true;
    const std::string jpeg = Image("photo.jpg");
    test::WriteSolidJpeg(jpeg, 20, 10, Red);
    const std::string png = Image("photo.png");
    test::WriteSolidPng(png, 20, 10, Green);
    const std::string other = Scratch.Join("more/photo.bmp");
    test::WriteSolidBmp(other, 20, 10, Blue);
    const std::string single = Image("single.png");
    test::WriteSolidPng(single, 20, 10, Green);
    struct TCollisionCase {
        bool SameFolder;
        std::vector<std::string> Paths;
        std::string Output;
        TRgb LastColour;
    };
    // In every case the first and third paths collide. The colour of the PDF on disk shows the
    // third one won: green for photo.png, red for photo.jpg.
    const std::vector<TCollisionCase> cases = {
        {true, {jpeg, single, png}, Scratch.Join("pics/photo.pdf"), Green},
        {false, {other, single, jpeg}, OutputFolder() + "/photo.pdf", Red},
        // Two spellings of one folder still give one PDF.
        {true,
         {jpeg, single, Scratch.Join("pics/./photo.png")},
         Scratch.Join("pics/./photo.pdf"),
         Green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        Options.SameFolder = c.SameFolder;
        Run(c.Paths);
        // Everything is converted; the later image's PDF is the one on disk.
        EXPECT_EQ(Last.WrittenFiles.size(), 3U);
        ASSERT_EQ(Last.Collisions.size(), 1U);
        EXPECT_EQ(Last.Collisions[0].OutputPath, c.Output);
        EXPECT_EQ(Last.Collisions[0].ImagePaths,
                  (std::vector<std::string>{c.Paths[0], c.Paths[2]}));
        TRgb colour{};
        ASSERT_TRUE(RenderedColour(c.Output, 1, 0.5, 0.5, colour));
        EXPECT_TRUE(test::Near(colour, c.LastColour));
    }
    // The same image listed twice, even spelt differently, just writes its PDF again.
    Options.SameFolder = false;
    Run({jpeg, Scratch.Join("pics/./photo.jpg")});
    EXPECT_EQ(Last.WrittenFiles.size(), 2U);
    EXPECT_TRUE(Last.Collisions.empty());
    EXPECT_TRUE(PassesQpdfCheck(OutputFolder() + "/photo.pdf"));
}

// The output folder is the image folder, and the requested name is one of the listed images. The
// job must throw before writing anything, and the PNG's bytes must stay as they were.
TEST_F(ConversionJobTest, SingleModeNeverWritesOverAListedImage) {
    Options.OutputFolder = Scratch.Join("pics");
    const std::string first = Image("first.jpg");
    test::WriteSolidJpeg(first, 20, 10, Red);
    const std::string second = Image("second.png");
    test::WriteSolidPng(second, 20, 10, Green);
    const std::string before = ReadText(second);
    try {
        Run({first, second}, "second.png");
        FAIL() << "no error";
    } catch (const EConversionError& error) {
        EXPECT_TRUE(Contains(error.what(), second + ": it is one of the images")) << error.what();
        EXPECT_TRUE(error.Result().WrittenFiles.empty());
    }
    EXPECT_EQ(ReadText(second), before);
}

// Spaces around the name are kept in the file name and in the title, unlike a name made only of
// spaces, which becomes Document.pdf.
TEST_F(ConversionJobTest, SingleModeNamesAndOpensItsDocument) {
    const std::string image = Image("a.jpg");
    test::WriteSolidJpeg(image, 20, 10, Red);
    Run({image}, " x.pdf ");
    EXPECT_EQ(Last.WrittenFiles, std::vector<std::string>{OutputFolder() + "/ x.pdf "});
    EXPECT_EQ(Last.PathToOpen, OutputFolder() + "/ x.pdf ");
    EXPECT_TRUE(Contains(ReadText(OutputFolder() + "/ x.pdf "), "/Title ( x.pdf )"));
}

// At qualities 0 and 100 the JPEG's own bytes are embedded, so they appear in the PDF; at 60 it is
// re-encoded and they do not. A DCTDecode stream is present every time, and page 2, the PNG, must
// render green.
TEST_F(ConversionJobTest, QualityDecidesWhetherJpegFilesAreReencoded) {
    const std::string jpeg = Image("photo.jpg");
    test::WriteSolidJpeg(jpeg, 64, 48, Blue, 95);
    const std::string png = Image("shot.png");
    test::WriteSolidPng(png, 64, 48, Green);
    const std::string jpegBytes = ReadText(jpeg);
    for (const int quality : {0, 60, 100}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        Run({jpeg, png}, "q.pdf");
        const std::string path = OutputFolder() + "/q.pdf";
        const std::string pdf = ReadText(path);
        EXPECT_EQ(Contains(pdf, jpegBytes), quality != 60);
        EXPECT_TRUE(Contains(pdf, "/DCTDecode"));
        // The PNG is always deflated samples, never JPEG.
        EXPECT_TRUE(Contains(pdf, "/FlateDecode"));
        EXPECT_TRUE(PassesQpdfCheck(path));
        TRgb colour{};
        ASSERT_TRUE(RenderedColour(path, 2, 0.5, 0.5, colour));
        EXPECT_TRUE(test::Near(colour, Green));
    }
}

TEST_F(ConversionJobTest, PicturesUnderAJpegNameAreConvertedAtEveryQuality) {
    // Downloaded images often carry a name that does not match their content.
    const std::string png = Image("shot.jpg");
    test::WriteSolidPng(png, 40, 30, Green);
    const std::string bmp = Image("scan.jpeg");
    test::WriteSolidBmp(bmp, 40, 30, Blue);
    // The content, not the .jpg or .jpeg name, decides how each file is read: at every quality
    // both become pages of their own colour.
    for (const int quality : {100, 0, 60}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        Run({png, bmp}, "named.pdf");
        const std::string path = OutputFolder() + "/named.pdf";
        EXPECT_TRUE(Last.UnreadableImages.empty());
        EXPECT_TRUE(PassesQpdfCheck(path));
        ASSERT_EQ(PageCount(path), 2);
        TRgb colour{};
        ASSERT_TRUE(RenderedColour(path, 1, 0.5, 0.5, colour));
        EXPECT_TRUE(test::Near(colour, Green));
        ASSERT_TRUE(RenderedColour(path, 2, 0.5, 0.5, colour));
        EXPECT_TRUE(test::Near(colour, Blue));
    }
}

TEST_F(ConversionJobTest, UnreadableImagesGetNoPageAndAreNamed) {
    const std::vector<std::string> paths = {Image("0.png"), Image("1.png"), Image("2.jpg"),
                                            Image("3.jpg"), Image("4.bmp")};
    test::WriteSolidPng(paths[0], 30, 20, Red);
    test::WriteText(paths[1], "\x89PNG\r\n\x1a\n but nothing after the signature");
    // Starts like a JPEG but has no frame header: embedding it unchanged is impossible.
    test::WriteText(paths[2], std::string("\xFF\xD8\xFF\xFE\x00\x04hi\xFF\xD9 padding", 16));
    std::filesystem::create_directories(paths[3]); // a folder is passed over silently
    test::WriteSolidBmp(paths[4], 30, 20, Blue);
    for (const int quality : {100, 75}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        Run(paths, "mixed.pdf");
        const std::string path = OutputFolder() + "/mixed.pdf";
        // Each is named with what its reader found wrong: the structure check of a JPEG
        // embedded unchanged, libjpeg's own words where it is decoded.
        EXPECT_EQ(Last.UnreadableImages,
                  (std::vector<TUnreadableImage>{
                      {paths[1], "damaged: a chunk of a bad length or name"},
                      {paths[2], quality == 100 ? "damaged: the picture ends before its first scan"
                                                : "damaged: JPEG datastream contains no image"}}));
        EXPECT_TRUE(PassesQpdfCheck(path));
        EXPECT_EQ(PageCount(path), 2);
        EXPECT_EQ(Last.PagesWritten, 2U);
        const std::string pdf = ReadText(path);
        // No orphan image objects: pages, contents and images keep their numbers 4 to 9.
        EXPECT_TRUE(Contains(pdf, "/Size 10"));
        // Resource names follow list positions, so the two pages use Img0 and Img4.
        EXPECT_TRUE(Contains(pdf, "/Name /Img0"));
        EXPECT_TRUE(Contains(pdf, "/Name /Img4"));
    }
}

// The file with its two date stamps, which differ from run to run, blanked out.
std::string WithoutDates(std::string pdf) {
    for (std::size_t at = pdf.find("(D:"); at != std::string::npos; at = pdf.find("(D:", at + 1)) {
        // Overwrites the 14 characters after each (D: with zeros, leaving the file's length
        // unchanged.
        pdf.replace(at + 3, 14, 14, '0');
    }
    return pdf;
}

// Twelve images, of which every fourth from i = 3 is unreadable (3, 7 and 11). With a missing
// entry inserted, the 13 entries give 9 pages and 3 unreadable images. One worker and four workers
// must write byte-identical files once the dates are blanked.
TEST_F(ConversionJobTest, WorkerThreadsWriteTheSameFileAsOne) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        const std::string stem = Image("img" + std::to_string(i));
        switch (i % 4) {
        case 0:
            paths.push_back(stem + ".jpg");
            test::WriteSolidJpeg(paths.back(), 40 + i, 30, Red, 80, i % 8 == 0);
            break;
        case 1:
            paths.push_back(stem + ".png");
            test::WriteSolidPng(paths.back(), 50, 20 + i, Green, true);
            break;
        case 2:
            paths.push_back(stem + ".bmp");
            test::WriteSolidBmp(paths.back(), 3 + i, 2, Blue);
            break;
        default:
            paths.push_back(stem + ".png");
            test::WriteText(paths.back(), "\x89PNG\r\n\x1a\n and no more"); // unreadable
            break;
        }
    }
    // Inserted at position 5, the missing entry shifts the list positions, and so the resource
    // names, of every later image.
    paths.insert(paths.begin() + 5, Image("missing.bmp"));
    for (const int quality : {100, 60}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        std::vector<std::string> files;
        for (const unsigned workers : {1U, 4U}) {
            Options.Workers = workers;
            // Same name, as the title holds it.
            Options.OutputFolder = OutputFolder() + "/w" + std::to_string(workers);
            std::filesystem::create_directories(Options.OutputFolder);
            Run(paths, "same.pdf");
            EXPECT_EQ(Last.UnreadableImages.size(), 3U);
            // Only the date stamps may differ between runs, so they are blanked before the two
            // files are compared.
            files.push_back(WithoutDates(ReadText(Last.WrittenFiles.at(0))));
        }
        EXPECT_EQ(PageCount(OutputFolder() + "/w4/same.pdf"), 9);
        EXPECT_TRUE(files[0] == files[1]) << "files differ";
    }
}

TEST_F(ConversionJobTest, AJpegChangedBeforeTheSaveFailsNamingIt) {
    // Embedded unchanged, a JPEG file is copied when the document is saved; a file changed
    // after it was checked would put something unchecked into the document.
    const std::string first = Image("first.jpg");
    const std::string second = Image("second.jpg");
    test::WriteSolidJpeg(first, 40, 30, Red);
    test::WriteSolidJpeg(second, 40, 30, Blue);
    // Rewritten as another picture, or changed in place with its size and modification time
    // put back (only the change time tells).
    const std::function<void(const std::string&)> changes[] = {
        [](const std::string& path) { test::WriteSolidJpeg(path, 80, 60, Green); },
        [](const std::string& path) {
            struct stat before {};
            ASSERT_EQ(stat(path.c_str(), &before), 0);
            std::vector<std::uint8_t> bytes = test::ReadBytes(path);
            // One bit three bytes from the end changes, and the file keeps its size.
            bytes[bytes.size() - 3] ^= 0x01;
            test::WriteBytes(path, bytes);
            // Puts back the access and modification times read before the change; utimensat cannot
            // set the change time, so that alone differs.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        },
    };
    for (const auto& change : changes) {
        // first.jpg is rewritten at the start of each round, because the previous round's change
        // left it altered.
        test::WriteSolidJpeg(first, 40, 30, Red);
        class TChangingSink : public TRecordingSink {
        public:
            // The first progress call comes once the first entry is done (the progress test's
            // first value is 11), so first.jpg changes after it was checked and before the save.
            void ShowProgress(int percent) override {
                if (Shown.empty()) {
                    Change(Changed);
                }
                TRecordingSink::ShowProgress(percent);
            }
            std::string Changed;
            std::function<void(const std::string&)> Change;
        } sink;
        sink.Changed = first;
        sink.Change = change;
        try {
            RunConversionJob({first, second}, "changed.pdf", Options, sink);
            ADD_FAILURE() << "no error";
        } catch (const EConversionError& error) {
            EXPECT_TRUE(Contains(error.what(), "changed.pdf")) << error.what();
            EXPECT_TRUE(Contains(error.what(), "\"" + first + "\" was changed")) << error.what();
        }
        // The failed save leaves no changed.pdf behind.
        EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "/changed.pdf"));
    }
}

// The JPEG marker that opens a Huffman table segment.
const std::vector<std::uint8_t> kHuffmanMarker = {0xFF, 0xC4};

TEST_F(ConversionJobTest, DamagedJpegsAreUnreadableAtEveryQuality) {
    test::WriteSolidJpeg(Image("whole.jpg"), 64, 48, Red);
    const std::vector<std::uint8_t> photo = test::ReadBytes(Image("whole.jpg"));
    std::vector<std::string> paths = {Image("whole.jpg")};
    // Cut short at several places: inside the headers, at the scan, inside the data, just
    // before the end marker.
    for (const std::size_t keep :
         {std::size_t{20}, photo.size() / 2, photo.size() - 40, photo.size() - 1}) {
        paths.push_back(Image("cut" + std::to_string(keep) + ".jpg"));
        test::WriteBytes(paths.back(),
                         std::vector<std::uint8_t>(photo.begin(), photo.begin() + keep));
    }
    // A bit flipped in a code count of the first Huffman table: a decoder calls the table
    // bogus, so embedding the file unchanged would give a blank page.
    std::vector<std::uint8_t> flipped = photo;
    // Past the marker (2 bytes), the segment length (2 bytes) and the class and id byte (1 byte),
    // offset 5 holds the count of 1-bit codes; XOR with 0x10 changes that count by 16.
    const auto table =
        std::search(flipped.begin(), flipped.end(), kHuffmanMarker.begin(), kHuffmanMarker.end());
    ASSERT_NE(table, flipped.end());
    *(table + 5) ^= 0x10;
    paths.push_back(Image("dht.jpg"));
    test::WriteBytes(paths.back(), flipped);
    // A photo cut in its scan data, as an interrupted copy leaves it: re-encoding it has
    // already written more than the encoder's first piece of output when its rows run out.
    test::TJpegFixtureOptions photoOptions;
    photoOptions.Width = 320;
    photoOptions.Height = 240;
    const std::vector<std::uint8_t> grainy =
        test::EncodeJpeg(photoOptions, test::PhotoLikePixels(320, 240, 7));
    paths.push_back(Image("interrupted.jpg"));
    // Keeps three quarters of a 320 × 240 photo's bytes, cutting into its scan data.
    test::WriteBytes(paths.back(), std::vector<std::uint8_t>(
                                       grainy.begin(), grainy.begin() + grainy.size() * 3 / 4));
    // Every file except whole.jpg is expected to be named unreadable, in list order.
    std::vector<std::string> expected(paths.begin() + 1, paths.end());
    for (const int quality : {100, 0, 75, 99}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        Run(paths, "damaged.pdf");
        std::vector<std::string> named;
        for (const auto& image : Last.UnreadableImages) {
            named.push_back(image.Path);
        }
        // Decoding takes a file whose data is complete but whose end marker is missing.
        if (quality == 75 || quality == 99) {
            std::vector<std::string> decodable = expected;
            // end() - 3 is the copy cut one byte short, which lacks only its end marker; the
            // decoding qualities accept it.
            decodable.erase(decodable.end() - 3);
            EXPECT_EQ(named, decodable);
        } else {
            EXPECT_EQ(named, expected);
        }
        EXPECT_TRUE(PassesQpdfCheck(OutputFolder() + "/damaged.pdf"));
    }
}

// The sparse file is 15 << 40 bytes. The test is skipped where the file system refuses that size,
// and at both qualities only the huge file is named while the PNG still gets its page.
TEST_F(ConversionJobTest, AFileLargerThanMemoryIsNamedAsUnreadable) {
    const std::string good = Image("good.png");
    test::WriteSolidPng(good, 30, 20, Green);
    // A sparse file of 15 TiB under an image's name.
    const std::string huge = Image("huge.jpg");
    test::WriteText(huge, "");
    std::error_code error;
    std::filesystem::resize_file(huge, std::uintmax_t{15} << 40, error);
    if (error) {
        GTEST_SKIP() << "no sparse file of that size here: " << error.message();
    }
    for (const int quality : {100, 60}) {
        SCOPED_TRACE(quality);
        Options.Quality = quality;
        Run({huge, good}, "big.pdf");
        EXPECT_EQ(PathsOf(Last.UnreadableImages), std::vector<std::string>{huge});
        EXPECT_EQ(PageCount(OutputFolder() + "/big.pdf"), 1);
    }
}

// The broken PNG is unreadable and the missing JPEG is passed over, which leaves no page. The job
// throws, naming the PDF it would have written, reports only the PNG, and creates no file.
TEST_F(ConversionJobTest, NothingReadableWritesNoFileAndSaysSo) {
    const std::string broken = Image("broken.png");
    test::WriteText(broken, "not an image");
    Options.SeparateImages = false;
    try {
        Run({broken, Image("missing.jpg")}, "none.pdf");
        FAIL() << "no error";
    } catch (const EConversionError& error) {
        EXPECT_TRUE(Contains(error.what(), OutputFolder() + "/none.pdf")) << error.what();
        EXPECT_EQ(PathsOf(error.Result().UnreadableImages), std::vector<std::string>{broken});
        EXPECT_TRUE(error.Result().PathToOpen.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "/none.pdf"));
}

// The output folder does not exist. The error names the PDF that would have been written, a.pdf in
// separate mode and Document.pdf otherwise, together with the reason.
TEST_F(ConversionJobTest, AFailedSaveIsAnErrorNamingTheFile) {
    const std::string image = Image("a.jpg");
    test::WriteSolidJpeg(image, 20, 10, Red);
    const std::string missingFolder = Scratch.Path() + "/no/such/folder";
    Options.OutputFolder = missingFolder;
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        Options.SeparateImages = separate;
        Options.SameFolder = false;
        try {
            Run({image});
            FAIL() << "no error";
        } catch (const EConversionError& error) {
            const std::string expected = missingFolder + (separate ? "/a.pdf" : "/Document.pdf");
            EXPECT_TRUE(Contains(error.what(), expected)) << error.what();
            EXPECT_TRUE(Contains(error.what(), "does not exist")) << error.what();
            EXPECT_TRUE(error.Result().PathToOpen.empty());
        }
    }
}

// The output is checked before any image is read. Neither a missing folder nor a folder in the way
// of taken.pdf lets a picture start, so the sink records no current file.
TEST_F(ConversionJobTest, ADocumentThatCannotBeWrittenIsReportedBeforeAnyPicture) {
    const std::string image = Image("a.jpg");
    test::WriteSolidJpeg(image, 20, 10, Red);
    Options.SeparateImages = false;
    const std::string inTheWay = OutputFolder() + "/taken.pdf";
    std::filesystem::create_directories(inTheWay);
    struct TCase {
        std::string Folder;
        std::string FileName;
        const char* Reason;
    };
    const TCase cases[] = {
        {Scratch.Path() + "/no/such/folder", "Document.pdf", "does not exist"},
        {OutputFolder(), "taken.pdf", "a folder of that name is in the way"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reason);
        Options.OutputFolder = c.Folder;
        Sink.Files.clear();
        try {
            Run({image, image}, c.FileName);
            FAIL() << "no error";
        } catch (const EConversionError& error) {
            EXPECT_TRUE(Contains(error.what(), "Could not write " + c.Folder + "/" + c.FileName))
                << error.what();
            EXPECT_TRUE(Contains(error.what(), c.Reason)) << error.what();
        }
        // Not one picture was started.
        EXPECT_TRUE(Sink.Files.empty());
    }
}

// Separate mode keeps converting when some PDFs cannot be written because folders stand in their
// place. The error then lists every failure, and the result still holds the written files, the
// failures, and no untried images.
TEST_F(ConversionJobTest, SeparateModeGoesOnPastPdfsItCannotWriteAndNamesEach) {
    Options.SeparateImages = true;
    Options.SameFolder = false;
    std::vector<std::string> images;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        images.push_back(Image(name));
        test::WriteSolidPng(images.back(), 8, 8, Green);
    }
    const std::string out = OutputFolder();
    const std::string inTheWay = "a folder of that name is in the way";
    struct TCase {
        std::vector<std::string> Blocked; // PDFs with a folder in their place
        std::vector<std::string> Written;
        const char* Message;
    };
    const TCase cases[] = {
        {{"b.pdf"}, {"a.pdf", "c.pdf", "d.pdf"}, "Could not write OUT/b.pdf: IN THE WAY"},
        {{"a.pdf", "c.pdf"},
         {"b.pdf", "d.pdf"},
         "Could not write 2 PDFs: OUT/a.pdf: IN THE WAY; OUT/c.pdf: IN THE WAY"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // Each case starts from an output folder that holds only that case's blocking folders.
        std::filesystem::remove_all(out);
        for (const std::string& blocked : c.Blocked) {
            std::filesystem::create_directories(out + "/" + blocked);
        }
        std::string expected = c.Message;
        // In each message, OUT becomes the output folder and IN THE WAY becomes the reason text;
        // the search resumes after the inserted text, so that text is not searched again.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"OUT", out}, {"IN THE WAY", inTheWay}}) {
            for (std::size_t at = expected.find(from); at != std::string::npos;
                 at = expected.find(from, at + to.size())) {
                expected.replace(at, from.size(), to);
            }
        }
        try {
            Run(images);
            ADD_FAILURE() << "no error";
        } catch (const EConversionError& error) {
            EXPECT_EQ(error.what(), expected);
            const TConversionResult& done = error.Result();
            std::vector<std::string> written;
            for (const std::string& file : c.Written) {
                written.push_back(out + "/" + file);
                EXPECT_EQ(PageCount(written.back()), 1) << file;
            }
            EXPECT_EQ(done.WrittenFiles, written);
            ASSERT_EQ(done.WriteFailures.size(), c.Blocked.size());
            // The first failure names the PNG behind the first blocked PDF.
            EXPECT_EQ(done.WriteFailures.front().ImagePath,
                      Image(ReplaceExtension(c.Blocked.front(), ".png")));
            EXPECT_TRUE(done.UntriedImages.empty());
        }
    }
}

// A FIFO where the PDF would go must make the job throw, and it must still be a FIFO afterwards,
// not replaced by a file.
TEST_F(ConversionJobTest, APipeInPlaceOfTheOutputIsNotReplaced) {
    const std::string image = Image("a.jpg");
    test::WriteSolidJpeg(image, 20, 10, Red);
    const std::string pipe = OutputFolder() + "/pipe.pdf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    try {
        Run({image}, "pipe.pdf");
        FAIL() << "no error";
    } catch (const EConversionError& error) {
        EXPECT_TRUE(Contains(error.what(), pipe + ": it is a device, pipe or socket"))
            << error.what();
    }
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
}

TEST_F(ConversionJobTest, ASourceThatCannotBeReadIsNamedAndTheRestConverted) {
    // /proc/self/mem is a regular file that exists but fails to read from its start.
    const std::string unreadable = Image("locked.jpg");
    std::filesystem::create_symlink("/proc/self/mem", unreadable);
    const std::string good = Image("good.jpg");
    test::WriteSolidJpeg(good, 20, 10, Red);
    for (const bool separate : {false, true}) {
        for (const int quality : {100, 50}) {
            SCOPED_TRACE(quality);
            Options.Quality = quality;
            Options.SeparateImages = separate;
            Options.SameFolder = false;
            // In both modes and at both qualities, the unreadable source is named with the
            // system's error text and the good image is still written.
            Run({unreadable, good}, "go-on.pdf");
            ASSERT_EQ(Last.UnreadableImages.size(), 1U);
            EXPECT_EQ(Last.UnreadableImages[0].Path, unreadable);
            EXPECT_EQ(Last.UnreadableImages[0].Reason, "Input/output error");
            EXPECT_EQ(
                Last.WrittenFiles,
                std::vector<std::string>{OutputFolder() + (separate ? "/good.pdf" : "/go-on.pdf")});
        }
    }
}

// With HOME pointing into the scratch folder, NormaliseOptions fills an empty output folder with
// HOME/Documents and returns true; called again it has nothing to change and returns false. A job
// run with an empty output folder writes its file there as well.
TEST_F(ConversionJobTest, TheDocumentsFolderStandsInForAMissingOutputFolder) {
    const std::string home = Scratch.Path() + "/home";
    std::filesystem::create_directories(home + "/Documents");
    const test::TEnvironmentOverride homeOverride("HOME", home);
    const test::TEnvironmentOverride configOverride("XDG_CONFIG_HOME", home + "/.config");
    TConversionOptions options;
    EXPECT_TRUE(NormaliseOptions(options));
    EXPECT_EQ(options.OutputFolder, home + "/Documents");
    EXPECT_FALSE(NormaliseOptions(options));

    Options.OutputFolder.clear();
    const std::string image = Image("a.png");
    test::WriteSolidPng(image, 10, 10, Red);
    Run({image});
    EXPECT_TRUE(std::filesystem::exists(home + "/Documents/Document.pdf"));
}

// The sink asks to stop once two images were started. In single mode nothing is saved and no file
// is left, while in separate mode the first two PDFs stay and the third is never written.
TEST_F(ConversionJobTest, StopsBetweenImagesLeavingNoPartialFile) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(Image("s" + std::to_string(i) + ".png"));
        test::WriteSolidPng(paths.back(), 8, 8, Green);
    }
    Sink.StopAfter = 2;
    Run(paths, "stopped.pdf");
    EXPECT_TRUE(Last.Stopped);
    EXPECT_TRUE(Last.WrittenFiles.empty());
    EXPECT_TRUE(Last.PathToOpen.empty());
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "/stopped.pdf"));

    // Files is cleared so the stop count starts again; otherwise StopRequested would already be
    // true when the second run begins.
    Sink.Files.clear();
    Options.SeparateImages = true;
    Options.SameFolder = false;
    Run(paths);
    EXPECT_TRUE(Last.Stopped);
    EXPECT_EQ(Last.WrittenFiles,
              (std::vector<std::string>{OutputFolder() + "/s0.pdf", OutputFolder() + "/s1.pdf"}));
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "/s2.pdf"));
}

TEST_F(ConversionJobTest, RunsOnAnotherThreadThanItsInputsWereMadeOn) {
    // The window hands its copies to a worker thread; the sink is called from there.
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(Image("t" + std::to_string(i) + ".bmp"));
        test::WriteSolidBmp(paths.back(), 6, 6, Blue);
    }
    // The options are copied for the worker thread, while the paths are used by reference until
    // join returns.
    TConversionOptions options = Options;
    TConversionResult result;
    std::thread::id sinkThread;
    class TThreadSink : public TProgressSink {
    public:
        explicit TThreadSink(std::thread::id& seen) : Seen(seen) {}
        void ShowProgress(int /*percent*/) override { Seen = std::this_thread::get_id(); }

    private:
        std::thread::id& Seen;
    } sink(sinkThread);
    std::thread worker([&] { result = RunConversionJob(paths, "threaded.pdf", options, sink); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    // The sink's last call came from the worker thread, not from the thread that built the inputs.
    EXPECT_EQ(sinkThread, workerId);
    EXPECT_EQ(result.WrittenFiles, std::vector<std::string>{OutputFolder() + "/threaded.pdf"});
    EXPECT_EQ(PageCount(OutputFolder() + "/threaded.pdf"), 3);
}

// An empty list reports no progress and writes nothing.
TEST_F(ConversionJobTest, EmptyListDoesNothing) {
    Run({});
    EXPECT_TRUE(Sink.Shown.empty());
    EXPECT_TRUE(Last.WrittenFiles.empty());
}

} // namespace
} // namespace mosaro
