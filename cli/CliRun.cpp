#include "cli/CliRun.h"

#include "base/AsciiText.h"
#include "base/NumberText.h"
#include "cli/ScratchOutput.h"
#include "cli/TerminalProgress.h"
#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"
#include "core/ImageList.h"
#include "core/ImageOrder.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "core/OptionCheck.h"
#include "ocr/TextRecogniser.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace mosaro {

namespace {

// ".jpg, .jpeg, ... or .gif": the extensions of the pictures read.
std::string ExtensionList() {
    const auto& extensions = ImageFileExtensions();
    std::string text;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == extensions.size() ? " or " : ", ") + extensions[i];
    }
    return text;
}

constexpr const char* ToolName = "mosaro-cli";

// Messages name files, and file names may hold control characters: those are shown as '?'
// so that a name can never send escape sequences to the terminal.
void PrintMessage(std::FILE* to, std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
            c = '?';
        }
    }
    std::fprintf(to, "%s: %s\n", ToolName, text.c_str());
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

bool IsProjectFile(const std::string& path) {
    return EqualsIgnoringAsciiCase(FileExtension(path), ".list");
}

// Entries of one project that are named when skipped; the rest are counted.
constexpr std::size_t ListedSkipsShown = 10;

// The images the inputs name, in the order the job will take them, and what was skipped.
struct TInputImages {
    std::vector<std::string> Paths;
    std::size_t Skipped = 0;
};

// The list sorts itself by file name in natural order whenever files are added.
void SortByFileName(std::vector<std::string>::iterator first,
                    std::vector<std::string>::iterator last) {
    std::stable_sort(first, last, [](const std::string& a, const std::string& b) {
        return FileNameBefore(FileNamePart(a), FileNamePart(b));
    });
}

TInputImages CollectImages(const TCliOptions& options, std::FILE* messages) {
    TInputImages result;
    // Images and folders sort everything taken before them, as adding files to one list
    // does; a project's entries keep their stored order until something is added after them.
    // A stable sort of a sorted part followed by more is the stable sort of the whole, so
    // one sort at the end gives what sorting after each input would give.
    std::size_t sortedPart = 0;
    auto skip = [&](const std::string& text) {
        PrintMessage(messages, "skipped " + text);
        ++result.Skipped;
    };
    for (const std::string& input : options.Inputs) {
        // Each input is taken through a list of its own, as the window adds it; the pieces are
        // then joined in command-line order, or sorted as one list would be.
        TImageList group;
        if (IsDirectory(input)) {
            if (DIR* folder = opendir(input.c_str())) {
                closedir(folder);
            } else {
                skip(input + ": the folder cannot be read: " + SystemReason(errno));
                continue;
            }
            if (group.AddImageFolder(input) == 0) {
                skip(input + ": the folder holds no " + ExtensionList() + " images");
                continue;
            }
        } else if (IsRegularFile(input) && IsProjectFile(input)) {
            std::size_t tooLong = 0;
            try {
                tooLong = group.OpenProject(input);
            } catch (const EMosaroError& error) {
                skip(input + ": " + error.what());
                continue;
            }
            if (tooLong > 0) {
                skip(GroupedNumber(tooLong) + (tooLong == 1 ? " entry" : " entries") + " of " +
                     input + ": longer than a path can be");
            }
            // A list of many missing files names the first few; the rest are counted.
            std::size_t unnamed = 0;
            const auto skipEntry = [&](const auto& describe) {
                if (unnamed++ < ListedSkipsShown) {
                    skip(describe());
                } else {
                    ++result.Skipped;
                }
            };
            const auto listed = group.EntryPaths();
            for (std::size_t i = 0; i < listed.size(); ++i) {
                if (listed[i].empty()) {
                    // A project line for an entry beyond the stored ones leaves it unnamed.
                    skipEntry([&] {
                        return "entry " + std::to_string(i + 1) + " of " + input +
                               ": it names no file";
                    });
                } else if (const std::string reason = NotRegularFileReason(listed[i]);
                           !reason.empty()) {
                    skipEntry([&] {
                        std::string text = listed[i];
                        text.append(" (listed in ").append(input).append("): ").append(reason);
                        return text;
                    });
                }
            }
            if (unnamed > ListedSkipsShown) {
                PrintMessage(messages, "skipped " + GroupedNumber(unnamed - ListedSkipsShown) +
                                           " more entries of " + input);
            }
            // A project keeps its stored order, as opening it does.
            result.Paths.insert(result.Paths.end(), listed.begin(), listed.end());
            continue;
        } else if (IsRegularFile(input)) {
            if (!group.AddImageFile(input)) {
                skip(input + ": not a " + ExtensionList() + " image, nor a .list project");
                continue;
            }
        } else {
            skip(input + ": " + NotRegularFileReason(input));
            continue;
        }
        const auto paths = group.EntryPaths();
        result.Paths.insert(result.Paths.end(), paths.begin(), paths.end());
        sortedPart = result.Paths.size();
    }
    if (!options.KeepOrder) {
        SortByFileName(result.Paths.begin(),
                       result.Paths.begin() + static_cast<std::ptrdiff_t>(sortedPart));
    }
    // Sorting on request, as the window's commands do, takes the whole list once.
    if (options.Sort == TCliSort::Name) {
        result.Paths = Rearranged(result.Paths, NameOrder(result.Paths));
    } else if (options.Sort == TCliSort::DateTaken) {
        result.Paths = Rearranged(result.Paths, DateTakenOrder(result.Paths));
    }
    if (options.Reverse) {
        std::reverse(result.Paths.begin(), result.Paths.end());
    }
    return result;
}

