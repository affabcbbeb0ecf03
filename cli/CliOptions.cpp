#include "cli/CliOptions.h"

#include "base/AsciiText.h"
#include "core/MosaroUtils.h"

namespace mosaro {

EUsageError::~EUsageError() = default;

namespace {

constexpr const char* PaperNames[] = {"A4", "A5", "A3", "Letter", "Legal"};

// A whole decimal number of digits only (no sign, no blanks) that fits the given maximum.
std::optional<int> ParseWholeNumber(const std::string& text, int maximum) {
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
    if (value > maximum) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int ParseQuality(const std::string& text) {
    const auto value = ParseWholeNumber(text, 100);
    if (!value) {
        throw EUsageError("invalid quality '" + text + "': give a whole number from 0 to 100");
    }
    return *value;
}

unsigned ParseJobs(const std::string& text) {
    const auto value = ParseWholeNumber(text, 1024);
    if (!value || *value < 1) {
        throw EUsageError("invalid number of jobs '" + text +
                          "': give a whole number from 1 to 1024");
    }
    return static_cast<unsigned>(*value);
}

int ParsePaper(const std::string& text) {
    for (int i = 0; i < 5; ++i) {
        if (EqualsIgnoringAsciiCase(text, PaperNames[i])) {
            return i;
        }
    }
    throw EUsageError("unknown paper '" + text + "': use A4, A5, A3, Letter or Legal");
}

std::array<int, 4> ParseMargins(const std::string& text) {
    std::array<int, 4> margins{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i == 3;
        if (last != (comma == std::string::npos)) {
            throw EUsageError("invalid margins '" + text +
                              "': give four whole numbers of points as LEFT,RIGHT,TOP,BOTTOM");
        }
        const std::string piece = text.substr(start, last ? std::string::npos : comma - start);
        const auto value = ParseWholeNumber(piece, 100000);
        if (!value) {
            throw EUsageError("invalid margins '" + text +
                              "': give four whole numbers of points as LEFT,RIGHT,TOP,BOTTOM");
        }
        margins[i] = *value;
        start = comma + 1;
    }
    return margins;
}

TCliSort ParseSort(const std::string& text) {
    if (EqualsIgnoringAsciiCase(text, "name")) {
        return TCliSort::Name;
    }
    if (EqualsIgnoringAsciiCase(text, "date")) {
        return TCliSort::DateTaken;
    }
    throw EUsageError("unknown sort '" + text + "': use name or date");
}

// The options that take a value, by long name, and their short forms.
bool TakesValue(const std::string& name) {
    return name == "--output" || name == "--output-folder" || name == "--quality" ||
           name == "--jobs" || name == "--paper" || name == "--margins" || name == "--settings" ||
           name == "--sort";
}

std::string LongName(const std::string& option) {
    if (option == "-o") {
        return "--output";
    }
    if (option == "-s") {
        return "--separate";
    }
    if (option == "-q") {
        return "--quality";
    }
    if (option == "-h") {
        return "--help";
    }
    if (option == "-j") {
        return "--jobs";
    }
    return option;
}

void ApplyOption(TCliOptions& options, const std::string& name, const std::string& value) {
    if (name == "--output") {
        if (value.empty()) {
            throw EUsageError("--output needs a file name");
        }
        options.Output = value;
    } else if (name == "--output-folder") {
        if (value.empty()) {
            throw EUsageError("--output-folder needs a folder");
        }
        options.OutputFolder = value;
    } else if (name == "--quality") {
        options.Quality = ParseQuality(value);
    } else if (name == "--jobs") {
        options.Jobs = ParseJobs(value);
    } else if (name == "--paper") {
        options.PaperSize = ParsePaper(value);
    } else if (name == "--margins") {
        options.Margins = ParseMargins(value);
    } else if (name == "--settings") {
        if (value.empty()) {
            throw EUsageError("--settings needs a file name");
        }
        options.SettingsFile = value;
    } else if (name == "--separate") {
        options.Separate = true;
    } else if (name == "--same-folder") {
        options.SameFolder = true;
    } else if (name == "--no-same-folder") {
        options.SameFolder = false;
    } else if (name == "--landscape") {
        options.Portrait = false;
    } else if (name == "--portrait") {
        options.Portrait = true;
    } else if (name == "--stretch") {
        options.Stretch = true;
    } else if (name == "--no-stretch") {
        options.Stretch = false;
    } else if (name == "--keep-order") {
        options.KeepOrder = true;
    } else if (name == "--sort") {
        options.Sort = ParseSort(value);
    } else if (name == "--reverse") {
        options.Reverse = true;
    } else if (name == "--auto-rotate") {
        options.AutoRotate = true;
    } else if (name == "--no-auto-rotate") {
        options.AutoRotate = false;
    } else if (name == "--open") {
        options.Open = true;
    } else if (name == "--quiet") {
        options.Quiet = true;
    } else {
        throw EUsageError("unknown option '" + name + "'");
    }
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    TCliOptions options;
    // Help and version win over everything else on the line, wherever they stand.
    for (const auto& argument : arguments) {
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
        const std::string longName = LongName(name);
        if (TakesValue(longName)) {
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    throw EUsageError("option '" + name + "' needs a value");
                }
                value = arguments[++i];
            }
            ApplyOption(options, longName, *value);
        } else {
            if (value) {
                if (name.rfind("--", 0) == 0) {
                    throw EUsageError("option '" + name + "' takes no value");
                }
                throw EUsageError("unknown option '" + argument + "'");
            }
            ApplyOption(options, longName, {});
        }
    }

