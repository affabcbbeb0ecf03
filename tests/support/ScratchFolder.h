#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mosaro::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder();

    const std::string& Path() const { return FPath; }
    // A path inside the folder ("sub/x" names x in the subfolder sub); creates nothing.
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    // The same, but creates the folders on the way.
    std::string Join(const std::string& name) const;
    // Writes bytes to a file in the folder and returns its path.
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The names in the folder itself, sorted.
    std::vector<std::string> Names() const;

private:
    std::string FPath;
};

} // namespace mosaro::test