// The settings file's path and text: the user's file, or the one given by --settings. A
// missing file gives the defaults. The file is only read: the tool never writes settings.
std::pair<std::string, std::string> ReadSettingsSource(const TCliOptions& options) {
    const std::string source = options.SettingsFile ? *options.SettingsFile : GetSettingsFileName();
    if (source.empty()) {
        return {};
    }
    if (IsDirectory(source)) {
        throw EUsageError("settings file " + source + " is a folder");
    }
    std::string contents;
    std::string reason;
    switch (ReadIniText(source, contents, &reason)) {
    case TReadFileResult::Ok:
        return {source, contents};
    case TReadFileResult::Missing:
        return {source, std::string()};
    case TReadFileResult::TooLarge:
        // Not a mistake of the command line: the file is no settings file Mosaro can use.
        throw EMosaroError("the settings file " + source + " is larger than " +
                           std::to_string(TIniFile::MaxFileSize >> 20) +
                           " MiB, more than any settings file holds: it is not read");
    case TReadFileResult::Failed:
        break;
    }
    // A pipe or device is refused before anything is read from it.
    throw EUsageError("cannot read the settings file " + source + ": " + reason);
}

// What the command line says, merged over the options of the settings file. Returns the text
// that stands in the window's file-name field.
std::string ApplyOptions(const TCliOptions& options, TConversionOptions& job) {
    // The tool opens nothing unless asked, whatever the settings file says.
    job.OpenResult = false;
    options.Given.ApplyTo(job);
    job.Workers = options.Jobs;
    if (const auto folder = options.Given.Get(&TConversionOptions::OutputFolder)) {
        job.OutputFolder = Absolute(*folder);
        // Every PDF goes into a folder given, not beside its image.
        job.SameFolder = false;
    }
    std::string fileName;
    if (options.Output) {
        job.SeparateImages = false;
        const std::string& output = *options.Output;
        if (output.back() == '/' || IsDirectory(output)) {
            throw EUsageError("--output " + output + " names a folder; give a file name");
        }
        if (output.find('/') == std::string::npos &&
            options.Given.Get(&TConversionOptions::OutputFolder)) {
            fileName = output;
        } else {
            const std::string absolute = Absolute(output);
            job.OutputFolder = FolderPart(absolute);
            fileName = FileNamePart(absolute);
        }
    }
    return fileName;
}

