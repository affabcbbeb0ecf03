/*
 * Exercises the settings store and the INI file under it against real files in a scratch folder.
 * Getters read the file's current text and setters write at once, so two stores on one path see
 * each other's writes and a deleted file falls back to defaults. The tests cover the reading rules
 * (clamping, hexadecimal, quotes, letter case, duplicates), the exact bytes written around
 * hand-written lines, failed writes that throw EMosaroSettingsError and leave the file as it was,
 * concurrent writers, symlinks and modes, oversized files, and the one-time read into
 * TConversionOptions.
 */
#include "core/MosaroSettings.h"

#include "core/ConversionOptions.h"
#include "core/IniFile.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <cctype>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace mosaro {
namespace {

using test::FolderNames;
using test::ReadText;
using test::TScratchFolder;
using test::WriteText;

using TGetter = std::function<std::string(const TMosaroSettings&)>;

// Wrap a getter of each return type as a function giving text, so ReadingRules can keep int, bool
// and string cases in one table; Bool gives "true" or "false".
TGetter Int(int (TMosaroSettings::*getter)() const) {
    return [getter](const TMosaroSettings& s) { return std::to_string((s.*getter)()); };
}
TGetter Bool(bool (TMosaroSettings::*getter)() const) {
    return [getter](const TMosaroSettings& s) {
        return std::string((s.*getter)() ? "true" : "false");
    };
}
TGetter Text(std::string (TMosaroSettings::*getter)() const) {
    return [getter](const TMosaroSettings& s) { return (s.*getter)(); };
}

// The C locale and a missing paper file keep the default paper from depending on the machine.
TEST(MosaroSettings, DefaultsWithoutAFile) {
    TScratchFolder folder;
    const test::TEnvironmentOverride locale("LC_ALL", "C");
    const test::TEnvironmentOverride paperFile("PAPERCONF", folder / "no-papersize");
    TMosaroSettings settings(folder / "Mosaro.ini");
    EXPECT_EQ(settings.OutputFolder(), "");
    EXPECT_EQ(settings.Quality(), 100);
    EXPECT_TRUE(settings.SameFolder());
    EXPECT_FALSE(settings.SeparateImages());
    EXPECT_TRUE(settings.Stretch());
    EXPECT_TRUE(settings.OpenResult());
    EXPECT_EQ(settings.LeftOffset(), 0);
    EXPECT_EQ(settings.RightOffset(), 0);
    EXPECT_EQ(settings.TopOffset(), 0);
    EXPECT_EQ(settings.BottomOffset(), 0);
    EXPECT_EQ(settings.Paper(), "A4"); // the C locale's, with no paper file
    EXPECT_EQ(settings.ImageSize(), TConversionOptions::FitToPage);
    EXPECT_TRUE(settings.Portrait());
    EXPECT_EQ(settings.WindowLeft(), -1);
    EXPECT_EQ(settings.WindowTop(), -1);
    EXPECT_EQ(settings.WindowWidth(), -1);
    EXPECT_EQ(settings.WindowHeight(), -1);
    EXPECT_TRUE(settings.WindowMaximized());
    // Reading never creates the file.
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

// The window runs under the user's whole locale; a German one writes numbers with a comma.
// The file must still hold a point, or the paper is not read back.
TEST(MosaroSettings, CustomPaperIsStoredWithAPointUnderAnyLocale) {
    // Compiles a German locale into the scratch folder with localedef and points LOCPATH at it, so
    // the test does not rely on locales installed on the machine.
    TScratchFolder folder;
    const std::string locales = folder / "locales";
    std::filesystem::create_directories(locales);
    ASSERT_EQ(test::RunTool({"localedef", "-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"})
                  .ExitCode,
              0)
        << "localedef needs the locales package";
    const test::TEnvironmentOverride localePath("LOCPATH", locales);
    // Only LC_NUMERIC is switched, the category that makes numbers use a decimal comma.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    TMosaroSettings settings(folder / "Mosaro.ini");
    settings.SetPaper("200.5x297mm");
    // Restored right after the write, so the rest of the run is under C again.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(ReadText(folder / "Mosaro.ini").find("Paper=200.5x297mm"), std::string::npos)
        << ReadText(folder / "Mosaro.ini");
    EXPECT_EQ(settings.Paper(), "200.5x297mm");
}

// Each case holds a whole file text and one getter. Booleans are read as integers, so 2 and -1 are
// true while abc and yes keep the getter's default: true for Portrait, false for SeparateImages.
TEST(MosaroSettings, ReadingRules) {
    struct TCase {
        const char* FileText;
        TGetter Get;
        const char* Expected;
    };
    // Quality 150 and -5 clamp to 100 and 0, and 0x32 is 50; Size 1 to 4 give A5, A3, Letter and
    // Legal, anything else A4; Paper, normalized in case and trailing zeros, wins over Size unless
    // refused, as 9x297mm and A7 are; margins above 14400 read as 14400, while overflowing, junk
    // and negative text all end at 0, both the default and the lower end.
    const TCase cases[] = {
        // Clamping and mapping.
        {"[Output]\nQuality=150\n", Int(&TMosaroSettings::Quality), "100"},
        {"[Output]\nQuality=-5\n", Int(&TMosaroSettings::Quality), "0"},
        {"[Output]\nQuality=0x32\n", Int(&TMosaroSettings::Quality), "50"},
        // The design's Size keeps its meaning; Paper, where it holds a paper, stands over it.
        {"[Page]\nSize=7\n", Text(&TMosaroSettings::Paper), "A4"},
        {"[Page]\nSize=-1\n", Text(&TMosaroSettings::Paper), "A4"},
        {"[Page]\nSize=abc\n", Text(&TMosaroSettings::Paper), "A4"},
        {"[Page]\nSize=1\n", Text(&TMosaroSettings::Paper), "A5"},
        {"[Page]\nSize=2\n", Text(&TMosaroSettings::Paper), "A3"},
        {"[Page]\nSize=3\n", Text(&TMosaroSettings::Paper), "Letter"},
        {"[Page]\nSize=4\n", Text(&TMosaroSettings::Paper), "Legal"},
        {"[Page]\nSize=3\nPaper=b5\n", Text(&TMosaroSettings::Paper), "B5"},
        {"[Page]\nPaper=IMAGE\nSize=3\n", Text(&TMosaroSettings::Paper), "image"},
        {"[Page]\nPaper=210.50x297.0MM\n", Text(&TMosaroSettings::Paper), "210.5x297mm"},
        {"[Page]\nPaper=9x297mm\nSize=4\n", Text(&TMosaroSettings::Paper), "Legal"},
        {"[Page]\nPaper=A7\n", Text(&TMosaroSettings::Paper), "A4"},
        {"[Page]\nImageSize=1\n", Int(&TMosaroSettings::ImageSize), "1"},
        {"[Page]\nImageSize=2\n", Int(&TMosaroSettings::ImageSize), "0"},
        // Integers: hexadecimal, junk, signs, range.
        {"[Offset]\nLeft=0x10\n", Int(&TMosaroSettings::LeftOffset), "16"},
        {"[Offset]\nLeft=0XfF\n", Int(&TMosaroSettings::LeftOffset), "255"},
        // Margins are 0 to 14,400 points: anything beyond reads as the nearest end.
        {"[Offset]\nLeft=0xFFFFFFFF\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=0x1FFFFFFFF\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=0x\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=0xZ1\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=abc\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=12abc\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nLeft=\n", Int(&TMosaroSettings::LeftOffset), "0"},
        {"[Offset]\nRight=-20\n", Int(&TMosaroSettings::RightOffset), "0"},
        {"[Offset]\nRight=2147483647\n", Int(&TMosaroSettings::RightOffset), "14400"},
        {"[Offset]\nTop=+7\n", Int(&TMosaroSettings::TopOffset), "7"},
        {"[Offset]\nBottom=2147483648\n", Int(&TMosaroSettings::BottomOffset), "0"},
        {"[Offset]\nBottom=-2147483648\n", Int(&TMosaroSettings::BottomOffset), "0"},
        {"[Window]\nWidth=0x\n", Int(&TMosaroSettings::WindowWidth), "-1"},
        // Booleans are integers: non-zero is true, junk is the default.
        {"[Page]\nPortrait=abc\n", Bool(&TMosaroSettings::Portrait), "true"},
        {"[Page]\nPortrait=2\n", Bool(&TMosaroSettings::Portrait), "true"},
        {"[Page]\nPortrait=0\n", Bool(&TMosaroSettings::Portrait), "false"},
        {"[Output]\nStretch=0\n", Bool(&TMosaroSettings::Stretch), "false"},
        {"[Output]\nSeparateImages=-1\n", Bool(&TMosaroSettings::SeparateImages), "true"},
        {"[Output]\nSeparateImages=yes\n", Bool(&TMosaroSettings::SeparateImages), "false"},
        {"[Output]\nRun=0\n", Bool(&TMosaroSettings::OpenResult), "false"},
        {"[Output]\nSameFolder=0x0\n", Bool(&TMosaroSettings::SameFolder), "false"},
        // Names ignore case; blanks and one pair of quotes around values go.
        {"[wINDOW]\n  MAXIMIZED =  \"0\"  \n", Bool(&TMosaroSettings::WindowMaximized), "false"},
        {"[ Window ]\nheight\t=\t'480'\n", Int(&TMosaroSettings::WindowHeight), "480"},
        {"[Output]\nFolder = \"/home/u/My PDFs \" \n", Text(&TMosaroSettings::OutputFolder),
         "/home/u/My PDFs "},
        {"[Output]\nFolder=\"/a'\n", Text(&TMosaroSettings::OutputFolder), "\"/a'"},
        {"[Output]\nFolder=/a=b\n", Text(&TMosaroSettings::OutputFolder), "/a=b"},
        // The first of duplicates counts; keys belong to their own section only.
        {"[Output]\nQuality=10\nQuality=20\n[Output]\nQuality=30\n", Int(&TMosaroSettings::Quality),
         "10"},
        {"[Output]\n[Page]\nQuality=5\n", Int(&TMosaroSettings::Quality), "100"},
        {"Quality=5\n[Output]\n", Int(&TMosaroSettings::Quality), "100"},
        {"[Output]\n;Quality=5\n", Int(&TMosaroSettings::Quality), "100"},
        // Windows line ends, a byte-order mark and a missing last line end.
        {"\xEF\xBB\xBF[Output]\r\nQuality=42\r\n", Int(&TMosaroSettings::Quality), "42"},
        {"[Output]\nQuality=43", Int(&TMosaroSettings::Quality), "43"},
        {"garbage\x01\x02\n\n[[Output]\nQuality=44\n", Int(&TMosaroSettings::Quality), "100"},
    };
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings settings(path);
    // Names match in any case and a value loses surrounding blanks and one matching pair of
    // quotes, while "/a' keeps its odd quote and /a=b splits only at the first '='; the first
    // duplicate wins even across a repeated section, and a byte-order mark, CRLF or a missing last
    // line end change nothing, but "[[Output]" opens no Output section.
    for (const TCase& c : cases) {
        // The file is rewritten between reads of one store, so each getter sees the current text,
        // not a copy taken when the store was made.
        WriteText(path, c.FileText);
        EXPECT_EQ(c.Get(settings), c.Expected) << "file text: " << c.FileText;
    }
}

TEST(MosaroSettings, WritesEveryPropertyInItsSectionAndOrder) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings writer(path);
    TMosaroSettings reader(path);

    // Out-of-range qualities are clamped: the reader sees 100, then 0.
    writer.SetQuality(250);
    EXPECT_EQ(reader.Quality(), 100);
    writer.SetQuality(-3);
    EXPECT_EQ(reader.Quality(), 0);
    writer.SetQuality(60);
    writer.SetOutputFolder("/home/u/pdf out");
    writer.SetSameFolder(false);
    writer.SetSeparateImages(true);
    writer.SetStretch(false);
    writer.SetLeftOffset(10);
    writer.SetRightOffset(20);
    writer.SetTopOffset(30);
    writer.SetBottomOffset(40);
    writer.SetPortrait(false);
    writer.SetWindowLeft(5);
    writer.SetWindowTop(6);
    writer.SetWindowWidth(800);
    writer.SetWindowHeight(600);
    writer.SetWindowMaximized(false);

    // Keys appear in the order first written and sections in the order of their first key, each
    // line ended by a lone line feed in a new file.
    EXPECT_EQ(ReadText(path), "[Output]\n"
                              "Quality=60\n"
                              "Folder=/home/u/pdf out\n"
                              "SameFolder=0\n"
                              "SeparateImages=1\n"
                              "Stretch=0\n"
                              "[Offset]\n"
                              "Left=10\n"
                              "Right=20\n"
                              "Top=30\n"
                              "Bottom=40\n"
                              "[Page]\n"
                              "Portrait=0\n"
                              "[Window]\n"
                              "Left=5\n"
                              "Top=6\n"
                              "Width=800\n"
                              "Height=600\n"
                              "Maximized=0\n");
    // A second store on the same file sees every write at once.
    EXPECT_EQ(reader.Quality(), 60);
    EXPECT_EQ(reader.OutputFolder(), "/home/u/pdf out");
    EXPECT_FALSE(reader.SameFolder());
    EXPECT_TRUE(reader.SeparateImages());
    EXPECT_FALSE(reader.Stretch());
    EXPECT_EQ(reader.LeftOffset(), 10);
    EXPECT_EQ(reader.RightOffset(), 20);
    EXPECT_EQ(reader.TopOffset(), 30);
    EXPECT_EQ(reader.BottomOffset(), 40);
    EXPECT_FALSE(reader.Portrait());
    EXPECT_EQ(reader.WindowLeft(), 5);
    EXPECT_EQ(reader.WindowTop(), 6);
    EXPECT_EQ(reader.WindowWidth(), 800);
    EXPECT_EQ(reader.WindowHeight(), 600);
    EXPECT_FALSE(reader.WindowMaximized());

    // Writing back and forth replaces lines in place: the later write of a key wins.
    reader.SetSameFolder(true);
    writer.SetWindowMaximized(true);
    EXPECT_TRUE(writer.SameFolder());
    EXPECT_NE(ReadText(path).find("SameFolder=1\nSeparateImages=1\n"), std::string::npos);
    EXPECT_NE(ReadText(path).find("Height=600\nMaximized=1\n"), std::string::npos);
}

TEST(MosaroSettings, HandWrittenFileKeepsEveryOtherLineAroundWrites) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    // The hand-written file mixes CRLF, odd letter case, blanks, quotes, a note after a value and
    // a last line without a line end.
    const std::string original = "; Mosaro settings, edited by hand\r\n"
                                 "[output]\r\n"
                                 "  QUALITY = \"75\"   ; not a comment, part of the value\r\n"
                                 "folder = '/srv/pdf'\r\n"
                                 "# a note\r\n"
                                 "\r\n"
                                 "[Unknown]\r\n"
                                 "Extra=kept\r\n"
                                 "[PAGE]\r\n"
                                 "Size=1";
    WriteText(path, original);
    TMosaroSettings settings(path);
    EXPECT_EQ(settings.Quality(), 100); // the text after the number makes it junk
    EXPECT_EQ(settings.OutputFolder(), "/srv/pdf");
    EXPECT_EQ(settings.Paper(), "A5");

