#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mosaro::test {

// The whole file as bytes in a string; empty when it cannot be read.
std::string ReadText(const std::string& path);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Replaces the file with the bytes; raises std::runtime_error when it cannot be written.
void WriteText(const std::string& path, const std::string& text);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace mosaro::test