// Checks that need the merged options: options that only apply to the other mode, and text
// languages that are not installed (a choice that cannot work, like a misspelt option). The
// core's one check of options follows (margins that leave no room, the default folder).
void CheckMergedOptions(const TCliOptions& options, TConversionOptions& job) {
    const auto sameFolder = options.Given.Get(&TConversionOptions::SameFolder);
    if (sameFolder && !job.SeparateImages) {
        throw EUsageError(std::string(*sameFolder ? "--same-folder" : "--no-same-folder") +
                          " applies only with --separate");
    }
    if (job.MakeSearchable) {
        try {
            CheckLanguages(job.TextLanguages);
        } catch (const ERecognitionError& error) {
            throw EUsageError(error.what());
        }
    }
    NormaliseOptions(job);
}

// Copies the finished PDF to the stream. The reason it failed (a closed pipe, a full disk, a
// read error of the finished file), or empty when all of it arrived.
std::string CopyToStream(const std::string& path, std::FILE* to) {
    std::FILE* from = std::fopen(path.c_str(), "rb");
    if (from == nullptr) {
        return SystemReason(errno);
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(from, &std::fclose);
    std::vector<char> buffer(1 << 16);
    while (true) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), from);
        if (read < buffer.size() && std::ferror(from) != 0) {
            return "cannot read " + path + ": " + SystemReason(errno);
        }
        if (read > 0 && std::fwrite(buffer.data(), 1, read, to) != read) {
            return SystemReason(errno);
        }
        if (read < buffer.size()) {
            break;
        }
    }
    return std::fflush(to) == 0 ? std::string() : SystemReason(errno);
}

// Whether the job found nothing to convert: no PDF written, and every listed path unreadable
// or no file at all. A job that read an image but could not write it failed to write.
bool NothingReadable(const std::vector<std::string>& paths, const TConversionResult& result) {
    if (!result.WrittenFiles.empty() || result.Stopped) {
        return false;
    }
    const auto missing = static_cast<std::size_t>(std::count_if(
        paths.begin(), paths.end(), [](const std::string& path) { return !IsRegularFile(path); }));
    return result.UnreadableImages.size() + missing >= paths.size();
}

void ReportUnreadable(std::FILE* messages, const TConversionResult& result) {
    for (const TUnreadableImage& image : result.UnreadableImages) {
        PrintMessage(messages, "skipped " + image.Path + ": " + image.Reason);
    }
    for (const TUnreadableImage& page : result.PagesWithoutText) {
        PrintMessage(messages, "no searchable text for " + page.Path + ": " + page.Reason);
    }
    for (const TUnreadableImage& page : result.FittedPages) {
        PrintMessage(messages, "page size fitted for " + page.Path + ": " + page.Reason);
    }
}

// After a job that failed: the PDFs it wrote nonetheless, and the images it never tried.
void ReportWhatWasDone(std::FILE* messages, const TConversionResult& done) {
    for (const std::string& file : done.WrittenFiles) {
        PrintMessage(messages, "wrote " + file);
    }
    for (const std::string& image : done.UntriedImages) {
        PrintMessage(messages, "not tried: " + image);
    }
}

} // namespace