    settings.SetQuality(80);     // replaced in place, name spelling kept
    settings.SetStretch(false);  // appended after the section's last line, before the blank
    settings.SetPortrait(false); // appended to a section whose last line has no line end
    settings.SetWindowLeft(12);  // a new section at the end
    // Only changed or added lines differ: new lines take the file's CRLF, the last line gets one
    // added, and the blank line still parts the output section from [Unknown].
    EXPECT_EQ(ReadText(path), "; Mosaro settings, edited by hand\r\n"
                              "[output]\r\n"
                              "QUALITY=80\r\n"
                              "folder = '/srv/pdf'\r\n"
                              "# a note\r\n"
                              "Stretch=0\r\n"
                              "\r\n"
                              "[Unknown]\r\n"
                              "Extra=kept\r\n"
                              "[PAGE]\r\n"
                              "Size=1\r\n"
                              "Portrait=0\r\n"
                              "[Window]\r\n"
                              "Left=12\r\n");
    EXPECT_EQ(settings.Quality(), 80);
    EXPECT_EQ(settings.OutputFolder(), "/srv/pdf");
    EXPECT_FALSE(settings.Stretch());
    EXPECT_EQ(settings.Paper(), "A5");
}

TEST(MosaroSettings, FileDeletedWhileInUse) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings settings(path);
    settings.SetQuality(50);
    settings.SetStretch(false);
    // After removal, reads fall back to defaults, and the next write makes a file holding only
    // that key.
    std::filesystem::remove(path);

    EXPECT_EQ(settings.Quality(), 100);
    EXPECT_TRUE(settings.Stretch());
    settings.SetPortrait(false);
    EXPECT_EQ(ReadText(path), "[Page]\nPortrait=0\n");
}