    if (options.Inputs.empty()) {
        throw EUsageError("no input given: name image files, folders or project files");
    }
    // "-o *.jpg" in a shell makes the first image the output: the PDF would replace it.
    if (options.Output &&
        (IsJpegFile(*options.Output) || IsPngFile(*options.Output) || IsBmpFile(*options.Output) ||
         EqualsIgnoringAsciiCase(FileExtension(*options.Output), ".list"))) {
        throw EUsageError("--output " + *options.Output +
                          " names an image or project file, which the PDF would replace");
    }
    if (options.Output && options.Separate) {
        throw EUsageError("--output names one document; it cannot be used with --separate");
    }
    if (options.SameFolder && options.Output) {
        throw EUsageError(std::string(*options.SameFolder ? "--same-folder" : "--no-same-folder") +
                          " applies to --separate, not to --output");
    }
    if (options.SameFolder == true && options.OutputFolder) {
        throw EUsageError("--same-folder and --output-folder exclude each other");
    }
    if (options.KeepOrder && options.Sort) {
        throw EUsageError("--keep-order and --sort exclude each other");
    }
    return options;
}

std::string CliHelpText() {
    return R"(Usage: mosaro-cli [OPTIONS] INPUT...
Turns JPEG, PNG and BMP images into PDF documents: one PDF with a page per image, or one PDF
per image.

INPUT  an image file (.jpg .jpeg .png .bmp, any letter case), a folder (its top-level
       images) or a project file (.list)

Order: the images are sorted by file name, as adding them to the list sorts them. A project
file's entries keep their stored order when nothing but other projects follows it; an image
or folder given after a project is sorted in together with everything before it, the
project's entries included. --keep-order takes every input in command-line order instead.

Options:
  -o, --output FILE        single-document mode: the PDF to write (default: Document.pdf in
                           the output folder); a bare name goes into --output-folder when
                           that is given, otherwise FILE is taken from the current folder
      --output-folder DIR  folder that receives the PDF files (default: the settings
                           file's output folder, else the documents folder)
  -s, --separate           one PDF per image, written beside its image unless
                           --output-folder or --no-same-folder is given (the settings
                           file's same-folder option is on unless changed there)
      --same-folder        with --separate: each PDF beside its image
      --no-same-folder     with --separate: every PDF into the output folder
  -q, --quality N          0..100 (100 and 0 embed JPEG files unchanged)
      --paper NAME         A4 A5 A3 Letter Legal
      --landscape | --portrait
      --margins L,R,T,B    left, right, top, bottom margins in points
      --stretch | --no-stretch
                           enlarge images smaller than the page (or keep their size)
      --keep-order         keep command-line order instead of the list's sorted adding
      --sort name|date     once every input is added, sort the whole list: by file name
                           counting numbers (img2 before img10), or by the date each photo
                           was taken (its Exif date, else the file's modification time)
      --reverse            reverse the order of the list (after --sort when both are given)
      --auto-rotate | --no-auto-rotate
                           show photos upright as their camera's orientation tag says
                           (the default), or exactly as their pixels are stored
      --open               open the result with the desktop's viewer (never by default);
                           only a single result is opened: with --separate, only when
                           there is one image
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

Exit status: 0 all converted; 1 output written but some inputs skipped (each named on
standard error); 2 usage error; 3 the output could not be written.

Examples:
  mosaro-cli ~/Pictures/holiday -o holiday.pdf
  mosaro-cli --separate --same-folder scans/*.png
  mosaro-cli --paper Letter --landscape --margins 36,36,36,36 photo.jpg -o photo.pdf
)";
}

std::string CliVersionText() {
#ifdef MOSARO_VERSION
    return std::string("mosaro-cli ") + MOSARO_VERSION + "\n";
#else
    return "mosaro-cli\n";
#endif
}

} // namespace mosaro
