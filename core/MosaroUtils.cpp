/*
 * Finds the per-user folders from the environment, the password database and the XDG user-dirs
 * file, splits and tests path texts, matches and lists folder entries, and starts the desktop
 * opener. The folder helpers build on each other: GetSettingsFileName and the documents lookup
 * both start from ConfigHome, which falls back to HomeFolder, and FindInPath serves
 * OpenWithDesktop. Apart from the constant extension list, nothing is kept between calls; every
 * answer reads the environment and the file system anew.
 */
#include "core/MosaroUtils.h"

#include "base/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mosaro {

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    // A HOME that is set but empty counts as missing, just as an unset one does.
    std::string home = EnvironmentValue("HOME");
    if (!home.empty()) {
        return home;
    }
    // A session without HOME still has a home in the password database.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

// The base folder for configuration; relative XDG values are ignored as the XDG rules say.
std::string ConfigHome() {
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    // Example: XDG_CONFIG_HOME=cfg is relative and ignored, so with HOME=/home/u the base becomes
    // "/home/u/.config".
    if (!config.empty() && config.front() == '/') {
        return config;
    }
    std::string home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    return WithTrailingSlash(home) + ".config";
}

std::string StripTrailingSlashes(std::string folder) {
    // The size check keeps a lone root: "/" and "///" both become "/", while "/a/b//" becomes
    // "/a/b".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted absolute path or one starting with $HOME.
std::string DocumentsFolderFromUserDirs(const std::string& home) {
    std::string contents;
    if (ReadWholeFile(WithTrailingSlash(ConfigHome()) + "user-dirs.dirs", contents) !=
        TReadFileResult::Ok) {
        return {};
    }
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::size_t start = 0;
    // Only the first line with the key counts; lines starting with '#' never match, because their
    // first non-blank character is not the key's.
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        std::string line = contents.substr(start, end - start);
        // When end is the text's size this steps past it and ends the loop.
        start = end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(first + key.size());
        // Trailing blanks and a carriage return are dropped, so a line ending in CRLF still ends
        // in its closing quote.
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.pop_back();
        }
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Example: "$HOME/Docs/" with home "/home/u" becomes "/home/u/Docs/" and then
        // "/home/u/Docs"; an unknown home gives no answer rather than a wrong path.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) {
                return {};
            }
            value.replace(0, 5, home);
        }
        // A value that is still relative, or empty, is rejected, so the caller falls back to
        // $HOME/Documents.
        if (value.empty() || value.front() != '/') {
            return {};
        }
        return StripTrailingSlashes(value);
    }
    return {};
}

bool StatIs(const std::string& path, mode_t type) {
    struct stat info {};
    // stat follows symlinks, so a link to a file counts as a file; an empty path is false without
    // a system call.
    return !path.empty() && stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

std::string FindInPath(const std::string& program) {
    std::string searchPath = EnvironmentValue("PATH");
    if (searchPath.empty()) {
        // An unset or empty PATH falls back to the common system folders.
        searchPath = "/usr/local/bin:/usr/bin:/bin";
    }
    std::size_t start = 0;
    // The <= lets an empty last entry after a final ':' be visited; empty entries are skipped
    // rather than read as the current folder.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) {
            end = searchPath.size();
        }
        std::string folder = searchPath.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) {
            continue;
        }
        std::string candidate = WithTrailingSlash(folder) + program;
        // The file must also be executable for this user, so a file without the x bit is passed
        // over.
        if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

} // namespace

std::string GetSettingsFolder() {
    const std::string file = GetSettingsFileName();
    if (file.empty()) {
        return {};
    }
    std::string folder = StripTrailingSlashes(FolderPart(file));
    // Errors go into this code and are dropped, so no exception leaves; an existing folder is no
    // error either.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string GetSettingsFileName() {
    const std::string base = ConfigHome();
    if (base.empty()) {
        return {};
    }
    return WithTrailingSlash(base) + "Mosaro/Mosaro.ini";
}

std::string GetDocumentsFolder() {
    std::string home = HomeFolder();
    std::string fromUserDirs = DocumentsFolderFromUserDirs(home);
    if (!fromUserDirs.empty() && IsDirectory(fromUserDirs)) {
        return fromUserDirs;
    }
    if (!home.empty()) {
        std::string documents = WithTrailingSlash(home) + "Documents";
        if (IsDirectory(documents)) {
            return documents;
        }
    }
    // With no home at all this is empty.
    return StripTrailingSlashes(home);
}