TEST(MosaroSettings, FoldersReadBackExactlyAsStored) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings settings(path);
    // Outer blanks, quotes, a lone quote, an empty text and non-ASCII bytes must all come back
    // unchanged, though reading strips blanks and one pair of quotes from a value's edges.
    for (const char* value : {"/srv/pdf ", " /srv/pdf", "\t/x\t", "\"/x\"", "'/x'", "\"", "'",
                              "/a\"b", "/a b", "", "/ä/ö"}) {
        settings.SetOutputFolder(value);
        EXPECT_EQ(settings.OutputFolder(), value);
    }
    settings.SetOutputFolder("/srv/pdf ");
    // A trailing blank is kept by writing the value inside a pair of quotes.
    EXPECT_EQ(ReadText(path), "[Output]\nFolder=\"/srv/pdf \"\n");
}

TEST(MosaroSettings, DefaultStoreUsesTheUsersSettingsFile) {
    TScratchFolder folder;
    // With XDG_CONFIG_HOME set, the store made without a path uses Mosaro/Mosaro.ini under it and
    // makes the missing folders on the first write.
    test::TEnvironmentOverride config("XDG_CONFIG_HOME", folder / "cfg");
    TMosaroSettings settings;
    EXPECT_EQ(settings.FileName(), folder / "cfg/Mosaro/Mosaro.ini");
    settings.SetStretch(false);
    EXPECT_EQ(ReadText(folder / "cfg/Mosaro/Mosaro.ini"), "[Output]\nStretch=0\n");
}

