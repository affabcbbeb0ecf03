#include "core/IniFile.h"

#include "base/AsciiText.h"
#include "core/MosaroUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <new>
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

// A line of the text: from its first byte to just past its line feed (or the end).
struct TLineSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

// What a line means; the names and value point into the text.
struct TIniLine {
    bool IsSection = false;
    bool IsKey = false;
    std::string_view Name; // section name or key name as written
    std::string_view Value;
};

std::string_view LineText(std::string_view text, TLineSpan line) {
    std::string_view raw = text.substr(line.Begin, line.End - line.Begin);
    if (line.Begin == 0 && raw.substr(0, Utf8Bom.size()) == Utf8Bom) {
        raw.remove_prefix(Utf8Bom.size());
    }
    return raw;
}

TIniLine ClassifyLine(std::string_view text, TLineSpan span) {
    TIniLine line;
    std::string_view content = TrimBlanks(LineText(text, span));
    if (content.empty() || content.front() == ';' || content.front() == '#') {
        return line;
    }
    if (content.front() == '[') {
        std::size_t close = content.find(']');
        std::string_view name =
            content.substr(1, close == std::string_view::npos ? content.size() - 1 : close - 1);
        line.IsSection = true;
        line.Name = TrimBlanks(name);
        return line;
    }
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.IsKey = true;
    line.Name = TrimBlanks(content.substr(0, equals));
    std::string_view value = TrimBlanks(content.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    line.Value = value;
    return line;
}

// The line that holds the byte at.
TLineSpan LineAround(std::string_view text, std::size_t at) {
    const std::size_t feed = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t next = text.find('\n', at);
    return {feed == std::string_view::npos ? 0 : feed + 1,
            next == std::string_view::npos ? text.size() : next + 1};
}

bool IsBlankLine(std::string_view text, TLineSpan line) {
    return TrimBlanks(LineText(text, line)).empty();
}

// The lines are found by searching for the characters that matter ('[' for a section header,
// '=' for a key) rather than walking every line: a file of millions of empty lines costs a
// few passes over its bytes and no memory per line.

// The first section header that starts at or after from (a line start).
std::optional<TLineSpan> NextHeader(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while ((at = text.find('[', at)) != std::string_view::npos) {
        const TLineSpan line = LineAround(text, at);
        if (ClassifyLine(text, line).IsSection) {
            return line;
        }
        at = line.End;
    }
    return std::nullopt;
}

// The first header of the section, and one past the section's last line: the next header or
// the end of the text.
struct TSectionSpan {
    TLineSpan Header;
    std::size_t End = 0;
};

std::optional<TSectionSpan> FindSection(std::string_view text, const std::string& section) {
    std::size_t from = 0;
    while (const std::optional<TLineSpan> header = NextHeader(text, from)) {
        if (SameName(ClassifyLine(text, *header).Name, section)) {
            const std::optional<TLineSpan> next = NextHeader(text, header->End);
            return TSectionSpan{*header, next ? next->Begin : text.size()};
        }
        from = header->End;
    }
    return std::nullopt;
}

std::optional<TLineSpan> FindKey(std::string_view text, const TSectionSpan& section,
                                 const std::string& key) {
    std::size_t at = section.Header.End;
    while ((at = text.find('=', at)) != std::string_view::npos && at < section.End) {
        const TLineSpan line = LineAround(text, at);
        const TIniLine meaning = ClassifyLine(text, line);
        if (meaning.IsKey && SameName(meaning.Name, key)) {
            return line;
        }
        at = line.End;
    }
    return std::nullopt;
}

// One past the section's last line that is not blank (its header at least), so that a new key
// goes before the blank lines that part it from the next section.
std::size_t AfterLastContent(std::string_view text, const TSectionSpan& section) {
    std::size_t end = section.End;
    while (end > section.Header.End) {
        const TLineSpan line = LineAround(text, end - 1);
        if (!IsBlankLine(text, line)) {
            break;
        }
        end = line.Begin;
    }
    return end;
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

// The text with the key set to the stored form of a value: its line rewritten in place, or a
// line added at the end of its section, or the section added at the end of the text.
std::string WithValue(std::string_view text, const std::string& section, const std::string& key,
                      const std::string& stored) {
    const TLineSpan first = LineAround(text, 0);
    const std::string lineEnd =
        text.substr(first.Begin, first.End - first.Begin).ends_with("\r\n") ? "\r\n" : "\n";

    std::string output;
    // Puts whole lines at position, with a line feed before them when the line they follow
    // has none (the last line of a file without a final line break).
    auto insertLines = [&](std::size_t position, const std::string& lines) {
        output.reserve(text.size() + lines.size() + lineEnd.size());
        output.append(text.substr(0, position));
        if (position > 0 && text[position - 1] != '\n') {
            output += lineEnd;
        }
        output += lines;
        output.append(text.substr(position));
    };

    if (const std::optional<TSectionSpan> found = FindSection(text, section); !found) {
        insertLines(text.size(), "[" + section + "]" + lineEnd + key + "=" + stored + lineEnd);
    } else if (const std::optional<TLineSpan> line = FindKey(text, *found, key)) {
        // The key's line is rewritten in place, its name as written and its line end kept.
        std::size_t contentEnd = line->End;
        if (contentEnd > line->Begin && text[contentEnd - 1] == '\n') {
            --contentEnd;
            if (contentEnd > line->Begin && text[contentEnd - 1] == '\r') {
                --contentEnd;
            }
        }
        const std::string_view name = ClassifyLine(text, *line).Name;
        const std::size_t keep = LineText(text, *line).data() - text.data(); // a BOM stays
        output.reserve(text.size() + stored.size() + name.size() + 1);
        output.append(text.substr(0, keep));
        output.append(name);
        output += '=';
        output += stored;
        output.append(text.substr(contentEnd));
    } else {
        insertLines(AfterLastContent(text, *found), key + "=" + stored + lineEnd);
    }

    return output;
}

} // namespace

TReadFileResult ReadIniText(const std::string& path, std::string& contents, std::string* reason) {
    try {
        return ReadWholeFile(path, contents, reason, TIniFile::MaxFileSize);
    } catch (const std::bad_alloc&) {
        contents.clear();
        contents.shrink_to_fit();
        if (reason != nullptr) {
            *reason = SystemReason(ENOMEM);
        }
        return TReadFileResult::Failed;
    }
}

TIniFile::TIniFile(std::string fileName) : FileNameValue(std::move(fileName)) {}

TIniFile::TIniFile(std::string fileName, std::string contents)
    : FileNameValue(std::move(fileName)), Contents(std::move(contents)) {}

void TIniFile::KeepInMemory(std::string contents) {
    Contents = std::move(contents);
    InMemory = true;
}

std::optional<std::string> TIniFile::ReadValue(const std::string& section,
                                               const std::string& key) const {
    std::string read;
    if (!Contents && ReadIniText(FileNameValue, read) != TReadFileResult::Ok) {
        return std::nullopt;
    }
    const std::string_view text = Contents ? *Contents : read;
    const std::optional<TSectionSpan> found = FindSection(text, section);
    if (!found) {
        return std::nullopt;
    }
    const std::optional<TLineSpan> line = FindKey(text, *found, key);
    if (!line) {
        return std::nullopt;
    }
    return std::string(ClassifyLine(text, *line).Value);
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
    if ((Contents && !InMemory) || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value)) {
        return false;
    }
    const std::string stored = StoredForm(value);
    if (InMemory) {
        *Contents = WithValue(*Contents, section, key, stored);
        return true;
    }
    TFolderLock lock(FolderPart(FileNameValue));
    std::string contents;
    const TReadFileResult read = ReadIniText(FileNameValue, contents);
    if (read != TReadFileResult::Ok && read != TReadFileResult::Missing) {
        // Rewriting a file we cannot read (or will not: a huge one) would lose what it holds.
        return false;
    }
    const std::string output = WithValue(contents, section, key, stored);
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
