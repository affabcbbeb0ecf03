/*
 * Scratch helpers for core tests. TTempFolder makes a uniquely named folder and deletes it with
 * its contents when destroyed. The free functions write, read and list files inside it.
 * TEnvironmentOverride changes one environment variable and puts the earlier state back when
 * destroyed. Both classes restore state in their destructors and so cannot be copied.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mosaro::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // copy of the pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "mosaro-core-XXXXXX");
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        PathValue = buffer.data();
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(PathValue, ignored);
    }

    const std::string& Path() const { return PathValue; }
    // A path inside the folder; "sub/x" names x in the subfolder sub.
    std::string operator/(const std::string& name) const { return PathValue + "/" + name; }

private:
    std::string PathValue;
};

inline void WriteText(const std::string& path, const std::string& text) {
    // Binary mode with trunc means the file ends up holding exactly the text, with no line-ending
    // translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns bare file names sorted, so tests can compare listings regardless of directory order.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets (or unsets, with none) an environment variable for the life of the object.
class TEnvironmentOverride {
public:
    TEnvironmentOverride(std::string name, const std::optional<std::string>& value)
        : Name(std::move(name)) {
        // The old value is saved before any change, so the destructor can tell a variable that was
        // set from one that was absent.
        if (const char* old = std::getenv(Name.c_str())) {
            Previous = old;
        }
        if (value) {
            setenv(Name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(Name.c_str());
        }
    }
    TEnvironmentOverride(const TEnvironmentOverride&) = delete;
    TEnvironmentOverride& operator=(const TEnvironmentOverride&) = delete;
    ~TEnvironmentOverride() {
        if (Previous) {
            setenv(Name.c_str(), Previous->c_str(), 1);
        } else {
            unsetenv(Name.c_str());
        }
    }

private:
    std::string Name;
    std::optional<std::string> Previous;
};

} // namespace mosaro::testing