TEST(MosaroSettings, LongFolderIsKeptWhole) {
    // Linux paths may run to 4095 bytes; a cut folder would send the PDFs elsewhere.
    TScratchFolder folder;
    TMosaroSettings settings(folder / "Mosaro.ini");
    // One slash plus 300 parts of eight bytes each make 2401 bytes, past the 2047 checked.
    std::string longFolder = "/";
    for (int i = 0; i < 300; ++i) {
        longFolder += "folder" + std::to_string(i % 10) + "/";
    }
    ASSERT_GT(longFolder.size(), 2047U);
    settings.SetOutputFolder(longFolder);
    EXPECT_EQ(settings.OutputFolder(), longFolder);
}

TEST(MosaroSettings, FailedWritesRaiseAndLeaveTheFileAsItWas) {
    TScratchFolder folder;
    // A regular file stands where the settings folder should be.
    WriteText(folder / "blocker", "not a folder");
    // Any write here fails, since the parent of the file is a regular file; reads still give the
    // defaults.
    const std::string blocked = folder / "blocker/Mosaro.ini";
    TMosaroSettings settings(blocked);
    EXPECT_EQ(settings.Quality(), 100);
    try {
        settings.SetQuality(10);
        FAIL() << "no error";
    } catch (const EMosaroSettingsError& error) {
        // The message is exactly "Unable to write to" and the path.
        EXPECT_STREQ(error.what(), ("Unable to write to " + blocked).c_str());
    }
    // The same failure also matches EMosaroError.
    EXPECT_THROW(settings.SetWindowMaximized(false), EMosaroError);

    // The settings file's name is taken by a folder.
    std::filesystem::create_directory(folder / "dir.ini");
    TMosaroSettings onFolder(folder / "dir.ini");
    // A folder in the file's place also makes writes fail.
    EXPECT_THROW(onFolder.SetStretch(false), EMosaroSettingsError);

    // A value with a line break would add lines of its own to the file: refused, file intact.
    const std::string path = folder / "Mosaro.ini";
    TMosaroSettings good(path);
    good.SetOutputFolder("/before");
    const std::string before = ReadText(path);
    // A line break in a value is refused before anything is written, and the listing shows nothing
    // else left in the folder.
    EXPECT_THROW(good.SetOutputFolder("/x\n[Window]\nMaximized=0"), EMosaroSettingsError);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(FolderNames(folder.Path()),
              (std::vector<std::string>{"Mosaro.ini", "blocker", "dir.ini"}));
}

