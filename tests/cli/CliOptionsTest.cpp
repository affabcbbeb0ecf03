/*
 * Tests ParseCommandLine and CliHelpText. ParseCommandLine turns a list of argument strings into
 * one result: the action to take, the inputs in order, tool-only fields such as Output, KeepOrder,
 * SettingsFile, Quiet and Jobs, and Given. Given holds an optional value per conversion option,
 * read by passing a pointer to a TConversionOptions member. Options left off the command line stay
 * empty in Given. Anything the parser cannot run is thrown as an EUsageError, whose message the
 * tests match by substring.
 */
#include "cli/CliOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mosaro {
namespace {

using O = TConversionOptions;

TEST(CliOptions, ReadsEveryOption) {
    const auto options = ParseCommandLine({"--output-folder",
                                           "/out",
                                           "-s",
                                           "-q",
                                           "60",
                                           "--paper=letter",
                                           "--landscape",
                                           "--margins",
                                           "1,2,3,4",
                                           "--no-stretch",
                                           "--keep-order",
                                           "--open",
                                           "--settings",
                                           "my.ini",
                                           "--quiet",
                                           "-j",
                                           "3",
                                           "a.jpg",
                                           "pics",
                                           "--",
                                           "-odd.png"});
    EXPECT_EQ(options.Action, TCliAction::Run);
    EXPECT_EQ(options.Inputs, (std::vector<std::string>{"a.jpg", "pics", "-odd.png"}));
    EXPECT_EQ(options.Given.Get(&O::OutputFolder), "/out");
    EXPECT_EQ(options.Given.Get(&O::SeparateImages), true);
    // -s alone leaves SameFolder unset; only --same-folder or --no-same-folder fill it, as the
    // next two checks show.
    EXPECT_EQ(options.Given.Get(&O::SameFolder), std::nullopt);
    EXPECT_EQ(ParseCommandLine({"-s", "--no-same-folder", "a.jpg"}).Given.Get(&O::SameFolder),
              false);
    EXPECT_EQ(ParseCommandLine({"-s", "--same-folder", "a.jpg"}).Given.Get(&O::SameFolder), true);
    EXPECT_EQ(options.Given.Get(&O::Quality), 60);
    // The paper name is stored as Letter, not as typed.
    EXPECT_EQ(options.Given.Get(&O::Paper), "Letter");
    EXPECT_EQ(options.Given.Get(&O::Portrait), false);
    // --margins 1,2,3,4 fills left, right, top and bottom in that order.
    EXPECT_EQ((std::vector{options.Given.Get(&O::LeftOffset), options.Given.Get(&O::RightOffset),
                           options.Given.Get(&O::TopOffset), options.Given.Get(&O::BottomOffset)}),
              (std::vector<std::optional<int>>{1, 2, 3, 4}));
    EXPECT_EQ(options.Given.Get(&O::Stretch), false);
    EXPECT_TRUE(options.KeepOrder);
    EXPECT_EQ(options.Given.Get(&O::OpenResult), true);
    EXPECT_EQ(options.SettingsFile, "my.ini");
    EXPECT_TRUE(options.Quiet);
    EXPECT_EQ(options.Jobs, 3U);
    EXPECT_EQ(ParseCommandLine({"--jobs=1", "a.jpg"}).Jobs, 1U);
}

TEST(CliOptions, LeavesUnsetOptionsToTheSettingsFile) {
    // A short option can carry its value joined to it. Quality 0 counts as a given value, distinct
    // from no value.
    const auto options = ParseCommandLine({"-oout.pdf", "-q0", "x.png"});
    EXPECT_EQ(options.Output, "out.pdf");
    EXPECT_EQ(options.Given.Get(&O::Quality), 0);
    EXPECT_FALSE(options.Given.Get(&O::Paper));
    EXPECT_FALSE(options.Given.Get(&O::Portrait));
    EXPECT_FALSE(options.Given.Get(&O::LeftOffset));
    EXPECT_FALSE(options.Given.Get(&O::Stretch));
    EXPECT_FALSE(options.Given.Get(&O::OpenResult));
    // 0 jobs means -j was not given; an explicit -j 0 is refused in RefusesWhatItCannotRun.
    EXPECT_EQ(options.Jobs, 0U);
    // The later of two opposite flags wins.
    EXPECT_EQ(ParseCommandLine({"--landscape", "--portrait", "a.bmp"}).Given.Get(&O::Portrait),
              true);
}

// Help and version are chosen even when an unknown option or a quality of 500 comes before them,
// so those errors are not raised. After '--', --help is only an input.
TEST(CliOptions, HelpAndVersionWinWhereverTheyStand) {
    EXPECT_EQ(ParseCommandLine({"-h"}).Action, TCliAction::Help);
    EXPECT_EQ(ParseCommandLine({"--bogus", "--help"}).Action, TCliAction::Help);
    EXPECT_EQ(ParseCommandLine({"-q", "500", "--version"}).Action, TCliAction::Version);
    EXPECT_EQ(ParseCommandLine({"--", "--help"}).Inputs, (std::vector<std::string>{"--help"}));
}

TEST(CliOptions, HelpSaysWhereSeparatePdfsGoWhatOpensAndWhatOrderResults) {
    const std::string help = CliHelpText();
    // The pieces include line breaks and indentation, so rewrapping the help text fails this test
    // even if the words stay the same.
    for (const char* piece :
         {"written beside its image unless\n                           --output-folder",
          "--no-same-folder", "only a single result is opened",
          "A project file's entries keep their stored", "--keep-order\ntakes every input"}) {
        EXPECT_NE(help.find(piece), std::string::npos) << piece;
    }
}

// Each case must throw EUsageError with a message containing Message. Parsing without a throw
// records "accepted", and any other exception escapes the try and fails the test.
TEST(CliOptions, RefusesWhatItCannotRun) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // Bundled short flags such as -sx are refused whole. Quality 101, -1, 8O with a letter O and
    // an overflowing number are refused. An output name with an image or project extension is
    // refused whatever its case or folder.
    const std::vector<TCase> cases = {
        {{}, "no input given"},
        {{"--quiet"}, "no input given"},
        {{"--bogus", "a.jpg"}, "unknown option '--bogus'"},
        {{"-x", "a.jpg"}, "unknown option '-x'"},
        {{"-sx", "a.jpg"}, "unknown option '-sx'"},
        {{"a.jpg", "-q"}, "option '-q' needs a value"},
        {{"--stretch=1", "a.jpg"}, "option '--stretch' takes no value"},
        {{"-q", "101", "a.jpg"}, "invalid quality '101'"},
        {{"-j", "0", "a.jpg"}, "invalid number of jobs '0'"},
        {{"--jobs", "many", "a.jpg"}, "invalid number of jobs 'many'"},
        {{"-q", "-1", "a.jpg"}, "invalid quality '-1'"},
        {{"-q", "8O", "a.jpg"}, "invalid quality '8O'"},
        {{"-q", "99999999999", "a.jpg"}, "invalid quality"},
        {{"--paper", "B6", "a.jpg"}, "unknown paper 'B6'"},
        {{"--paper", "5x297mm", "a.jpg"}, "unknown paper '5x297mm'"},
        {{"--paper", "210x297", "a.jpg"}, "unknown paper '210x297'"},
        {{"--image-size", "huge", "a.jpg"}, "unknown image size 'huge': use fit or actual"},
        {{"--margins", "1,2,3,14401", "a.jpg"}, "invalid margins"},
        {{"--margins", "1,2,3", "a.jpg"}, "invalid margins '1,2,3'"},
        {{"--margins", "1,2,3,4,5", "a.jpg"}, "invalid margins"},
        {{"--margins", "1,-2,3,4", "a.jpg"}, "invalid margins"},
        {{"--margins", "1,,3,4", "a.jpg"}, "invalid margins"},
        {{"-o", "", "a.jpg"}, "--output needs a file name"},
        {{"-o", "b.JPG", "a.jpg"}, "--output b.JPG names an image or project file"},
        {{"-o", "pics/b.png", "a.jpg"}, "names an image"},
        {{"--output=b.bmp", "a.jpg"}, "names an image"},
        {{"-o", "album.list", "a.jpg"}, "names an image or project file"},
        {{"-o", "x.pdf", "-s", "a.jpg"}, "cannot be used with --separate"},
        {{"-o", "x.pdf", "--same-folder", "a.jpg"}, "--same-folder applies to --separate"},
        {{"-s", "--same-folder", "--output-folder", "/o", "a.jpg"}, "exclude each other"},
        {{"-o", "x.pdf", "--no-same-folder", "a.jpg"}, "--no-same-folder applies to --separate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        try {
            ParseCommandLine(c.Arguments);
            ADD_FAILURE() << "accepted";
        } catch (const EUsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace mosaro

namespace mosaro {
namespace {

// Without '=', the word after --ocr stays an input. --ocr-languages sets languages but leaves
// searchability unset. --no-ocr after --ocr=deu turns OCR off and keeps the languages.
TEST(CliOptions, OcrTakesItsLanguagesOnlyAfterAnEqualsSign) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::optional<bool> Searchable;
        std::optional<std::string> Languages;
        std::vector<std::string> Inputs;
    };
    const TCase cases[] = {
        {{"--ocr", "a.jpg"}, true, std::nullopt, {"a.jpg"}},
        // Without '=' the next word is an input, not a language.
        {{"--ocr", "eng", "a.jpg"}, true, std::nullopt, {"eng", "a.jpg"}},
        {{"--ocr=eng+deu", "a.jpg"}, true, "eng+deu", {"a.jpg"}},
        {{"--ocr-languages", "deu", "a.jpg"}, std::nullopt, "deu", {"a.jpg"}},
        {{"--ocr=deu", "--no-ocr", "a.jpg"}, false, "deu", {"a.jpg"}},
    };
    for (const TCase& c : cases) {
        const auto options = ParseCommandLine(c.Arguments);
        // The first argument labels each failure, since it differs from case to case.
        EXPECT_EQ(options.Given.Get(&O::MakeSearchable), c.Searchable) << c.Arguments[0];
        EXPECT_EQ(options.Given.Get(&O::TextLanguages), c.Languages) << c.Arguments[0];
        EXPECT_EQ(options.Inputs, c.Inputs) << c.Arguments[0];
    }
    // An empty language list after '=' and any value on --no-ocr are both refused.
    EXPECT_THROW(ParseCommandLine({"--ocr=", "a.jpg"}), EUsageError);
    EXPECT_THROW(ParseCommandLine({"--no-ocr=eng", "a.jpg"}), EUsageError);
    EXPECT_NE(CliHelpText().find("--ocr[=LANGS] | --no-ocr"), std::string::npos);
}

} // namespace
} // namespace mosaro
