// Whole runs of the built mosaro-cli on generated images, in a private HOME, with every PDF
// read back by qpdf and pdftoppm.

#include "ocr/TextRecogniser.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfReaders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
using test::ShellQuote;
using test::TRgb;
using test::TScratchFolder;

// Substring test behind every check on the tool's messages and on PDF text.
bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Each test gets its own scratch tree with a home and a work folder; the tool always runs inside
// work, so relative names in arguments and At() paths agree. Private lists folders that CliAsUser
// must leave closed.
class CliEndToEnd : public ::testing::Test {
protected:
    CliEndToEnd() {
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Work());
    }

    // Every PDF a test made, wherever it landed, must pass qpdf and render.
    void TearDown() override {
        std::vector<std::string> pdfs;
        // Recursive, so PDFs written into subfolders (scans/, pdfs/, from-settings/) are checked
        // too.
        for (const auto& item : std::filesystem::recursive_directory_iterator(Scratch.Path())) {
            if (item.path().extension() == ".pdf") {
                pdfs.push_back(item.path().string());
            }
        }
        for (const auto& pdf : pdfs) {
            SCOPED_TRACE(pdf);
            EXPECT_TRUE(PassesQpdfCheck(pdf));
            TRgb colour{};
            // Only whether page 1 renders is checked here; the colour read back is not compared.
            EXPECT_TRUE(RenderedColour(pdf, 1, 0.5, 0.5, colour));
        }
    }

    std::string Home() const { return Scratch.Path() + "/home"; }
    std::string Work() const { return Scratch.Path() + "/work"; }
    std::string At(const std::string& name) const { return Scratch.Join("work/" + name); }

    // Runs the tool in the work folder with the private HOME; arguments are quoted here.
    test::TProgramRun Cli(const std::vector<std::string>& arguments,
                          std::map<std::string, std::string> environment = {}) const {
        // Each argument is quoted for the inner shell, then the whole line again for sh -c, so
        // names with spaces or control characters arrive intact.
        std::string line = "cd " + ShellQuote(Work()) + " && " + ShellQuote(MOSARO_CLI_PATH);
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        // emplace keeps a value the caller already gave: the test at the end passing
        // XDG_CONFIG_HOME "relative" keeps that value. LC_ALL C keeps system error texts such as
        // "Permission denied" in the form the checks look for.
        environment.emplace("HOME", Home());
        environment.emplace("XDG_CONFIG_HOME", Home() + "/.config");
        environment.emplace("LC_ALL", "C");
        return test::RunShell("sh -c " + ShellQuote(line), environment);
    }

    // Runs the tool as an ordinary user: file permissions do not hold for root, which the
    // tests usually run as. The scratch tree is opened to that user; false when the system
    // offers no way to drop privileges (the caller skips then).
    bool CanRunAsUser() const { return geteuid() != 0 || access("/usr/bin/setpriv", X_OK) == 0; }
    test::TProgramRun CliAsUser(const std::vector<std::string>& arguments) const {
        // Without root, permissions already apply and the ordinary runner does.
        if (geteuid() != 0) {
            return Cli(arguments);
        }
        // The scratch root and every folder not made private become open to all, so user 65534 can
        // reach work and write there; files keep their own modes.
        std::filesystem::permissions(Scratch.Path(), std::filesystem::perms::all);
        for (const auto& item : std::filesystem::recursive_directory_iterator(Scratch.Path())) {
            if (item.is_directory() && !Private.contains(item.path().string())) {
                std::filesystem::permissions(item.path(), std::filesystem::perms::all);
            }
        }
        // setpriv switches to user and group 65534 with no supplementary groups; exec makes the
        // exit status the tool's own.
        std::string line = "cd " + ShellQuote(Work()) +
                           " && exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                           ShellQuote(MOSARO_CLI_PATH);
        for (const auto& argument : arguments) {
            line += " " + ShellQuote(argument);
        }
        // The environment is built fresh here, with no caller overrides as Cli allows.
        return test::RunShell(
            "sh -c " + ShellQuote(line),
            {{"HOME", Home()}, {"XDG_CONFIG_HOME", Home() + "/.config"}, {"LC_ALL", "C"}});
    }
    // A folder the ordinary user may not open.
    void MakePrivate(const std::string& folder) {
        // Recorded first so a later CliAsUser does not reopen it; owner_all leaves only the owner,
        // the test's own user, able to enter it.
        Private.insert(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }

    // Page colours right of the page centre, where every image of these tests lies.
    std::vector<bool> PagesMatch(const std::string& pdf, const std::vector<TRgb>& colours) const {
        // One flag per expected colour, so a failing page is visible by position; page i + 1 is
        // sampled at 70% across and halfway down, and pages past the list are not checked.
        std::vector<bool> matches;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            TRgb colour{};
            matches.push_back(RenderedColour(pdf, static_cast<int>(i) + 1, 0.7, 0.5, colour) &&
                              test::Near(colour, colours[i]));
        }
        return matches;
    }

    TScratchFolder Scratch;
    std::set<std::string> Private;
};