// Three threads, each with its own store, write 0 to 100 to one key each; every key must end at
// 100, so no write brings back another key's older line.
TEST(MosaroSettings, ConcurrentWritersOfDifferentKeysLoseNothing) {
    // Two copies of the program share the file: each key ends with its writer's last value.
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    auto writeMany = [&path](void (TMosaroSettings::*setter)(int)) {
        TMosaroSettings settings(path);
        for (int i = 0; i <= 100; ++i) {
            (settings.*setter)(i);
        }
    };
    std::thread left(writeMany, &TMosaroSettings::SetWindowLeft);
    std::thread top(writeMany, &TMosaroSettings::SetWindowTop);
    std::thread width(writeMany, &TMosaroSettings::SetWindowWidth);
    left.join();
    top.join();
    width.join();
    TMosaroSettings settings(path);
    EXPECT_EQ(settings.WindowLeft(), 100);
    EXPECT_EQ(settings.WindowTop(), 100);
    EXPECT_EQ(settings.WindowWidth(), 100);
}

TEST(MosaroSettings, WritesKeepTheFilesModeAndSymlink) {
    TScratchFolder folder;
    const std::string real = folder / "real.ini";
    const std::string link = folder / "Mosaro.ini";
    WriteText(real, "[Output]\nQuality=5\n");
    chmod(real.c_str(), 0600);
    std::filesystem::create_symlink(real, link);

    // Writing through the symlink changes the target, keeps the link a link and keeps mode 0600.
    TMosaroSettings settings(link);
    settings.SetQuality(7);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(real), "[Output]\nQuality=7\n");
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

} // namespace
} // namespace mosaro

