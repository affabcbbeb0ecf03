#include "cli/CliRun.h"

#include "cli/TerminalProgress.h"
#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"
#include "core/ImageList.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace mosaro {

namespace {

constexpr const char* ToolName = "mosaro-cli";

struct TPaper {
    int Width;
    int Height;
};
constexpr TPaper Papers[] = {{595, 842}, {419, 595}, {842, 1190}, {612, 792}, {612, 1008}};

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
    const std::string extension = FileExtension(path);
    if (extension.size() != 5) {
        return false;
    }
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == ".list";
}

// The images the inputs name, in the order the job will take them, and what was skipped.
struct TInputImages {
    std::vector<std::string> Paths;
    std::size_t Skipped = 0;
};

// The list sorts itself by file name with the user's collation whenever files are added.
void SortByFileName(std::vector<std::string>::iterator first,
                    std::vector<std::string>::iterator last) {
    std::stable_sort(first, last, [](const std::string& a, const std::string& b) {
        return std::strcoll(FileNamePart(a).c_str(), FileNamePart(b).c_str()) < 0;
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
            if (group.AddImageFolder(input) == 0) {
                skip(input + ": the folder holds no .jpg, .jpeg, .png or .bmp images");
                continue;
            }
        } else if (IsRegularFile(input) && IsProjectFile(input)) {
            try {
                group.OpenProject(input);
            } catch (const EMosaroError& error) {
                skip(input + ": " + error.what());
                continue;
            }
            for (const std::string& path : group.EntryPaths()) {
                if (!IsRegularFile(path)) {
                    std::string text = path;
                    text += " (listed in ";
                    text += input;
                    text += "): no such file";
                    skip(text);
                }
            }
            // A project keeps its stored order, as opening it does.
            const auto paths = group.EntryPaths();
            result.Paths.insert(result.Paths.end(), paths.begin(), paths.end());
            continue;
        } else if (IsRegularFile(input)) {
            if (!group.AddImageFile(input)) {
                skip(input + ": not a .jpg, .jpeg, .png or .bmp image, nor a .list project");
                continue;
            }
        } else if (access(input.c_str(), F_OK) == 0) {
            skip(input + ": not a regular file or folder");
            continue;
        } else {
            skip(input + ": no such file or folder");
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
    switch (ReadWholeFile(source, contents)) {
    case TReadFileResult::Ok:
        return {source, contents};
    case TReadFileResult::Missing:
        return {source, std::string()};
    case TReadFileResult::Failed:
        break;
    }
    const int error = errno;
    // A pipe or device is refused before anything is read from it.
    const std::string reason = access(source.c_str(), F_OK) == 0 && !IsRegularFile(source)
                                   ? "not a regular file"
                                   : std::strerror(error);
    throw EUsageError("cannot read the settings file " + source + ": " + reason);
}

// What the command line says, merged over the options of the settings file. Returns the text
// that stands in the window's file-name field.
std::string ApplyOptions(const TCliOptions& options, TConversionOptions& job) {
    if (options.Quality) {
        job.Quality = *options.Quality;
    }
    job.Workers = options.Jobs;
    if (options.PaperSize) {
        job.PaperSize = *options.PaperSize;
    }
    if (options.Portrait) {
        job.Portrait = *options.Portrait;
    }
    if (options.Margins) {
        job.LeftOffset = (*options.Margins)[0];
        job.RightOffset = (*options.Margins)[1];
        job.TopOffset = (*options.Margins)[2];
        job.BottomOffset = (*options.Margins)[3];
    }
    if (options.Stretch) {
        job.Stretch = *options.Stretch;
    }
    // The tool opens nothing unless asked, whatever the settings file says.
    job.OpenResult = options.Open;
    if (options.Separate) {
        job.SeparateImages = true;
    }
    if (options.OutputFolder) {
        job.OutputFolder = Absolute(*options.OutputFolder);
        job.SameFolder = false;
    }
    if (options.SameFolder) {
        job.SameFolder = true;
    }
    std::string fileName;
    if (options.Output) {
        job.SeparateImages = false;
        const std::string& output = *options.Output;
        if (output.back() == '/' || IsDirectory(output)) {
            throw EUsageError("--output " + output + " names a folder; give a file name");
        }
        if (output.find('/') == std::string::npos && options.OutputFolder) {
            fileName = output;
        } else {
            const std::string absolute = Absolute(output);
            job.OutputFolder = FolderPart(absolute);
            fileName = FileNamePart(absolute);
        }
    }
    return fileName;
}

// Checks that need the merged options: options that only apply to the other mode, and
// margins that leave no room for an image.
void CheckMergedOptions(const TCliOptions& options, const TConversionOptions& job) {
    if (options.SameFolder && !job.SeparateImages) {
        throw EUsageError("--same-folder applies only with --separate");
    }
    TPaper paper = Papers[std::clamp(job.PaperSize, 0, 4)];
    if (!job.Portrait) {
        std::swap(paper.Width, paper.Height);
    }
    const long long areaWidth =
        static_cast<long long>(paper.Width) - job.LeftOffset - job.RightOffset;
    const long long areaHeight =
        static_cast<long long>(paper.Height) - job.TopOffset - job.BottomOffset;
    if (areaWidth <= 0 || areaHeight <= 0) {
        throw EUsageError("the margins leave no room on a page of " + std::to_string(paper.Width) +
                          " x " + std::to_string(paper.Height) + " points");
    }
}

void ReportUnreadable(std::FILE* messages, const TConversionResult& result) {
    for (const TUnreadableImage& image : result.UnreadableImages) {
        PrintMessage(messages, "skipped " + image.Path + ": " + image.Reason);
    }
}

} // namespace

int RunCli(const TCliOptions& options, std::FILE* messages, bool showProgress) {
    TConversionOptions jobOptions;
    std::string fileNameText;
    try {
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
    ApplyDefaultOutputFolder(jobOptions);

    const TInputImages images = CollectImages(options, messages);
    if (images.Paths.empty()) {
        PrintMessage(messages, "nothing to convert: no image among the inputs");
        return ExitNotWritten;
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
        PrintMessage(messages, error.what());
        return ExitNotWritten;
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
        PrintMessage(messages, "no PDF was written");
        return ExitNotWritten;
    }
    if (showProgress) {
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
    const bool skipped =
        images.Skipped > 0 || !result.UnreadableImages.empty() || !result.Collisions.empty();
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
    case TCliAction::Run:
        break;
    }
    const bool terminal = isatty(fileno(stderr)) != 0;
    return RunCli(options, stderr, terminal && !options.Quiet);
}

} // namespace mosaro