// A folder input takes hidden files but not subfolders (skip.jpg would be a fifth page), and
// passes over a text file without a complaint, since the exit status is 0.
TEST_F(CliEndToEnd, TurnsAFolderIntoOneDocument) {
    test::WriteSolidJpeg(At("pics/b.JPG"), 80, 60, Red);
    test::WriteSolidPng(At("pics/a.png"), 60, 80, Green, true);
    test::WriteSolidBmp(At("pics/10.bmp"), 50, 50, Blue);
    test::WriteSolidJpeg(At("pics/.hidden.jpeg"), 30, 30, Green);
    test::WriteSolidJpeg(At("pics/deeper/skip.jpg"), 30, 30, Red);
    test::WriteText(At("pics/notes.txt"), "not an image");

    // out.pdf is relative, so it lands in work.
    const auto result = Cli({"pics", "-o", "out.pdf"});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(result.Output, ""); // quiet off a terminal
    const std::string pdf = At("out.pdf");
    ASSERT_TRUE(PassesQpdfCheck(pdf));
    // Sorted by name as the list sorts, numbers first: "10.bmp", ".hidden.jpeg", "a.png",
    // "b.JPG".
    EXPECT_EQ(PageCount(pdf), 4);
    // Order is 10.bmp blue, .hidden.jpeg green, a.png green, b.JPG red.
    EXPECT_EQ(PagesMatch(pdf, {Blue, Green, Green, Red}), std::vector<bool>(4, true));
    // The transparent half of the PNG is white on the page.
    TRgb colour{};
    // Page 3 is a.png; 20% across is its half left of the centre.
    ASSERT_TRUE(RenderedColour(pdf, 3, 0.2, 0.5, colour));
    EXPECT_TRUE(test::Near(colour, {255, 255, 255}));
    // Nothing was opened and the user's settings file was neither read into nor created.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.config/Mosaro/Mosaro.ini"));
}

