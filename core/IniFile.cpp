#include "core/IniFile.h"

#include "base/AsciiText.h"
#include "core/MosaroUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mosaro {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view text) {
    const std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

// One line of the file as stored (terminator included) and what it means.
struct TIniLine {
    std::string Raw;
    bool IsSection = false;
    bool IsKey = false;
    std::string Name; // section name or key name as written
    std::string Value;
};

TIniLine ClassifyLine(std::string raw, bool firstLine) {
    TIniLine line;
    line.Raw = std::move(raw);
    std::string_view text = line.Raw;
    if (firstLine && text.substr(0, Utf8Bom.size()) == Utf8Bom) {
        text.remove_prefix(Utf8Bom.size());
    }
    text = TrimBlanks(text);
    if (text.empty() || text.front() == ';' || text.front() == '#') {
        return line;
    }
    if (text.front() == '[') {
        std::size_t close = text.find(']');
        std::string_view name =
            text.substr(1, close == std::string_view::npos ? text.size() - 1 : close - 1);
        line.IsSection = true;
        line.Name = std::string(TrimBlanks(name));
        return line;
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.IsKey = true;
    line.Name = std::string(TrimBlanks(text.substr(0, equals)));
    std::string_view value = TrimBlanks(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    line.Value = std::string(value);
    return line;
}

std::vector<TIniLine> ParseLines(const std::string& contents) {
    std::vector<TIniLine> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        end = (end == std::string::npos) ? contents.size() : end + 1;
        lines.push_back(ClassifyLine(contents.substr(start, end - start), lines.empty()));
        start = end;
    }
    return lines;
}

// Index of the first header of the section, or none.
std::optional<std::size_t> FindSection(const std::vector<TIniLine>& lines,
                                       const std::string& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].IsSection && SameName(lines[i].Name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

// One past the section's last line: the next header or the end of the file.
std::size_t SectionEnd(const std::vector<TIniLine>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && !lines[i].IsSection) {
        ++i;
    }
    return i;
}

std::optional<std::size_t> FindKey(const std::vector<TIniLine>& lines, std::size_t header,
                                   const std::string& key) {
    std::size_t end = SectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].IsKey && SameName(lines[i].Name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Reading removes surrounding blanks and one pair of quotes; a value that reading would
// change is written inside quotes, so that it reads back exactly (a folder may end in a blank).
std::string StoredForm(const std::string& value) {
    if (value.empty()) {
        return value;
    }
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                  value.back() == value.front();
    if (isBlank(value.front()) || isBlank(value.back()) || quoted) {
        return '"' + value + '"';
    }
    return value;
}

bool EndsWithNewline(const std::string& raw) {
    return !raw.empty() && raw.back() == '\n';
}

// Serialises the read-modify-write cycles of every writer in one folder, other running
// copies of the program included: without it, two writers of different keys could each
// rewrite the file from the same earlier text and one of the two keys would be lost.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& folder)
        : Descriptor(
              open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (Descriptor >= 0) {
            while (flock(Descriptor, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    ~TFolderLock() {
        if (Descriptor >= 0) {
            close(Descriptor); // releases the lock
        }
    }

private:
    int Descriptor;
};

} // namespace

TIniFile::TIniFile(std::string fileName) : FileNameValue(std::move(fileName)) {}

TIniFile::TIniFile(std::string fileName, std::string contents)
    : FileNameValue(std::move(fileName)), Contents(std::move(contents)) {}

std::optional<std::string> TIniFile::ReadValue(const std::string& section,
                                               const std::string& key) const {
    std::string read;
    if (!Contents && ReadWholeFile(FileNameValue, read) != TReadFileResult::Ok) {
        return std::nullopt;
    }
    std::vector<TIniLine> lines = ParseLines(Contents ? *Contents : read);
    std::optional<std::size_t> header = FindSection(lines, section);
    if (!header) {
        return std::nullopt;
    }
    std::optional<std::size_t> line = FindKey(lines, *header, key);
    if (!line) {
        return std::nullopt;
    }
    return lines[*line].Value;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return ReadValue(section, key).value_or(defaultValue);
}

std::optional<int> TIniFile::ParseInteger(const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Hexadecimal covers the full 32 bits: 0xFFFFFFFF is -1.
        std::uint32_t value = 0;
        auto [stop, error] = std::from_chars(begin + 2, end, value, 16);
        if (error != std::errc() || stop != end) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+')) {
            return std::nullopt;
        }
    }
    int value = 0;
    auto [stop, error] = std::from_chars(begin, end, value, 10);
    if (begin == end || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    std::optional<std::string> text = ReadValue(section, key);
    if (!text) {
        return defaultValue;
    }
    return ParseInteger(*text).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (Contents || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        return false;
    }
    TFolderLock lock(FolderPart(FileNameValue));
    const std::string stored = StoredForm(value);
    std::string contents;
    TReadFileResult read = ReadWholeFile(FileNameValue, contents);
    if (read == TReadFileResult::Failed) {
        // Rewriting a file we cannot read would lose whatever it holds.
        return false;
    }
    std::vector<TIniLine> lines = ParseLines(contents);
    const std::string lineEnd =
        (!lines.empty() && lines.front().Raw.size() >= 2 &&
         lines.front().Raw.compare(lines.front().Raw.size() - 2, 2, "\r\n") == 0)
            ? "\r\n"
            : "\n";

    auto insertLine = [&](std::size_t position, std::string raw) {
        if (position > 0 && !EndsWithNewline(lines[position - 1].Raw)) {
            lines[position - 1].Raw += lineEnd;
        }
        TIniLine line;
        line.Raw = std::move(raw);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position), std::move(line));
    };

    std::optional<std::size_t> header = FindSection(lines, section);
    if (!header) {
        insertLine(lines.size(), "[" + section + "]" + lineEnd);
        insertLine(lines.size(), key + "=" + stored + lineEnd);
    } else if (std::optional<std::size_t> found = FindKey(lines, *header, key)) {
        TIniLine& line = lines[*found];
        std::string ending =
            EndsWithNewline(line.Raw)
                ? (line.Raw.size() >= 2 && line.Raw[line.Raw.size() - 2] == '\r' ? "\r\n" : "\n")
                : "";
        line.Raw = line.Name + "=" + stored + ending;
    } else {
        // After the section's last non-blank line, so blank lines before the next section stay.
        std::size_t position = SectionEnd(lines, *header);
        while (position > *header + 1 && TrimBlanks(lines[position - 1].Raw).empty()) {
            --position;
        }
        insertLine(position, key + "=" + stored + lineEnd);
    }

    std::string output;
    for (const TIniLine& line : lines) {
        output += line.Raw;
    }
    try {
        WriteFileAtomically(FileNameValue, output);
    } catch (const EFileError&) {
        return false;
    }
    return true;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

} // namespace mosaro
