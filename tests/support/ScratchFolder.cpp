/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp, hands out paths
 * inside it, and deletes the whole tree when the object is destroyed. Only Join creates missing
 * parent folders; operator/ just builds the string, so WriteFile writes beside folders that must
 * already exist.
 */
#include "tests/support/ScratchFolder.h"

#include "tests/support/FileContents.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace mosaro::test {

TScratchFolder::TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaro-test-XXXXXX").string();
    // mkdtemp replaces the trailing six X characters in place, so the pattern must be a writable
    // buffer, and its result becomes the folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
    // Errors from the removal are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TScratchFolder::Join(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(FPath) / name;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

std::string TScratchFolder::WriteFile(const std::string& name,
                                      const std::vector<std::uint8_t>& bytes) const {
    std::string path = *this / name;
    WriteBytes(path, bytes);
    return path;
}

std::vector<std::string> TScratchFolder::Names() const {
    return FolderNames(FPath);
}

} // namespace mosaro::test