namespace mosaro {
namespace {

TEST(IniFile, RandomWritesAgreeWithAPlainMapAndKeepForeignLines) {
    // Writes with names in any letter case and values with blanks, quotes and '=' must read
    // back as a map of (section, key) to value would, and never touch the foreign lines.
    test::TScratchFolder folder;
    const std::string path = folder / "random.ini";
    const std::string foreign = "; comment line\n# another\n[Foreign]\nKeep=this \"as is\"\n";
    test::WriteText(path, foreign);
    TIniFile ini(path);

    // Sections and keys repeat in different letter case, so the model keys its map by lowercase
    // names.
    const std::vector<std::string> sections = {"Output", "OUTPUT", "page", "Window"};
    const std::vector<std::string> keys = {"Left", "LEFT", "top", "Folder", "Size"};
    const std::vector<std::string> values = {"1",   "",    " x",   "y ", "\"q\"",
                                             "'s'", "a=b", "0x10", "\"", "ä"};
    auto lower = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    std::map<std::pair<std::string, std::string>, std::string> model;
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::string& section = sections[random() % sections.size()];
        const std::string& key = keys[random() % keys.size()];
        const std::string& value = values[random() % values.size()];
        // After every write all 20 section and key pairs are compared, a pair never written
        // reading as no value.
        ASSERT_TRUE(ini.WriteString(section, key, value));
        model[{lower(section), lower(key)}] = value;
        for (const std::string& s : sections) {
            for (const std::string& k : keys) {
                auto found = model.find({lower(s), lower(k)});
                std::optional<std::string> expected;
                if (found != model.end()) {
                    expected = found->second;
                }
                ASSERT_EQ(ini.ReadValue(s, k), expected) << "[" << s << "] " << k;
            }
        }
    }
    // The foreign lines stay at the start, byte for byte.
    EXPECT_EQ(test::ReadText(path).substr(0, foreign.size()), foreign);
    EXPECT_EQ(ini.ReadValue("foreign", "keep"), "this \"as is\"");
    // Each section appears once: names differing in case are one section.
    const std::string text = test::ReadText(path);
    // Four brackets: Foreign plus one each for output, page and window, since no value holds a
    // bracket; the fixed seed writes to every section.
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 4);
}

