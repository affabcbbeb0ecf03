#include "cli/CliRun.h"

#include "cli/TerminalProgress.h"
#include "core/ConversionJob.h"
#include "core/ImageList.h"
#include "core/IniFile.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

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

// The user's settings file, found as the program finds it, but without creating its folder:
// the tool only reads it.
std::string UserSettingsFileName() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && *config != '\0') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return WithTrailingSlash(base) + "Mosaro/Mosaro.ini";
}

// What the interrupt handler removes when the tool is stopped while a private settings file
// exists (the destructor cannot run then). Plain storage: a signal handler may only touch that.
std::array<char, 4096> InterruptFile{};
std::array<char, 4096> InterruptFolder{};
volatile std::sig_atomic_t InterruptArmed = 0;

extern "C" void RemovePrivateSettingsAndStop(int signal) {
    if (InterruptArmed != 0) {
        unlink(InterruptFile.data());
        rmdir(InterruptFolder.data());
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A settings file only this run uses: a copy of the chosen file in a fresh temporary folder,
// removed again when the run ends. The job may store its default output folder there; the
// user's own file is never written.
class TPrivateSettingsFile {
public:
    explicit TPrivateSettingsFile(const std::string& contents) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            WithTrailingSlash(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "mosaro-cli.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            throw EMosaroError("cannot make a temporary folder in " + FolderPart(pattern) + ": " +
                               std::strerror(errno));
        }
        Folder = buffer.data();
        Path = Folder + "/Mosaro.ini";
        if (WriteFileAtomically(Path, contents) != TWriteFileResult::Ok) {
            Remove();
            throw EMosaroError("cannot write the temporary settings file " + Path);
        }
        if (Path.size() < InterruptFile.size()) {
            std::copy(Path.begin(), Path.end(), InterruptFile.begin());
            InterruptFile[Path.size()] = '\0';
            std::copy(Folder.begin(), Folder.end(), InterruptFolder.begin());
            InterruptFolder[Folder.size()] = '\0';
            InterruptArmed = 1;
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
                // A signal the caller ignores (nohup, a background job) stays ignored.
                if (std::signal(signal, RemovePrivateSettingsAndStop) == SIG_IGN) {
                    std::signal(signal, SIG_IGN);
                }
            }
        }
    }
    TPrivateSettingsFile(const TPrivateSettingsFile&) = delete;
    TPrivateSettingsFile& operator=(const TPrivateSettingsFile&) = delete;
    ~TPrivateSettingsFile() { Remove(); }

    const std::string& FileName() const { return Path; }

private:
    void Remove() {
        if (InterruptArmed != 0) {
            InterruptArmed = 0;
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
                if (std::signal(signal, SIG_DFL) == SIG_IGN) {
                    std::signal(signal, SIG_IGN);
                }
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    std::string Folder;
    std::string Path;
};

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
void SortByFileName(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::strcoll(FileNamePart(a).c_str(), FileNamePart(b).c_str()) < 0;
    });
}

TInputImages CollectImages(const TCliOptions& options, std::FILE* messages) {
    TInputImages result;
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
        if (!options.KeepOrder) {
            SortByFileName(result.Paths);
        }
    }
    return result;
}

