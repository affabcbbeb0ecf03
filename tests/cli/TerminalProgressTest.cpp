#include "cli/TerminalProgress.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace mosaro {
namespace {

// What the sink wrote into a file standing in for the terminal (80 columns then).
std::string Drawn(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(TerminalProgress, DrawsBarPercentageAndFileOnOneLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        TTerminalProgress progress(file, true);
        progress.ShowProgress(50);
        EXPECT_EQ(Drawn(file), "\r[###############---------------]  50%\x1b[K");
        progress.ShowCurrentFile("/photos/holiday.jpg");
        const std::string text = Drawn(file);
        const std::string line = text.substr(text.rfind('\r'));
        EXPECT_EQ(line, "\r[###############---------------]  50%  holiday.jpg\x1b[K");
    }
    // Ending clears the line so that later messages start clean.
    EXPECT_EQ(Drawn(file).substr(Drawn(file).size() - 4), "\r\x1b[K");
    std::fclose(file);
}

TEST(TerminalProgress, KeepsLongNamesWithinTheLineWithoutSplittingCharacters) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TTerminalProgress progress(file, true);
    std::string name = "x"; // puts the cut in the middle of a character
    for (int i = 0; i < 40; ++i) {
        name += "\xC3\xA9"; // é, two bytes each
    }
    progress.ShowCurrentFile(name + ".png");
    const std::string line = Drawn(file);
    const std::string shown = line.substr(0, line.size() - 3); // without the erase sequence
    EXPECT_LE(shown.size() - 1, 79U); // the carriage return takes no column
    EXPECT_NE(static_cast<unsigned char>(shown.back()), 0xC3);
    progress.Clear();
    std::fclose(file);
}

TEST(TerminalProgress, ShowsControlCharactersOfNamesAsQuestionMarks) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TTerminalProgress progress(file, true);
    progress.ShowCurrentFile("/photos/a\x1b]0;owned\x07\nb\x7F.png");
    EXPECT_EQ(Drawn(file), "\r[------------------------------]   0%  a?]0;owned??b?.png\x1b[K");
    progress.Clear();
    std::fclose(file);
}

TEST(TerminalProgress, DrawsNothingWhenDisabled) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        TTerminalProgress progress(file, false);
        progress.ShowProgress(30);
        progress.ShowCurrentFile("a.png");
    }
    EXPECT_EQ(Drawn(file), "");
    std::fclose(file);
}

} // namespace
} // namespace mosaro