// Without --keep-order, a.png comes before z.jpg by name; with it, argument order stands.
TEST_F(CliEndToEnd, KeepsCommandLineOrderWhenAsked) {
    test::WriteSolidJpeg(At("z.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("a.png"), 40, 30, Green);
    const auto sorted = Cli({"z.jpg", "a.png", "-o", "sorted.pdf"});
    ASSERT_EQ(sorted.ExitCode, 0) << sorted.Output;
    EXPECT_EQ(PagesMatch(At("sorted.pdf"), {Green, Red}), std::vector<bool>(2, true));
    const auto kept = Cli({"--keep-order", "z.jpg", "a.png", "-o", "kept.pdf"});
    ASSERT_EQ(kept.ExitCode, 0) << kept.Output;
    EXPECT_EQ(PagesMatch(At("kept.pdf"), {Red, Green}), std::vector<bool>(2, true));
}

TEST_F(CliEndToEnd, WritesSeparateDocumentsBesideOrIntoAFolder) {
    test::WriteSolidJpeg(At("scans/one.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("scans/two.PNG"), 40, 30, Green);
    // Separate documents take each image's stem and, with --same-folder, its folder.
    const auto beside = Cli({"--separate", "--same-folder", "scans"});
    ASSERT_EQ(beside.ExitCode, 0) << beside.Output;
    for (const char* name : {"scans/one.pdf", "scans/two.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PassesQpdfCheck(At(name)));
        EXPECT_EQ(PageCount(At(name)), 1);
    }
    std::filesystem::create_directories(At("pdfs"));
    // -s is the short form of --separate; --output-folder sends the PDF to pdfs.
    const auto into = Cli({"-s", "--output-folder", "pdfs", "scans/one.jpg"});
    ASSERT_EQ(into.ExitCode, 0) << into.Output;
    EXPECT_TRUE(PassesQpdfCheck(At("pdfs/one.pdf")));
    EXPECT_EQ(PagesMatch(At("pdfs/one.pdf"), {Red}), std::vector<bool>{true});
}

TEST_F(CliEndToEnd, AppliesPaperOrientationMarginsAndQuality) {
    test::WriteSolidJpeg(At("photo.jpg"), 640, 480, Blue, 95);
    // Letter landscape is 792 by 612; less 36 all round leaves 720 by 540. With --no-stretch the
    // 640 by 480 photo keeps its size and is centred at 36 + (720 - 640) / 2 = 76 across and 36 +
    // (540 - 480) / 2 = 66 up.
    const auto result = Cli({"--paper", "letter", "--landscape", "--margins", "36,36,36,36", "-q",
                             "60", "--no-stretch", "photo.jpg", "-o", "photo.pdf"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::string pdf = ReadText(At("photo.pdf"));
    EXPECT_TRUE(Contains(pdf, "/MediaBox [0 0 792 612 ]"));
    // Area 720 x 540; 640 x 480 is inside it, so it keeps its size, centred.
    EXPECT_TRUE(Contains(pdf, "640 0 0 480 76 66 cm"));
    // Quality 60 re-encodes: the file's own bytes are not in the PDF.
    EXPECT_FALSE(Contains(pdf, ReadText(At("photo.jpg"))));
    EXPECT_TRUE(PassesQpdfCheck(At("photo.pdf")));
    EXPECT_EQ(PagesMatch(At("photo.pdf"), {Blue}), std::vector<bool>{true});
}

TEST_F(CliEndToEnd, TakesUnsetOptionsFromTheSettingsFileWithoutChangingIt) {
    test::WriteSolidJpeg(At("photo.jpg"), 100, 50, Red);
    const std::string settings = At("my.ini");
    // Portrait=0 gives landscape A4, Stretch=0 keeps the image's size, and Folder takes the place
    // of -o, so the default name Document.pdf is used.
    const std::string text = "; my options\n[Page]\nPortrait=0\n[Output]\nStretch=0\n"
                             "Folder=" +
                             Work() + "/from-settings\nRun=1\n";
    test::WriteText(settings, text);
    std::filesystem::create_directories(Work() + "/from-settings");
    const auto result = Cli({"--settings", settings, "photo.jpg"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::string pdf = ReadText(At("from-settings/Document.pdf"));
    EXPECT_TRUE(Contains(pdf, "/MediaBox [0 0 842 595 ]"));
    // Centred on 842 by 595: (842 - 100) / 2 = 371 and (595 - 50) / 2 = 272.5, shown as 272.
    EXPECT_TRUE(Contains(pdf, "100 0 0 50 371 272 cm"));
    // Byte for byte, the comment line included: reading the settings must not write them back.
    EXPECT_EQ(ReadText(settings), text);

    // The user's own settings file is the default source, and is left as it was.
    const std::string user = Home() + "/.config/Mosaro/Mosaro.ini";
    std::filesystem::create_directories(Home() + "/.config/Mosaro");
    test::WriteText(user, "[Page]\nPortrait=0\n");
    const auto fromUser = Cli({"photo.jpg", "-o", "user.pdf"});
    ASSERT_EQ(fromUser.ExitCode, 0) << fromUser.Output;
    EXPECT_TRUE(Contains(ReadText(At("user.pdf")), "/MediaBox [0 0 842 595 ]"));
    EXPECT_EQ(ReadText(user), "[Page]\nPortrait=0\n");
}

TEST_F(CliEndToEnd, OpensTheResultOnlyWhenAsked) {
    // A stand-in for the desktop's opener records what it is given.
    const std::string bin = Scratch.Join("bin/xdg-open");
    const std::string record = Scratch.Path() + "/opened.txt";
    // PATH puts the scratch bin first, so this script answers for xdg-open and appends its first
    // argument to record.
    test::WriteText(bin, "#!/bin/sh\necho \"$1\" >> " + ShellQuote(record) + "\n");
    std::filesystem::permissions(bin, std::filesystem::perms::owner_all);
    const std::map<std::string, std::string> path = {
        {"PATH", Scratch.Path() + "/bin:/usr/bin:/bin"}};
    test::WriteSolidJpeg(At("photo.jpg"), 40, 30, Red);
    // The run without --open must add nothing: a line from it would make record hold two lines.
    ASSERT_EQ(Cli({"photo.jpg", "-o", "quiet.pdf"}, path).ExitCode, 0);
    ASSERT_EQ(Cli({"photo.jpg", "-o", "opened.pdf", "--open"}, path).ExitCode, 0);
    // The opener is started detached; give it a moment.
    for (int i = 0; i < 50 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ReadText(record), At("opened.pdf") + "\n");
}

TEST_F(CliEndToEnd, NamesSkippedInputsAndExitsWithOne) {
    test::WriteSolidJpeg(At("good.jpg"), 40, 30, Green);
    // A PNG signature followed by too little data, so it is taken for a PNG and fails as a broken
    // one.
    test::WriteText(At("broken.png"), "\x89PNG\r\n\x1a\n truncated");
    test::WriteText(At("notes.txt"), "text");
    const auto result =
        Cli({"good.jpg", "broken.png", "missing.bmp", "notes.txt", "-o", "partial.pdf"});
    // Exit 1: a PDF was written but some inputs were skipped; each skipped input is named and the
    // good one is not.
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    for (const char* name : {"broken.png", "missing.bmp", "notes.txt"}) {
        EXPECT_TRUE(Contains(result.Output, name)) << result.Output;
    }
    EXPECT_FALSE(Contains(result.Output, "good.jpg")) << result.Output;
    EXPECT_TRUE(PassesQpdfCheck(At("partial.pdf")));
    EXPECT_EQ(PageCount(At("partial.pdf")), 1);

    // A name's control characters never reach the terminal.
    test::WriteText(At("bad\x1b[2Jname.png"), "not an image");
    const auto hostile = Cli({"good.jpg", "bad\x1b[2Jname.png", "-o", "hostile.pdf"});
    EXPECT_EQ(hostile.ExitCode, 1) << hostile.Output;
    // The escape byte is shown as "?", and the rest of the name is kept.
    EXPECT_TRUE(Contains(hostile.Output, "bad?[2Jname.png")) << hostile.Output;
    EXPECT_FALSE(Contains(hostile.Output, "\x1b")) << hostile.Output;
}

TEST_F(CliEndToEnd, ReadsProjectFilesInTheirStoredOrder) {
    test::WriteSolidJpeg(At("pics/b.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("pics/a.png"), 40, 30, Green);
    const std::string folder = Work() + "/pics/";
    // Lines end in CRLF; row 0 names b.jpg and row 1 a.png, each beside the pics folder, and row 2
    // a file that does not exist. Pages follow the rows, red before green, not the names.
    test::WriteText(At("album.list"), "2,3\r\ncw 0,200\r\ncw 1,400\r\n0,0,0,b.jpg\r\n1,0,-1," +
                                          folder + "\r\n0,1,0,a.png\r\n1,1,-1," + folder +
                                          "\r\n0,2,0,gone.jpg\r\n1,2,-1," + folder + "\r\n");
    const auto result = Cli({"album.list", "-o", "album.pdf"});
    EXPECT_EQ(result.ExitCode, 1) << result.Output; // gone.jpg is named as skipped
    EXPECT_TRUE(Contains(result.Output, "gone.jpg")) << result.Output;
    EXPECT_EQ(PagesMatch(At("album.pdf"), {Red, Green}), std::vector<bool>(2, true));
}

TEST_F(CliEndToEnd, UsageErrorsExitWithTwo) {
    test::WriteSolidJpeg(At("photo.jpg"), 40, 30, Red);
    // Cases: no input; a quality that is no number; margins wider than A4; margins of exactly A4's
    // width; margins of exactly A4's height, 421 + 421 = 842; --same-folder alone; a folder as the
    // settings file; an output name ending in a slash.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--quality", "high", "photo.jpg"},
        {"--margins", "400,400,0,0", "photo.jpg"},
        // Margins that exactly fill an A4 page's width (595 points) leave no room either.
        {"--margins", "300,295,0,0", "photo.jpg"},
        {"--margins", "0,0,421,421", "photo.jpg"},
        {"--same-folder", "photo.jpg"},
        {"--settings", Work(), "photo.jpg"},
        {"-o", "pdfs/", "photo.jpg"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto result = Cli(arguments);
        EXPECT_EQ(result.ExitCode, 2) << result.Output;
        EXPECT_TRUE(Contains(result.Output, "Try 'mosaro-cli --help'")) << result.Output;
    }
    // A FIFO as settings file: opening it for reading would wait for a writer that never comes, so
    // it must be refused before that.
    ASSERT_EQ(mkfifo(At("settings.pipe").c_str(), 0644), 0);
    const auto pipe = Cli({"--settings", "settings.pipe", "photo.jpg"});
    EXPECT_EQ(pipe.ExitCode, 2) << pipe.Output;
    EXPECT_TRUE(Contains(pipe.Output, "settings.pipe: not a regular file")) << pipe.Output;
    // One point of room is enough.
    const auto narrow = Cli({"--margins", "300,294,0,0", "photo.jpg", "-o", "narrow.pdf"});
    EXPECT_EQ(narrow.ExitCode, 0) << narrow.Output;
    const auto help = Cli({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(Contains(help.Output, "Usage: mosaro-cli [OPTIONS] INPUT..."));
}

TEST_F(CliEndToEnd, UnwritableOutputExitsWithThree) {
    test::WriteSolidJpeg(At("photo.jpg"), 40, 30, Red);
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        {{"photo.jpg", "-o", "no/such/folder/x.pdf"}, "no such folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const auto result = Cli(c.Arguments);
        EXPECT_EQ(result.ExitCode, 3) << result.Output;
        EXPECT_TRUE(Contains(result.Output, c.Message)) << result.Output;
    }
    // No x.pdf is left in work.
    EXPECT_FALSE(std::filesystem::exists(At("x.pdf")));
}

// No image among the inputs, or none that can be read, is not a failed write: it has a status
// of its own, and each image is named with its reason.
TEST_F(CliEndToEnd, NothingToConvertExitsWithFour) {
    std::filesystem::create_directories(At("empty-folder"));
    test::WriteText(At("notes.txt"), "text");
    test::WriteText(At("broken.jpg"), "garbage");
    // A real JPEG cut to its first 100 bytes, so reading fails only on the image data.
    const std::vector<std::uint8_t> jpeg = test::GradientJpeg({});
    test::WriteText(At("cut.jpg"), std::string(jpeg.begin(), jpeg.begin() + 100));
    // A project's entries, one cut short and one gone.
    test::WriteText(At("listed.list"), "2,2\r\n0,0,0,cut.jpg\r\n1,0,-1," + Work() +
                                           "/\r\n0,1,0,gone.jpg\r\n1,1,-1," + Work() + "/\r\n");
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        {{"empty-folder"}, "nothing to convert"},
        {{"notes.txt", "missing.jpg", "-o", "x.pdf"}, "nothing to convert"},
        {{"broken.jpg", "cut.jpg", "-q", "80", "-o", "x.pdf"},
         "skipped cut.jpg: damaged: data ends before the first row"},
        {{"broken.jpg", "-o", "x.pdf"}, "skipped broken.jpg: not a readable image"},
        {{"listed.list", "-o", "x.pdf"}, "x.pdf was not written"},
        {{"--separate", "--same-folder", "broken.jpg", "cut.jpg"},
         "nothing to convert: none of the images could be read"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const auto result = Cli(c.Arguments);
        EXPECT_EQ(result.ExitCode, 4) << result.Output;
        EXPECT_TRUE(Contains(result.Output, c.Message)) << result.Output;
    }
    // Neither the single document nor a separate cut.pdf is left behind.
    EXPECT_FALSE(std::filesystem::exists(At("x.pdf")));
    EXPECT_FALSE(std::filesystem::exists(At("cut.pdf")));
}

// "-o -" writes the PDF to standard output and leaves no file behind, neither a file named
// "-" nor its scratch copy; a terminal is refused as a usage error.
TEST_F(CliEndToEnd, WritesThePdfToStandardOutput) {
    test::WriteSolidJpeg(At("photo.jpg"), 40, 30, Red);
    const std::string scratchTmp = Scratch.Path() + "/tmp";
    std::filesystem::create_directories(scratchTmp);
    // TMPDIR points at an empty scratch folder, so any scratch copy the tool leaves there shows;
    // messages go to their own file so piped.pdf holds only the PDF.
    const auto piped = test::RunShell(
        "sh -c " + ShellQuote("cd " + ShellQuote(Work()) + " && " + ShellQuote(MOSARO_CLI_PATH) +
                              " -o - photo.jpg > piped.pdf 2> messages.txt"),
        {{"HOME", Home()}, {"XDG_CONFIG_HOME", Home() + "/.config"}, {"TMPDIR", scratchTmp}});
    EXPECT_EQ(piped.ExitCode, 0) << ReadText(At("messages.txt"));
    EXPECT_EQ(PageCount(At("piped.pdf")), 1);
    EXPECT_FALSE(std::filesystem::exists(At("-")));
    EXPECT_TRUE(std::filesystem::is_empty(scratchTmp));

    // A reader that goes away after the first byte: the tool says so, fails and still removes
    // its scratch copy (the PDF is larger than a pipe holds, so the write meets the closed end).
    test::WriteBytes(At("noise.png"),
                     test::EncodePngRgb(300, 300, test::PhotoLikePixels(300, 300, 7)));
    // head reads one byte and exits; bash's PIPESTATUS gives the tool's status rather than head's.
    const auto closed = test::RunShell(
        "bash -c " + ShellQuote("cd " + ShellQuote(Work()) + " && " + ShellQuote(MOSARO_CLI_PATH) +
                                " -o - noise.png 2> closed.txt | head -c 1 > /dev/null; exit " +
                                "${PIPESTATUS[0]}"),
        {{"HOME", Home()}, {"XDG_CONFIG_HOME", Home() + "/.config"}, {"TMPDIR", scratchTmp}});
    // Exit 3 with the text of EPIPE: the tool reports the failed write and ends by its own status.
    EXPECT_EQ(closed.ExitCode, 3);
    EXPECT_TRUE(Contains(ReadText(At("closed.txt")), "standard output: Broken pipe"))
        << ReadText(At("closed.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(scratchTmp));

    if (access("/usr/bin/script", X_OK) == 0) {
        // script(1) gives the tool a terminal as its standard output.
        const auto terminal = test::RunShell(
            "sh -c " + ShellQuote("cd " + ShellQuote(Work()) + " && script -qec " +
                                  ShellQuote(ShellQuote(MOSARO_CLI_PATH) + " -o - photo.jpg") +
                                  " /dev/null"),
            {{"HOME", Home()}, {"XDG_CONFIG_HOME", Home() + "/.config"}});
        EXPECT_EQ(terminal.ExitCode, 2) << terminal.Output;
        EXPECT_TRUE(Contains(terminal.Output, "standard output, which is a terminal"))
            << terminal.Output;
        // No PDF bytes reached the terminal.
        EXPECT_FALSE(Contains(terminal.Output, "%PDF"));
    }
}

// "-o -" ended by a signal, while it converts or while its PDF waits for a reader that does
// not read: its scratch folder goes, and the tool ends by that signal.
TEST_F(CliEndToEnd, APdfForStandardOutputLeavesNothingWhenTheToolIsInterrupted) {
    test::WriteBytes(At("noise.png"),
                     test::EncodePngRgb(300, 300, test::PhotoLikePixels(300, 300, 7)));
    const std::string scratchTmp = Scratch.Path() + "/tmp";
    std::filesystem::create_directories(scratchTmp);
    // What the scratch folder holds so far: nothing, the folder, or the folder with the PDF.
    const auto scratchState = [&scratchTmp] {
        // Only the first entry is looked at: 1 when the scratch folder holds anything, 2 when that
        // entry holds Document.pdf.
        for (const auto& item : std::filesystem::directory_iterator(scratchTmp)) {
            return std::filesystem::exists(item.path() / "Document.pdf") ? 2 : 1;
        }
        return 0;
    };
    // Three signals, each sent once while converting (1) and once while the PDF waits (2): six
    // runs.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const int awaited : {1, 2}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (awaited == 2 ? ", PDF waiting" : ""));
            int pipeEnds[2];
            ASSERT_EQ(pipe(pipeEnds), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Standard output becomes the pipe's write end; both original ends are closed in
                // the child.
                dup2(pipeEnds[1], STDOUT_FILENO);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
                if (chdir(Work().c_str()) != 0) {
                    // _exit leaves the test process's exit handlers and stdio buffers, copied by
                    // fork, untouched.
                    _exit(126);
                }
                // The environment is set in the child only; the test's own stays as it was.
                setenv("HOME", Home().c_str(), 1);
                setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
                setenv("TMPDIR", scratchTmp.c_str(), 1);
                // An interrupt ignored by the test's own shell must still reach the tool.
                std::signal(signal, SIG_DFL);
                execl(MOSARO_CLI_PATH, MOSARO_CLI_PATH, "--quiet", "-o", "-", "noise.png",
                      static_cast<char*>(nullptr));
                // Reached only when execl fails.
                _exit(127);
            }
            // The parent keeps only the read end and never reads it, so the tool's copy to
            // standard output blocks once the pipe is full.
            close(pipeEnds[1]);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Polls every 2 ms, for at most 60 seconds.
            while (scratchState() < awaited && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_EQ(scratchState(), awaited);
            if (awaited == 2) {
                // The copy fills the pipe and waits.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            close(pipeEnds[0]);
            // The tool must end by the very signal it was sent, not by an exit status.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_TRUE(std::filesystem::is_empty(scratchTmp));
            // Rebuilt between runs so the next one starts with the state at 0 even when a check
            // here failed.
            std::filesystem::remove_all(scratchTmp);
            std::filesystem::create_directories(scratchTmp);
        }
    }
}

// The completion's list of options: every option of the help, with what its value is.
TEST_F(CliEndToEnd, ListsItsOptionsForCompletion) {
    // Each line is the option, a tab and its kind, with a tab and the allowed words for a choice.
    const auto list = Cli({"--list-options"});
    ASSERT_EQ(list.ExitCode, 0);
    for (const char* line : {"--output\tfile\n", "--stretch\tswitch\n", "--jobs\tnumber\n",
                             "--output-folder\tfolder\n", "--sort\tword\tname date\n"}) {
        EXPECT_TRUE(Contains(list.Output, line)) << line << list.Output;
    }
    EXPECT_TRUE(Contains(list.Output, "--paper\tword\tA3 A4 ")) << list.Output;
    EXPECT_TRUE(Contains(list.Output, " image\n")) << list.Output;
    // Every long option the help names is listed.
    const std::string help = Cli({"--help"}).Output;
    // Each "--" in the help is read on through letters, digits and hyphens, so "--output-folder"
    // is taken whole rather than as "--output"; the scan resumes two characters on.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() &&
               (std::isalnum(static_cast<unsigned char>(help[end])) != 0 || help[end] == '-')) {
            ++end;
        }
        const std::string flag = help.substr(at, end - at);
        // A bare "--" is not an option.
        if (flag.size() > 2) {
            EXPECT_TRUE(Contains(list.Output, flag + "\t")) << flag;
        }
    }
}

TEST_F(CliEndToEnd, AReadOnlyPdfIsNotReplaced) {
    if (!CanRunAsUser()) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be tested";
    }
    test::WriteSolidJpeg(At("a.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("b.png"), 40, 30, Green);
    // Made by the test's own user, then made read-only for all.
    ASSERT_EQ(Cli({"a.jpg", "-o", "locked.pdf"}).ExitCode, 0);
    std::filesystem::permissions(At("locked.pdf"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
    const std::string before = ReadText(At("locked.pdf"));
    // CliAsUser opens work to all, so the other user could replace locked.pdf by renaming over it;
    // exit 3, the reason, the old bytes and no leftover files show the tool does not.
    const auto result = CliAsUser({"b.png", "-o", "locked.pdf"});
    EXPECT_EQ(result.ExitCode, 3) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "locked.pdf: Permission denied")) << result.Output;
    EXPECT_EQ(ReadText(At("locked.pdf")), before);
    EXPECT_EQ(test::FolderNames(Work()),
              (std::vector<std::string>{"a.jpg", "b.png", "locked.pdf"}));
}

TEST_F(CliEndToEnd, ImagesAndFoldersTheUserMayNotReadAreNamedAndTheRestConverted) {
    if (!CanRunAsUser()) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be tested";
    }
    test::WriteSolidJpeg(At("a.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("c.png"), 40, 30, Green);
    test::WriteSolidPng(At("b-secret.png"), 40, 30, Blue);
    // Readable only by its owner, the test's user, not by user 65534.
    std::filesystem::permissions(At("b-secret.png"), std::filesystem::perms::owner_read);
    test::WriteSolidPng(At("hidden/x.png"), 40, 30, Blue);
    MakePrivate(At("hidden"));

    const auto single = CliAsUser({"a.jpg", "b-secret.png", "c.png", "hidden", "-o", "out.pdf"});
    EXPECT_EQ(single.ExitCode, 1) << single.Output;
    // The skipped image may be named by its full path or as given; either is accepted.
    EXPECT_TRUE(Contains(single.Output, "skipped " + Work() + "/b-secret.png: Permission denied") ||
                Contains(single.Output, "skipped b-secret.png: Permission denied"))
        << single.Output;
    EXPECT_TRUE(Contains(single.Output, "hidden: the folder cannot be read: Permission denied"))
        << single.Output;
    // Pages from a.jpg and c.png only; nothing from the secret image or the closed folder.
    EXPECT_EQ(PagesMatch(At("out.pdf"), {Red, Green}), std::vector<bool>(2, true));

    const auto separate = CliAsUser({"-s", "a.jpg", "b-secret.png", "c.png"});
    EXPECT_EQ(separate.ExitCode, 1) << separate.Output;
    EXPECT_TRUE(Contains(separate.Output, "b-secret.png: Permission denied")) << separate.Output;
    EXPECT_EQ(PagesMatch(At("a.pdf"), {Red}), std::vector<bool>{true});
    EXPECT_EQ(PagesMatch(At("c.pdf"), {Green}), std::vector<bool>{true});
    // No PDF is made for the image that could not be read.
    EXPECT_FALSE(std::filesystem::exists(At("b-secret.pdf")));
}

TEST_F(CliEndToEnd, SeparatePdfsThatCannotBeWrittenAreNamedAndTheRestWritten) {
    test::WriteSolidJpeg(At("a.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("b.png"), 40, 30, Green);
    test::WriteSolidPng(At("c.png"), 40, 30, Blue);
    // A folder named b.pdf stands where b.png's PDF would go.
    std::filesystem::create_directories(At("b.pdf"));
    const auto result = Cli({"-s", "a.jpg", "b.png", "c.png"});
    // The folder in the way is no PDF for the checks at the end.
    std::filesystem::remove(At("b.pdf"));
    EXPECT_EQ(result.ExitCode, 3) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "b.pdf: a folder of that name is in the way"))
        << result.Output;
    EXPECT_TRUE(Contains(result.Output, "wrote a.pdf\n")) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "wrote c.pdf\n")) << result.Output;
    // The later c.png is still written after b.pdf fails.
    EXPECT_FALSE(Contains(result.Output, "not tried")) << result.Output;
    EXPECT_EQ(PagesMatch(At("c.pdf"), {Blue}), std::vector<bool>{true});
}

TEST_F(CliEndToEnd, ImagesSharingOnePdfAreAllConvertedAndNamed) {
    test::WriteSolidJpeg(At("pics/photo.jpg"), 40, 30, Red);
    test::WriteSolidPng(At("pics/photo.png"), 40, 30, Green);
    test::WriteSolidPng(At("pics/zebra.png"), 40, 30, Blue);
    // photo.jpg and photo.png both map to photo.pdf; the PNG, sorted after, is written last and is
    // what the file holds, reported with exit 1.
    const auto result = Cli({"-s", "pics"});
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "pics/photo.pdf was written for each of pics/photo.jpg "
                                        "pics/photo.png; it holds the last of them"))
        << result.Output;
    EXPECT_EQ(PagesMatch(At("pics/photo.pdf"), {Green}), std::vector<bool>{true});
    EXPECT_EQ(PagesMatch(At("pics/zebra.pdf"), {Blue}), std::vector<bool>{true});
}

TEST_F(CliEndToEnd, AProjectLineBeyondTheEntriesIsNamedByItsEntry) {
    test::WriteSolidJpeg(At("a.jpg"), 40, 30, Red);
    // Two entries, but the second entry's lines name row 5.
    test::WriteText(At("x.list"), "2,2\r\ncw 0,200\r\ncw 1,400\r\n0,0,0,a.jpg\r\n1,0,-1," + Work() +
                                      "/\r\n0,5,0,b.jpg\r\n");
    const auto result = Cli({"x.list", "-o", "x.pdf"});
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "skipped entry 2 of x.list: it names no file"))
        << result.Output;
    // No message is made with an empty name.
    EXPECT_FALSE(Contains(result.Output, "skipped  (listed")) << result.Output;
    EXPECT_EQ(PageCount(At("x.pdf")), 1);
}

TEST_F(CliEndToEnd, ReadsTheSettingsFileWhereTheWindowFindsIt) {
    test::WriteSolidJpeg(At("a.jpg"), 300, 400, Red);
    // A relative XDG_CONFIG_HOME counts as unset: the file under HOME is used.
    std::filesystem::create_directories(Home() + "/.config/Mosaro");
    test::WriteText(Home() + "/.config/Mosaro/Mosaro.ini", "[Offset]\nTop=100\n");
    const auto result = Cli({"a.jpg", "-o", "x.pdf"}, {{"XDG_CONFIG_HOME", "relative"}});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    // A4 portrait less the top 100 leaves 595 by 742; the 300 by 400 image is stretched to height
    // 742 and width 300 x 742 / 400 = 556.5, shown as 556, and centred at (595 - 556.5) / 2 =
    // 19.25, shown as 19.
    EXPECT_TRUE(Contains(ReadText(At("x.pdf")), "556 0 0 742 19 0 cm")) << "top margin not read";
    // Nothing besides the settings file is created in that folder.
    EXPECT_EQ(test::FolderNames(Home() + "/.config/Mosaro"),
              std::vector<std::string>{"Mosaro.ini"});
}

TEST_F(CliEndToEnd, AFailedSaveGivesTheSystemsReason) {
    const auto png = test::EncodePngRgb(1200, 900, test::PhotoLikePixels(1200, 900, 7));
    test::WriteText(At("noise.png"), std::string(png.begin(), png.end()));
    std::filesystem::create_directories(At("out"));
    // ulimit -f caps the size of files the shell and the tool may write; the 1200 x 900 noise
    // image makes a PDF over it. Exit 3 with the system's "File too large" and an empty out folder
    // show the partial file is removed.
    const std::string line = "cd " + ShellQuote(Work()) + " && ulimit -f 100 && exec " +
                             ShellQuote(MOSARO_CLI_PATH) + " noise.png -o out/x.pdf";
    const auto result = test::RunShell("sh -c " + ShellQuote(line), {{"HOME", Home()}});
    EXPECT_EQ(result.ExitCode, 3) << result.Output;
    EXPECT_TRUE(Contains(result.Output, "out/x.pdf: File too large")) << result.Output;
    EXPECT_TRUE(test::FolderNames(At("out")).empty());
}

TEST_F(CliEndToEnd, SearchablePagesNeedTheirLanguagesInstalled) {
    test::WriteSolidPng(At("page.png"), 24, 24, Red);
    // Language data with English only.
    Scratch.Join("tessdata/x");
    std::filesystem::create_symlink(LanguageDataFolder() + "/eng.traineddata",
                                    Scratch.Path() + "/tessdata/eng.traineddata");
    const std::map<std::string, std::string> onlyEnglish{
        {"TESSDATA_PREFIX", Scratch.Path() + "/tessdata"}};

    // A language that cannot be used is a mistake of the command line, like a misspelt one.
    const auto missing = Cli({"--ocr=eng+deu", "page.png", "-o", "text.pdf"}, onlyEnglish);
    EXPECT_EQ(missing.ExitCode, 2) << missing.Output;
    EXPECT_TRUE(Contains(missing.Output, "Try 'mosaro-cli --help'")) << missing.Output;
    EXPECT_TRUE(Contains(missing.Output, "install the Debian package tesseract-ocr-deu"))
        << missing.Output;
    EXPECT_FALSE(std::filesystem::exists(At("text.pdf")));

    // Bare --ocr succeeds with only English present.
    const auto made = Cli({"--ocr", "page.png", "-o", "text.pdf"}, onlyEnglish);
    EXPECT_EQ(made.ExitCode, 0) << made.Output;
    EXPECT_TRUE(std::filesystem::exists(At("text.pdf")));
}

// The recognition library and all it loads stay out of the program until a job reads text:
// the program does not link it, and converts without its plugin; a job that reads text
// without the plugin names the file it missed.
TEST_F(CliEndToEnd, TextRecognitionIsLoadedOnlyByJobsThatReadText) {
    // ldd lists the shared libraries the binary links; none may be the recognition library.
    const auto libraries = test::RunTool({"ldd", MOSARO_CLI_PATH});
    ASSERT_EQ(libraries.ExitCode, 0) << libraries.Output;
    EXPECT_FALSE(Contains(libraries.Output, "libtesseract")) << libraries.Output;

    test::WriteSolidPng(At("page.png"), 24, 24, Red);
    const std::string alone = Scratch.Join("alone/bin/mosaro-cli");
    // The copy sits in alone/bin, with nothing installed beside it.
    std::filesystem::copy_file(MOSARO_CLI_PATH, alone);
    const auto runAlone = [&](const std::string& arguments) {
        // Runs without cd, so output and input are given as absolute paths.
        return test::RunShell(ShellQuote(alone) + " " + arguments + " -o " + ShellQuote(Work()) +
                                  "/out.pdf " + ShellQuote(At("page.png")),
                              {{"HOME", Home()}, {"XDG_CONFIG_HOME", Home() + "/.config"}});
    };
    const auto plain = runAlone("");
    EXPECT_EQ(plain.ExitCode, 0) << plain.Output;
    // Removed so the check after the --ocr run sees only what that run wrote.
    std::filesystem::remove(At("out.pdf"));
    const auto searchable = runAlone("--ocr");
    EXPECT_NE(searchable.ExitCode, 0);
    // The plugin is looked for beside the binary's folder, under ../lib/mosaro/plugins, and that
    // path is named.
    EXPECT_TRUE(Contains(searchable.Output, "/alone/lib/mosaro/plugins/mosaro-text-engine.so"))
        << searchable.Output;
    EXPECT_FALSE(std::filesystem::exists(At("out.pdf")));
}

} // namespace
} // namespace mosaro