int RunCli(const TCliOptions& givenOptions, std::FILE* messages, bool showProgress,
           std::FILE* pdfOut) {
    TConversionOptions jobOptions;
    std::string fileNameText;
    // "-o -": the job writes into a scratch folder, and the finished PDF is copied out.
    const bool toStandardOutput = givenOptions.Output == StandardOutputName;
    std::unique_ptr<TScratchOutput> scratch;
    TCliOptions options = givenOptions;
    try {
        if (toStandardOutput) {
            scratch = std::make_unique<TScratchOutput>();
            options.Output = scratch->File();
        }
        auto [source, contents] = ReadSettingsSource(options);
        jobOptions = ReadConversionOptions(TMosaroSettings(source, std::move(contents)));
        fileNameText = ApplyOptions(options, jobOptions);
        CheckMergedOptions(options, jobOptions);
    } catch (const EUsageError& error) {
        PrintMessage(messages, error.what());
        std::fprintf(messages, "Try '%s --help' for more information.\n", ToolName);
        return ExitUsage;
    } catch (const EMosaroError& error) {
        PrintMessage(messages, error.what());
        return ExitNotWritten;
    }

    const TInputImages images = CollectImages(options, messages);
    if (images.Paths.empty()) {
        PrintMessage(messages, "nothing to convert: no image among the inputs");
        return ExitNothingToDo;
    }
    if (!jobOptions.SeparateImages || !jobOptions.SameFolder) {
        if (!IsDirectory(jobOptions.OutputFolder)) {
            PrintMessage(messages,
                         "cannot write into " + jobOptions.OutputFolder + ": no such folder");
            return ExitNotWritten;
        }
    }

    TTerminalProgress progress(messages, showProgress);
    TConversionResult result;
    try {
        result = RunConversionJob(images.Paths, fileNameText, jobOptions, progress);
    } catch (const EConversionError& error) {
        progress.Clear();
        ReportUnreadable(messages, error.Result());
        ReportWhatWasDone(messages, error.Result());
        PrintMessage(messages, error.what());
        return NothingReadable(images.Paths, error.Result()) ? ExitNothingToDo : ExitNotWritten;
    } catch (const EMosaroError& error) {
        progress.Clear();
        PrintMessage(messages, error.what());
        return ExitNotWritten;
    }
    progress.Clear();
    ReportUnreadable(messages, result);
    for (const TOutputCollision& collision : result.Collisions) {
        std::string text = collision.OutputPath + " was written for each of";
        for (const std::string& image : collision.ImagePaths) {
            text += " " + image;
        }
        PrintMessage(messages, text + "; it holds the last of them");
    }
    if (result.WrittenFiles.empty()) {
        if (NothingReadable(images.Paths, result)) {
            PrintMessage(messages, "nothing to convert: none of the images could be read");
            return ExitNothingToDo;
        }
        PrintMessage(messages, "no PDF was written");
        return ExitNotWritten;
    }
    if (toStandardOutput) {
        if (const std::string failure = CopyToStream(result.WrittenFiles.front(), pdfOut);
            !failure.empty()) {
            PrintMessage(messages, "the PDF could not be written to standard output: " + failure);
            return ExitNotWritten;
        }
        if (showProgress) {
            PrintMessage(messages, "wrote the PDF to standard output");
        }
    } else if (showProgress) {
        if (result.WrittenFiles.size() == 1) {
            PrintMessage(messages, "wrote " + result.WrittenFiles.front());
        } else {
            PrintMessage(messages,
                         "wrote " + std::to_string(result.WrittenFiles.size()) + " PDF files");
        }
    }
    if (!result.PathToOpen.empty() && !OpenWithDesktop(result.PathToOpen)) {
        PrintMessage(messages, "could not open " + result.PathToOpen + ": xdg-open did not start");
    }
    const bool skipped = images.Skipped > 0 || !result.UnreadableImages.empty() ||
                         !result.Collisions.empty() || !result.PagesWithoutText.empty();
    return skipped ? ExitSomeSkipped : ExitConverted;
}

int CliMain(const std::vector<std::string>& arguments) {
    TCliOptions options;
    try {
        options = ParseCommandLine(arguments);
    } catch (const EUsageError& error) {
        PrintMessage(stderr, error.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", ToolName);
        return ExitUsage;
    }
    switch (options.Action) {
    case TCliAction::Help:
        std::fputs(CliHelpText().c_str(), stdout);
        return ExitConverted;
    case TCliAction::Version:
        std::fputs(CliVersionText().c_str(), stdout);
        return ExitConverted;
    case TCliAction::ListOptions:
        std::fputs(CliOptionListText().c_str(), stdout);
        return ExitConverted;
    case TCliAction::Run:
        break;
    }
    // A PDF is no text for a terminal: it would fill the screen with binary and could send the
    // terminal escape sequences.
    if (options.Output == StandardOutputName && isatty(fileno(stdout)) != 0) {
        PrintMessage(stderr, "-o - writes the PDF to standard output, which is a terminal; "
                             "redirect it to a file or a pipe, or name a file");
        std::fprintf(stderr, "Try '%s --help' for more information.\n", ToolName);
        return ExitUsage;
    }
    const bool terminal = isatty(fileno(stderr)) != 0;
    try {
        return RunCli(options, stderr, terminal && !options.Quiet);
    } catch (const std::bad_alloc&) {
        // The readers bound what a file can make them allocate; should memory still run out,
        // the tool says so instead of aborting.
        PrintMessage(stderr, "out of memory");
        return ExitNotWritten;
    }
}

} // namespace mosaro
