/*
 * Parses the tool's argument list into TCliOptions, and builds its help, option-list and version
 * texts. A long name is looked up first in the shared option table, OptionRows, whose rows carry
 * flags, value kinds, ranges, choices and help; otherwise it is one of the tool's own options
 * handled here. ParseCommandLine first scans for help, version and option listing. It then walks
 * the arguments, maps short names with LongName, decides with TakesValue whether to consume a
 * value, applies each through ApplyOption, and finally checks combinations. Every rejection is
 * thrown as EUsageError with a message for the user, and the help and list texts are generated
 * from the same table.
 */
#include "cli/CliOptions.h"

#include "base/AsciiText.h"
#include "core/MosaroUtils.h"
#include "core/PaperSize.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <variant>

namespace mosaro {

namespace {

using O = TConversionOptions;

// A whole decimal number of digits only (no sign, no blanks) within the given range.
std::optional<int> ParseWholeNumber(const std::string& text, int minimum, int maximum) {
    // Ten digits at most fit in a long long (up to 9,999,999,999), so the accumulation below
    // cannot overflow before the range check.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // The range is checked while still in long long; for example, "4294967296" fails the maximum
    // instead of wrapping when narrowed.
    if (value < minimum || value > maximum) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

unsigned ParseJobs(const std::string& text) {
    // "0" and "1025" are rejected, while leading zeros pass, so "08" gives 8.
    const auto value = ParseWholeNumber(text, 1, 1024);
    if (!value) {
        throw EUsageError("invalid number of jobs '" + text +
                          "': give a whole number from 1 to 1024");
    }
    return static_cast<unsigned>(*value);
}

TCliSort ParseSort(const std::string& text) {
    // The words are compared ignoring ASCII case, so "Name" or "DATE" are accepted.
    if (EqualsIgnoringAsciiCase(text, "name")) {
        return TCliSort::Name;
    }
    if (EqualsIgnoringAsciiCase(text, "date")) {
        return TCliSort::DateTaken;
    }
    throw EUsageError("unknown sort '" + text + "': use name or date");
}

// A flag of the option table: the rows it sets (the four margins share one) and the flag.
struct TTableFlag {
    // Several rows when one flag name appears in several rows; Flag is the last matching flag
    // entry.
    std::vector<const TOptionRow*> Rows;
    const TOptionFlag* Flag = nullptr;

    // The value kind is judged from the first row's default: bool means a switch, any other kind
    // takes a value.
    bool TakesValue() const { return !std::holds_alternative<bool>(DefaultValue(*Rows.front())); }
    const TOptionCli& Cli() const { return Rows.front()->Cli; }
};

std::optional<TTableFlag> FindTableFlag(std::string_view name) {
    TTableFlag found;
    for (const TOptionRow& row : OptionRows()) {
        for (const TOptionFlag& flag : row.Cli.Flags) {
            // Empty names are skipped, so an unnamed flag never matches. Every row with the name
            // is gathered in table order.
            if (!flag.Name.empty() && flag.Name == name) {
                found.Rows.push_back(&row);
                found.Flag = &flag;
            }
        }
    }
    if (found.Rows.empty()) {
        return std::nullopt;
    }
    return found;
}

// "A4, A5, A3, Letter or Legal"
std::string ChoiceList(std::span<const TOptionChoice> choices) {
    // Prefers each choice's Token over its Caption and puts "or" before the last item; a single
    // choice gives just its word.
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) {
            text += i + 1 == choices.size() ? " or " : ", ";
        }
        text += choices[i].Token.empty() ? choices[i].Caption : choices[i].Token;
    }
    return text;
}

EUsageError InvalidValue(std::string_view noun, const std::string& text,
                         const std::string& expected) {
    std::string message = "invalid ";
    message.append(noun).append(" '").append(text).append("': ").append(expected);
    return EUsageError(message);
}

// The value of one row from its text, within the row's range.
int ParseNumber(const TOptionRow& row, const std::string& text, const std::string& whole,
                const std::string& expected) {
    const TOptionCli& cli = row.Cli;
    // Rows with choices accept only a name that NamesChoice matches; digits are not parsed as a
    // number for them.
    if (!row.Control.Choices.empty()) {
        for (const TOptionChoice& choice : row.Control.Choices) {
            if (NamesChoice(choice, text)) {
                return choice.Value;
            }
        }
        // The message quotes whole, the full value as typed, so a bad piece of a comma list shows
        // the whole list.
        throw EUsageError("unknown " + std::string(cli.Noun) + " '" + whole + "': use " +
                          ChoiceList(row.Control.Choices));
    }
    const auto value = ParseWholeNumber(text, row.Range.Minimum, row.Range.Maximum);
    if (!value) {
        throw InvalidValue(cli.Noun, whole, expected);
    }
    return *value;
}

// Sets the rows of a table flag from the flag and its value.
void ApplyTableFlag(TCliOptions& options, const TTableFlag& flag, std::string_view name,
                    const std::string& value) {
    const TOptionRow& first = *flag.Rows.front();
    const TOptionValue kind = DefaultValue(first);
    // For a switch, the stored value comes from the flag rather than the row, so each flag of a
    // row can set its own value.
    if (std::holds_alternative<bool>(kind)) {
        options.Given.Set(first, flag.Flag->Sets);
        return;
    }
    if (std::holds_alternative<std::string>(kind)) {
        // An empty text, such as "--x=" or an empty next argument, is rejected for text rows.
        if (value.empty()) {
            throw EUsageError(std::string(name) + " needs a " + std::string(flag.Cli().Noun));
        }
        // Without a Canonical function the text is stored as given. With one, the function's
        // result is stored, or the value is rejected when it gives nothing.
        if (first.Canonical == nullptr) {
            options.Given.Set(first, value);
            return;
        }
        auto canonical = first.Canonical(value);
        if (!canonical) {
            throw EUsageError("unknown " + std::string(flag.Cli().Noun) + " '" + value +
                              "': see --help");
        }
        options.Given.Set(first, std::move(*canonical));
        return;
    }
    if (flag.Rows.size() == 1) {
        // The lower bound in the message is shown as at least 0, since ParseWholeNumber rejects
        // any sign anyway.
        const std::string expected = "give a whole number from " +
                                     std::to_string(std::max(first.Range.Minimum, 0)) + " to " +
                                     std::to_string(first.Range.Maximum);
        options.Given.Set(first, ParseNumber(first, value, value, expected));
        return;
    }
    // One comma-separated value per row, in table order.
    const std::string expected = "give " + std::to_string(flag.Rows.size()) + " whole numbers as " +
                                 std::string(flag.Cli().ValueName);
    std::size_t start = 0;
    for (std::size_t i = 0; i < flag.Rows.size(); ++i) {
        const std::size_t comma = value.find(',', start);
        const bool last = i + 1 == flag.Rows.size();
        // A comma must follow every piece but the last, and none may follow the last. With four
        // rows, "36,36,36" fails at the third piece, and "36,36,36,36,36" fails at the fourth.
        if (last != (comma == std::string::npos)) {
            throw InvalidValue(flag.Cli().Noun, value, expected);
        }
        // A piece runs from start to the comma, or to the end for the last piece.
        const std::string piece = value.substr(start, last ? std::string::npos : comma - start);
        options.Given.Set(*flag.Rows[i], ParseNumber(*flag.Rows[i], piece, value, expected));
        // After the last piece comma is npos, and npos + 1 wraps to 0, but the loop ends there.
        start = comma + 1;
    }
}

// The tool's own options that take a value; the table's take one unless they are switches.
bool TakesValue(const std::string& name) {
    // The tool's own options that take a value; its switches fall through to the table lookup,
    // find nothing, and return false.
    if (name == "--output" || name == "--jobs" || name == "--settings" || name == "--sort") {
        return true;
    }
    const auto flag = FindTableFlag(name);
    return flag && flag->TakesValue();
}

std::string LongName(const std::string& option) {
    // -o, -h and -j are fixed; other letters come from the table's Short fields. An unknown option
    // is returned unchanged, so later errors name it as typed.
    if (option == "-o") {
        return "--output";
    }
    if (option == "-h") {
        return "--help";
    }
    if (option == "-j") {
        return "--jobs";
    }
    for (const TOptionRow& row : OptionRows()) {
        for (const TOptionFlag& flag : row.Cli.Flags) {
            // The first row in table order with that letter wins.
            if (flag.Short != 0 && option == std::string{'-', flag.Short}) {
                return std::string(flag.Name);
            }
        }
    }
    return option;
}

void ApplyOption(TCliOptions& options, const std::string& name, const std::string& value) {
    // Table flags are checked before the tool's own names, so a table flag with the same name
    // would take precedence.
    if (const auto flag = FindTableFlag(name)) {
        ApplyTableFlag(options, *flag, name, value);
    } else if (name == "--output") {
        if (value.empty()) {
            throw EUsageError("--output needs a file name");
        }
        options.Output = value;
    } else if (name == "--jobs") {
        options.Jobs = ParseJobs(value);
    } else if (name == "--settings") {
        if (value.empty()) {
            throw EUsageError("--settings needs a file name");
        }
        options.SettingsFile = value;
    } else if (name == "--keep-order") {
        options.KeepOrder = true;
    } else if (name == "--sort") {
        options.Sort = ParseSort(value);
    } else if (name == "--reverse") {
        options.Reverse = true;
    } else if (name == "--quiet") {
        options.Quiet = true;
    } else {
        // Reached for any name that is neither in the table nor one of the tool's own options.
        throw EUsageError("unknown option '" + name + "'");
    }
}

// Help lines: the flags from column 3, the text from column 28 (below them when they reach it).
constexpr std::size_t HelpColumn = 27;

// HelpColumn is the 0-based index of column 28.
std::string HelpEntry(const std::string& flags, std::string_view help) {
    std::string text = "  " + flags;
    const std::string indent(HelpColumn, ' ');
    if (help.empty()) {
        return text + "\n";
    }
    // The flags plus at least two spaces must fit before the column. For example, "  -o, --output
    // FILE" is 19 characters and gets 8 spaces; a 26-character one gives 26 + 2 > 27, so the help
    // starts on the next line after 27 spaces.
    text +=
        text.size() + 2 <= HelpColumn ? std::string(HelpColumn - text.size(), ' ') : "\n" + indent;
    // Each newline in the help is followed by the indent, so continuation lines align under the
    // column.
    for (const char c : help) {
        text += c;
        if (c == '\n') {
            text += indent;
        }
    }
    return text + "\n";
}

// The help of every option of the table, in table order.
std::string TableHelp() {
    std::string text;
    std::vector<std::string_view> shown;
    for (const TOptionRow& row : OptionRows()) {
        const TOptionCli& cli = row.Cli;
        const std::string_view first = cli.Flags[0].Name;
        // Rows sharing a first flag name, such as the margins, are shown once; a row whose first
        // flag has no name is never shown.
        if (first.empty() || std::find(shown.begin(), shown.end(), first) != shown.end()) {
            continue;
        }
        shown.push_back(first);
        // A short letter shows as "-x,", otherwise three spaces keep the long names aligned with
        // those after "-x,".
        std::string flags = cli.Flags[0].Short != 0 ? std::string{'-', cli.Flags[0].Short, ','}
                                                    : std::string("   ");
        for (const TOptionFlag& flag : cli.Flags) {
            if (!flag.Name.empty()) {
                // Alternative names of a row are joined with " | ".
                flags += (&flag == &cli.Flags[0] ? " " : " | ") + std::string(flag.Name);
            }
            // A flag with a Value row takes an optional attached value, shown as [=NAME].
            if (flag.Value != nullptr) {
                flags += "[=" + std::string(flag.ValueName) + "]";
            }
        }
        if (!cli.ValueName.empty()) {
            flags += " " + std::string(cli.ValueName);
        }
        std::string help;
        for (const TOptionChoice& choice : row.Control.Choices) {
            // Choice words are listed only for number-valued rows, on the first help line; the
            // row's Help text follows on the next line.
            if (std::holds_alternative<int>(DefaultValue(row))) {
                help += (help.empty() ? "" : " ") +
                        std::string(choice.Token.empty() ? choice.Caption : choice.Token);
            }
        }
        if (!cli.Help.empty()) {
            help += (help.empty() ? "" : "\n") + std::string(cli.Help);
        }
        text += HelpEntry(flags, help);
    }
    return text;
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    TCliOptions options;
    // Help and version win over everything else on the line, wherever they stand.
    for (const auto& argument : arguments) {
        // The scan stops at "--", so a "--help" after it stays a file name.
        if (argument == "--") {
            break;
        }
        if (argument == "-h" || argument == "--help") {
            options.Action = TCliAction::Help;
            return options;
        }
        if (argument == "--version") {
            options.Action = TCliAction::Version;
            return options;
        }
        if (argument == "--list-options") {
            options.Action = TCliAction::ListOptions;
            return options;
        }
    }

    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // "-" alone is taken as a name, not an option.
            options.Inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Only long options split at '='; "--margins=1,2,3,4" gives the name "--margins" and the
        // value "1,2,3,4". "--x=" gives a value that is present but empty.
        if (argument.rfind("--", 0) == 0) {
            const auto equals = argument.find('=');
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            // -q80 and -oout.pdf: a short option with its value attached.
            name = argument.substr(0, 2);
            value = argument.substr(2);
        }
        // Short names map to long ones here; for example, "-q80" becomes "-q", looked up in the
        // table, with the value "80".
        const std::string longName = LongName(name);
        // A value-taking option uses its attached value or consumes the next argument even when
        // that starts with '-', so "-o -" writes to standard output.
        if (TakesValue(longName)) {
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    throw EUsageError("option '" + name + "' needs a value");
                }
                value = arguments[++i];
            }
            ApplyOption(options, longName, *value);
        } else if (const auto flag = FindTableFlag(longName);
                   value && flag && flag->Flag->Value != nullptr) {
            // A switch with its optional value: "--ocr=eng+deu".
            if (value->empty()) {
                throw EUsageError("option '" + name + "' needs a value after '='");
            }
            // The switch itself is set first, then the text is stored in the row named by the
            // flag's Value.
            ApplyOption(options, longName, {});
            options.Given.Set(OptionRow(flag->Flag->Value), *value);
        } else {
            if (value) {
                // An attached value on an option that takes none: long forms get "takes no value",
                // while a short form such as "-ab" is reported whole as unknown, since letters are
                // not bundled.
                if (name.rfind("--", 0) == 0) {
                    throw EUsageError("option '" + name + "' takes no value");
                }
                throw EUsageError("unknown option '" + argument + "'");
            }
            ApplyOption(options, longName, {});
        }
    }

    // Checked after the walk, so a line of options only, or "--" alone, fails here.
    if (options.Inputs.empty()) {
        throw EUsageError("no input given: name image files, folders or project files");
    }
    // "-o *.jpg" in a shell makes the first image the output: the PDF would replace it.
    if (options.Output && (IsImageFile(*options.Output) ||
                           EqualsIgnoringAsciiCase(FileExtension(*options.Output), ".list"))) {
        throw EUsageError("--output " + *options.Output +
                          " names an image or project file, which the PDF would replace");
    }
    // Empty when neither form was parsed; true for --same-folder and false for --no-same-folder,
    // as the message below picks.
    const auto sameFolder = options.Given.Get(&O::SameFolder);
    if (options.Output && options.Given.Get(&O::SeparateImages) == true) {
        throw EUsageError("--output names one document; it cannot be used with --separate");
    }
    if (sameFolder && options.Output) {
        throw EUsageError(std::string(*sameFolder ? "--same-folder" : "--no-same-folder") +
                          " applies to --separate, not to --output");
    }
    // Only the positive form conflicts with --output-folder.
    if (sameFolder == true && options.Given.Get(&O::OutputFolder)) {
        throw EUsageError("--same-folder and --output-folder exclude each other");
    }
    // Sort is set by any --sort, so either word conflicts with --keep-order.
    if (options.KeepOrder && options.Sort) {
        throw EUsageError("--keep-order and --sort exclude each other");
    }
    return options;
}