std::string ReadSettingsSource(const TCliOptions& options) {
    const std::string source =
        options.SettingsFile ? *options.SettingsFile : UserSettingsFileName();
    if (IsDirectory(source)) {
        throw EUsageError("settings file " + source + " is a folder");
    }
    std::string contents;
    switch (ReadWholeFile(source, contents)) {
    case TReadFileResult::Ok:
        return contents;
    case TReadFileResult::Missing:
        return {};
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

// What the command line says about the output, written into the private settings. Returns
// the text that stands in the window's file-name field.
std::string ApplyOptions(const TCliOptions& options, TMosaroSettings& settings, TIniFile& ini) {
    if (options.Quality) {
        settings.SetQuality(*options.Quality);
    }
    if (options.PaperSize && !ini.WriteInteger("Page", "Size", *options.PaperSize)) {
        throw EMosaroError("Unable to write to " + ini.FileName());
    }
    if (options.Portrait) {
        settings.SetPortrait(*options.Portrait);
    }
    if (options.Margins) {
        settings.SetLeftOffset((*options.Margins)[0]);
        settings.SetRightOffset((*options.Margins)[1]);
        settings.SetTopOffset((*options.Margins)[2]);
        settings.SetBottomOffset((*options.Margins)[3]);
    }
    if (options.Stretch) {
        settings.SetStretch(*options.Stretch);
    }
    // The tool opens nothing unless asked, whatever the settings file says.
    if (!ini.WriteBool("Output", "Run", options.Open)) {
        throw EMosaroError("Unable to write to " + ini.FileName());
    }
    if (options.Separate) {
        settings.SetSeparateImages(true);
    }
    if (options.OutputFolder) {
        settings.SetOutputFolder(Absolute(*options.OutputFolder));
        settings.SetSameFolder(false);
    }
    if (options.SameFolder) {
        settings.SetSameFolder(true);
    }
    std::string fileName;
    if (options.Output) {
        settings.SetSeparateImages(false);
        const std::string& output = *options.Output;
        if (output.back() == '/' || IsDirectory(output)) {
            throw EUsageError("--output " + output + " names a folder; give a file name");
        }
        if (output.find('/') == std::string::npos && options.OutputFolder) {
            fileName = output;
        } else {
            const std::string absolute = Absolute(output);
            settings.SetOutputFolder(FolderPart(absolute));
            fileName = FileNamePart(absolute);
        }
    }
    return fileName;
}

// Checks that need the merged settings: options that only apply to the other mode, and
// margins that leave no room for an image.
void CheckMergedSettings(const TCliOptions& options, const TMosaroSettings& settings) {
    if (options.SameFolder && !settings.SeparateImages()) {
        throw EUsageError("--same-folder applies only with --separate");
    }
    TPaper paper = Papers[std::clamp(settings.PaperSize(), 0, 4)];
    if (!settings.Portrait()) {
        std::swap(paper.Width, paper.Height);
    }
    const long long areaWidth =
        static_cast<long long>(paper.Width) - settings.LeftOffset() - settings.RightOffset();
    const long long areaHeight =
        static_cast<long long>(paper.Height) - settings.TopOffset() - settings.BottomOffset();
    if (areaWidth <= 0 || areaHeight <= 0) {
        throw EUsageError("the margins leave no room on a page of " + std::to_string(paper.Width) +
                          " x " + std::to_string(paper.Height) + " points");
    }
}

} // namespace

int RunCli(const TCliOptions& options, std::FILE* messages, bool showProgress) {
    std::optional<TPrivateSettingsFile> privateFile;
    std::optional<TMosaroSettings> settings;
    std::string fileNameText;
    try {
        privateFile.emplace(ReadSettingsSource(options));
        settings.emplace(privateFile->FileName());
        TIniFile ini(privateFile->FileName());
        fileNameText = ApplyOptions(options, *settings, ini);
        CheckMergedSettings(options, *settings);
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
        return ExitNotWritten;
    }
    const bool separate = settings->SeparateImages();
    if (!separate || !settings->SameFolder()) {
        const std::string folder =
            settings->OutputFolder().empty() ? GetDocumentsFolder() : settings->OutputFolder();
        if (!IsDirectory(folder)) {
            PrintMessage(messages, "cannot write into " + folder + ": no such folder");
            return ExitNotWritten;
        }
    }

    TTerminalProgress progress(messages, showProgress);
    TConversionJob job(*settings, progress);
    try {
        job.actRunExecute(images.Paths, fileNameText);
    } catch (const EMosaroError& error) {
        progress.Clear();
        for (const auto& path : progress.Unreadable()) {
            PrintMessage(messages, "skipped " + path + ": not a readable image");
        }
        PrintMessage(messages, error.what());
        return ExitNotWritten;
    }
    progress.Clear();
    for (const auto& path : progress.Unreadable()) {
        PrintMessage(messages, "skipped " + path + ": not a readable image");
    }
    if (job.WrittenFiles().empty()) {
        PrintMessage(messages, "no PDF was written");
        return ExitNotWritten;
    }
    if (showProgress) {
        if (job.WrittenFiles().size() == 1) {
            PrintMessage(messages, "wrote " + job.WrittenFiles().front());
        } else {
            PrintMessage(messages,
                         "wrote " + std::to_string(job.WrittenFiles().size()) + " PDF files");
        }
    }
    const bool skipped = images.Skipped > 0 || !progress.Unreadable().empty();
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