TEST(MosaroSettings, AFileLargerThanAnySettingsFileIsNeitherReadNorOverwritten) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    const std::string start = "[Output]\nQuality=5\n";
    const auto sparse = [&](std::uintmax_t size) {
        WriteText(path, start);
        std::error_code error;
        std::filesystem::resize_file(path, size, error);
        return !error;
    };
    // Up to the limit the file is read, past it not at all (a sparse 200 GB file).
    ASSERT_TRUE(sparse(TIniFile::MaxFileSize));
    EXPECT_EQ(TMosaroSettings(path).Quality(), 5);
    for (const std::uintmax_t size : {TIniFile::MaxFileSize + 1, std::uintmax_t{200} << 30}) {
        if (!sparse(size)) {
            GTEST_SKIP() << "no sparse files here";
        }
        TMosaroSettings settings(path);
        // Reads give the default, and the write fails with the limit in the message.
        EXPECT_EQ(settings.Quality(), 100);
        try {
            settings.SetQuality(50);
            ADD_FAILURE() << "written";
        } catch (const EMosaroSettingsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Unable to write to " + path +
                          ": it is larger than 16 MiB, more than any settings file holds");
        }
        // At start-up the store lets go of the file: the defaults, kept in memory.
        try {
            // RefuseOversizedFile throws a notice and moves the store to memory: later writes keep
            // their values, the snapshot shows them, and the file keeps its size and first bytes.
            settings.RefuseOversizedFile();
            ADD_FAILURE() << "not refused";
        } catch (const EMosaroSettingsError& error) {
            EXPECT_NE(std::string(error.what()).find("The settings file " + path + " is not read"),
                      std::string::npos)
                << error.what();
        }
        settings.SetQuality(50);
        EXPECT_EQ(settings.Quality(), 50);
        EXPECT_EQ(settings.Snapshot().Quality(), 50);
        EXPECT_EQ(std::filesystem::file_size(path), size);
        std::ifstream file(path, std::ios::binary);
        std::string head(start.size(), '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, start);
    }
}