std::string FileNamePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileExtension(const std::string& path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "/a.d/file" has no extension, and
    // "x.tar.gz" gives ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    // Example: "a/b.jpg" with ".pdf" cuts four characters and gives "a/b.pdf"; "a/b" cuts none and
    // also gives "a/b.pdf".
    return path.substr(0, path.size() - FileExtension(path).size()) + extension;
}

std::string WithTrailingSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') {
        return folder;
    }
    return folder + '/';
}

bool IsJpegFile(const std::string& path) {
    std::string extension = FileExtension(path);
    return EqualsIgnoringAsciiCase(extension, ".jpg") ||
           EqualsIgnoringAsciiCase(extension, ".jpeg");
}

bool IsPngFile(const std::string& path) {
    return EqualsIgnoringAsciiCase(FileExtension(path), ".png");
}

bool IsBmpFile(const std::string& path) {
    return EqualsIgnoringAsciiCase(FileExtension(path), ".bmp");
}

const std::vector<std::string>& ImageFileExtensions() {
    static const std::vector<std::string> extensions = {".jpg",  ".jpeg", ".png",  ".bmp",  ".tif",
                                                        ".tiff", ".webp", ".heic", ".heif", ".gif"};
    return extensions;
}

bool IsImageFile(const std::string& path) {
    const std::string extension = FileExtension(path);
    const auto& known = ImageFileExtensions();
    return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
        return EqualsIgnoringAsciiCase(extension, candidate);
    });
}

bool IsRegularFile(const std::string& path) {
    return StatIs(path, S_IFREG);
}

bool IsDirectory(const std::string& path) {
    return StatIs(path, S_IFDIR);
}

std::string NotRegularFileReason(const std::string& path) {
    struct stat info {};
    // An empty path is reported as missing without asking the system.
    if (path.empty()) {
        return SystemReason(ENOENT);
    }
    if (stat(path.c_str(), &info) != 0) {
        // stat's own errno is turned into the text, so the reason matches the actual failure.
        return SystemReason(errno);
    }
    if (S_ISREG(info.st_mode)) {
        return {};
    }
    return S_ISDIR(info.st_mode) ? "a folder" : "not a regular file";
}

namespace {

bool MatchesWildcards(const std::string& text, const std::string& mask) {
    // Greedy matching with one backtrack point: the last '*' seen.
    std::size_t t = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string::npos;
    std::size_t starText = 0;
    // Example: "ab" against "*b": the star is remembered with t=0; 'a' fails against 'b', so the
    // star takes one more character and t=1; 'b' then matches and the mask is used up, so it
    // matches.
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starText = t;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(text[t]))) {
            ++m;
            ++t;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left at the mask's end match the empty rest; an empty mask matches only an empty name.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

} // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    // A name without a dot also matches as if it ended with one, so "*.*" takes every name.
    return MatchesWildcards(name, mask) ||
           (name.find('.') == std::string::npos && MatchesWildcards(name + '.', mask));
}

std::vector<std::string> ListFolder(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && MatchesMask(name, mask)) {
            names.push_back(std::move(name));
        }
    }
    closedir(directory);
    // readdir gives no set order, so the names are sorted to make the list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool OpenWithDesktop(const std::string& pathOrAddress) {
    std::string opener = FindInPath("xdg-open");
    if (opener.empty()) {
        return false;
    }
    // Everything the children touch is prepared here: after fork only async-signal-safe calls.
    // A relative name starting with a dash would be taken for one of the opener's options.
    std::string argument = pathOrAddress.starts_with('-') ? "./" + pathOrAddress : pathOrAddress;
    // These pointers into opener and argument stay valid through execv because both strings live
    // until the function returns.
    char* arguments[] = {opener.data(), argument.data(), nullptr};
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // The intermediate child leaves at once, so the opener is adopted by init and never
        // becomes a zombie of ours.
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            // Standard input is taken away from the opener so it cannot read from the program's
            // own; output is still shared.
            int devNull = open("/dev/null", O_RDONLY);
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                close(devNull);
            }
            execv(arguments[0], arguments);
            // _exit skips the atexit handlers and stdio flushing that belong to the parent; 127 is
            // the shell's convention for a command that could not run.
            _exit(127);
        }
        // The intermediate child reports only whether the second fork worked; the opener's own
        // result is never waited for.
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // Only the intermediate child is awaited, and the wait is retried when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // True only for a normal exit with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace mosaro
