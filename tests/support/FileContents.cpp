/*
 * Provides small whole-file helpers for tests. Reads return everything as bytes, writes truncate
 * the file and raise an error on failure, and the folder listing returns file names in sorted
 * order.
 */
#include "tests/support/FileContents.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mosaro::test {

namespace {

void WriteAll(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // Checked after the write, so a file that cannot be opened and a failed write raise the same
    // error.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file reads as empty rather
    // than raising.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

void WriteText(const std::string& path, const std::string& text) {
    WriteAll(path, text.data(), text.size());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteAll(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory_iterator gives no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace mosaro::test