TEST(IniFile, KeysAmongMillionsOfBlankLines) {
    // The lines around the ones that matter are passed over, not stored (the tool's memory
    // test measures that); a new key still goes after the section's last key, before the
    // blank lines that part it from the next section.
    TScratchFolder folder;
    const std::string path = folder / "blank.ini";
    // Ten million blank lines come before the section and a thousand inside it, before its only
    // key.
    WriteText(path, std::string(10'000'000, '\n') + "[Offset]\n" + std::string(1000, '\n') +
                        "Left=7\n\n\n[Page]\nSize=3\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Offset", "Left", 0), 7);
    EXPECT_EQ(ini.ReadInteger("Page", "Size", 0), 3);
    EXPECT_EQ(ini.ReadInteger("Output", "Quality", 100), 100);
    // Top goes right after Left, before the two blank lines, and Left changes in place.
    ASSERT_TRUE(ini.WriteInteger("Offset", "Top", 4));
    ASSERT_TRUE(ini.WriteInteger("Offset", "Left", 9));
    EXPECT_EQ(ReadText(path), std::string(10'000'000, '\n') + "[Offset]\n" +
                                  std::string(1000, '\n') + "Left=9\nTop=4\n\n\n[Page]\nSize=3\n");
}

TEST(MosaroSettings, ConversionOptionsAreReadOnceAsValues) {
    TScratchFolder folder;
    const std::string path = folder / "Mosaro.ini";
    // The unquoted " /srv/pdf " loses its blanks, 120 clamps to 100, and Size=3 gives Letter.
    WriteText(path, "[Output]\nFolder= /srv/pdf \nQuality=120\nSameFolder=0\nSeparateImages=1\n"
                    "Stretch=0\nRun=0\n[Offset]\nLeft=1\nRight=2\nTop=3\nBottom=4\n"
                    "[Page]\nSize=3\nPortrait=0\n");
    TMosaroSettings settings(path);
    const TConversionOptions options = ReadConversionOptions(settings);
    EXPECT_EQ(options.OutputFolder, "/srv/pdf");
    EXPECT_EQ(options.Quality, 100);
    EXPECT_FALSE(options.SameFolder);
    EXPECT_TRUE(options.SeparateImages);
    EXPECT_FALSE(options.Stretch);
    EXPECT_FALSE(options.OpenResult);
    EXPECT_EQ((std::vector<int>{options.LeftOffset, options.RightOffset, options.TopOffset,
                                options.BottomOffset}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(options.Paper, "Letter");
    EXPECT_FALSE(options.Portrait);

    // Without a file: the store's defaults, which are the options' own defaults.
    const TConversionOptions defaults = ReadConversionOptions(TMosaroSettings(folder / "none.ini"));
    const TConversionOptions plain;
    EXPECT_EQ(defaults.Quality, plain.Quality);
    EXPECT_EQ(defaults.SameFolder, plain.SameFolder);
    EXPECT_EQ(defaults.Stretch, plain.Stretch);
    EXPECT_EQ(defaults.OpenResult, plain.OpenResult);
    EXPECT_EQ(defaults.OutputFolder, "");

    // A copy made from the file's text reads that text and never writes.
    TMosaroSettings copy(path, "[Page]\nSize=2\n");
    EXPECT_EQ(ReadConversionOptions(copy).Paper, "A3");
    EXPECT_THROW(copy.SetStretch(true), EMosaroSettingsError);
    EXPECT_EQ(ReadText(path).find("Size=3"), ReadText(path).find("Size=3"));
    // The file on disk still holds Size=3 after the refused write.
    EXPECT_NE(ReadText(path).find("Size=3"), std::string::npos);
}

} // namespace
} // namespace mosaro