std::string CliHelpText() {
    // TableHelp is spliced in after -o and before the tool's other options, so the table's flags
    // appear in the middle of the list.
    return R"(Usage: mosaro-cli [OPTIONS] INPUT...
Turns JPEG, PNG, BMP, TIFF, WebP, HEIC/HEIF and GIF images into PDF documents: one PDF with a
page per image, or one PDF per image. Every page of a TIFF file becomes a page (with
--separate, the file gives one PDF of all its pages); of an animated WebP or GIF, the first
frame.

INPUT  an image file (.jpg .jpeg .png .bmp .tif .tiff .webp .heic .heif .gif, any letter
       case), a folder (its top-level images) or a project file (.list)

Order: the images are sorted by file name counting numbers as people do (page2 before
page10), as adding them to the list sorts them. A project file's entries keep their stored
order when nothing but other projects follows it; an image or folder given after a project is
sorted in together with everything before it, the project's entries included. --keep-order
takes every input in command-line order instead.

Options:
  -o, --output FILE        single-document mode: the PDF to write (default: Document.pdf in
                           the output folder); a bare name goes into --output-folder when
                           that is given, otherwise FILE is taken from the current folder;
                           - writes the PDF to standard output (not to a terminal)
)" + TableHelp() +
           R"(      --keep-order         keep command-line order instead of the list's sorted adding
      --sort name|date     once every input is added, sort the whole list: by file name
                           counting numbers (img2 before img10), or by the date each photo
                           was taken (its Exif date, else the file's modification time)
      --reverse            reverse the order of the list (after --sort when both are given)
      --settings FILE      take options not given as flags from this settings file (a
                           missing file gives the defaults); without it, from the user's
                           settings file, which the tool never changes
  -j, --jobs N             images read and compressed at once (default: one per core)
      --quiet              no progress display
  -h, --help               show this help and exit
      --version            show the version and exit

Environment:
  SOURCE_DATE_EPOCH        a whole number of seconds since 1970-01-01 00:00:00 UTC: the
                           documents' creation and modification dates are that moment in
                           UTC instead of now, so that the same inputs give identical files

Exit status: 0 all converted; 1 output written but some inputs skipped, or some pages
left without searchable text (each named on standard error); 2 usage error, a text
language that is not installed included; 3 the output could not be written; 4 nothing to
convert (no image among the inputs, or none of them could be read).

Examples:
  mosaro-cli ~/Pictures/holiday -o holiday.pdf
  mosaro-cli --separate --same-folder scans/*.png
  mosaro-cli --paper Letter --landscape --margins 36,36,36,36 photo.jpg -o photo.pdf
  mosaro-cli scans/ -o - | lp
)";
}

std::string CliOptionListText() {
    std::string text;
    // One line per spelling: the flag, a tab and its kind, then a tab and the accepted words when
    // there are any.
    auto line = [&text](std::string_view flag, std::string_view kind, const std::string& words) {
        text.append(flag).append("\t").append(kind);
        if (!words.empty()) {
            text.append("\t").append(words);
        }
        text += '\n';
    };
    line("--output", "file", {});
    line("-o", "file", {});
    std::vector<std::string_view> listed;
    for (const TOptionRow& row : OptionRows()) {
        for (const TOptionFlag& flag : row.Cli.Flags) {
            // A name is listed once even when several rows share it, with the kind taken from the
            // first of them.
            if (flag.Name.empty() ||
                std::find(listed.begin(), listed.end(), flag.Name) != listed.end()) {
                continue;
            }
            listed.push_back(flag.Name);
            const TOptionValue kind = DefaultValue(row);
            std::string_view kindName = "text";
            std::string words;
            // The kind is chosen in this order: switch, choices (words lower-cased), number,
            // paper, DIR, FILE, else text. A number row with choices is therefore reported as a
            // word.
            if (std::holds_alternative<bool>(kind)) {
                kindName = "switch";
            } else if (!row.Control.Choices.empty()) {
                kindName = "word";
                for (const TOptionChoice& choice : row.Control.Choices) {
                    std::string word(choice.Token.empty() ? choice.Caption : choice.Token);
                    for (char& c : word) {
                        c = LowerAscii(c);
                    }
                    words += (words.empty() ? "" : " ") + word;
                }
            } else if (std::holds_alternative<int>(kind)) {
                kindName = "number";
            } else if (row.Canonical == &CanonicalPaperText) {
                kindName = "word";
                for (const TNamedPaper& paper : NamedPapers()) {
                    words += (words.empty() ? "" : " ") + std::string(paper.Name);
                }
                words += " image";
            } else if (row.Cli.ValueName == "DIR") {
                kindName = "folder";
            } else if (row.Cli.ValueName == "FILE") {
                kindName = "file";
            }
            line(flag.Name, kindName, words);
            if (flag.Short != 0) {
                line(std::string{'-', flag.Short}, kindName, words);
            }
        }
    }
    line("--keep-order", "switch", {});
    line("--sort", "word", "name date");
    line("--reverse", "switch", {});
    line("--settings", "file", {});
    line("--jobs", "number", {});
    line("-j", "number", {});
    line("--quiet", "switch", {});
    line("--help", "switch", {});
    line("-h", "switch", {});
    line("--version", "switch", {});
    return text;
}

// MOSARO_VERSION is a build-time define; without it only the tool's name is printed.
std::string CliVersionText() {
#ifdef MOSARO_VERSION
    return std::string("mosaro-cli ") + MOSARO_VERSION + "\n";
#else
    return "mosaro-cli\n";
#endif
}

} // namespace mosaro
