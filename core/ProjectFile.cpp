/*
 * Writes and reads the project list as CR LF text: a header with the column and entry counts, one
 * width line per column, then one line per non-empty entry text. Reading makes two passes over the
 * same lines. The first takes the header and counts the lines that parse as entries, so an entry
 * count is allocated only when that many lines back it. The second applies widths and texts by
 * their row numbers. Texts pass through EncodeText and DecodeText so that a line break in a name
 * never splits a line, and entries whose path is too long are dropped after parsing.
 */
#include "core/ProjectFile.h"

#include "core/MosaroUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <new>
#include <optional>
#include <string_view>

namespace mosaro {

namespace {

// Every line written ends with this, while the reader accepts CR LF, a lone CR or a lone LF.
constexpr std::string_view LineEnd = "\r\n";
// A width read from a file outside 0 through this value is ignored.
constexpr int MaxColumnWidth = 32767;

// Calls visit for each line, split at CR LF, a lone CR or a lone LF as text files are read
// line by line; the lines are views into the text, nothing is kept per line.
template <class TVisit>
void ForEachLine(std::string_view contents, TVisit visit) {
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            visit(contents.substr(start));
            return;
        }
        visit(contents.substr(start, end - start));
        // A CR directly followed by LF is one break, and any other CR or LF is a break by itself,
        // so "a\r\n\nb" visits "a", an empty line, then "b". Text ending in a break yields no
        // empty line after it, and a last line with no break is visited above.
        start =
            end + ((contents[end] == '\r' && end + 1 < contents.size() && contents[end + 1] == '\n')
                       ? 2
                       : 1);
    }
}

// A whole field as a decimal number; none for anything else.
std::optional<int> ParseNumber(std::string_view text) {
    int value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Refuses an empty field, a value out of int range and trailing characters: "12" gives 12,
    // while "12a" and "" give none. from_chars accepts a leading minus, so "-1" gives -1.
    if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string EncodeText(const std::string& text) {
    std::string encoded = text;
    for (char& c : encoded) {
        // CR becomes TAB and LF becomes backspace, so the text stays on its one line; every other
        // byte is kept as it is.
        if (c == '\r') {
            c = '\t';
        } else if (c == '\n') {
            c = '\b';
        }
    }
    return encoded;
}

std::string DecodeText(std::string_view text) {
    std::string decoded(text);
    for (char& c : decoded) {
        if (c == '\t') {
            c = '\r';
        } else if (c == '\b') {
            c = '\n';
        }
    }
    // The decoded text ends at its first carriage return: "a\tb" decodes to "a\rb" and only "a" is
    // kept.
    return decoded.substr(0, decoded.find('\r'));
}

bool IsColumnWidthLine(std::string_view line) {
    // Any line starting with these two characters is a width line even when the rest does not
    // parse, and it is then never taken as an entry line.
    return line.substr(0, 2) == "cw";
}

void ApplyColumnWidth(std::string_view line, int columnCount, TProjectData& project) {
    if (line.size() < 4) {
        return;
    }
    // Skips "cw" and the one character after it without checking that character, so "cw 1,80"
    // leaves "1,80".
    std::string_view rest = line.substr(3);
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return;
    }
    std::optional<int> column = ParseNumber(rest.substr(0, comma));
    std::optional<int> width = ParseNumber(rest.substr(comma + 1));
    // The column must be below both the header's column count and the columns ColumnWidths holds,
    // so a header claiming more columns cannot index past the array.
    if (!column || !width || *column < 0 || *column >= columnCount || *column >= EntryColumnCount ||
        *width < 0 || *width > MaxColumnWidth) {
        return;
    }
    project.ColumnWidths.at(static_cast<std::size_t>(*column)) = *width;
}

// An entry line: "column,entry,image index,text".
struct TEntryLine {
    int Column = 0;
    int Row = 0;
    int ImageIndex = 0;
    std::string_view Text;
};

std::optional<TEntryLine> ParseEntryLine(std::string_view line) {
    std::size_t first = line.find(',');
    std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    std::size_t third = second == std::string_view::npos ? second : line.find(',', second + 1);
    // Three commas are needed. The text is everything after the third, commas included, so
    // "0,4,2,a,b.jpg" gives column 0, row 4, index 2 and text "a,b.jpg".
    if (third == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int> column = ParseNumber(line.substr(0, first));
    std::optional<int> row = ParseNumber(line.substr(first + 1, second - first - 1));
    std::optional<int> imageIndex = ParseNumber(line.substr(second + 1, third - second - 1));
    // Only columns 0 (file name) and 1 (folder) form entry lines; the row is checked against the
    // entries only when the line is applied.
    if (!column || !row || !imageIndex || (*column != 0 && *column != 1)) {
        return std::nullopt;
    }
    return TEntryLine{*column, *row, *imageIndex, line.substr(third + 1)};
}

void ApplyEntryText(const TEntryLine& line, TProjectData& project) {
    // Rows outside the allocated entries, negative ones included, are ignored. A later line for
    // the same row and column replaces an earlier one.
    if (line.Row < 0 || static_cast<std::size_t>(line.Row) >= project.Entries.size()) {
        return;
    }
    TImageListEntry& entry = project.Entries[static_cast<std::size_t>(line.Row)];
    // A text no path can be as long as is not copied: its entry is left out below.
    std::string text =
        line.Text.size() < PATH_MAX ? DecodeText(line.Text) : std::string(PATH_MAX, '?');
    if (line.Column == 0) {
        entry.FileName = std::move(text);
        // Only the file-name line carries the image index, so an entry with no such line keeps -1
        // from the allocation.
        entry.ImageIndex = line.ImageIndex;
    } else {
        entry.Folder = std::move(text);
    }
}

} // namespace

EProjectFileError::EProjectFileError(const std::string& message) : EMosaroError(message) {}

std::string FormatProjectFile(const TProjectData& project) {
    std::string text;
    // Example: one entry with image index 3, file "a.jpg" and a folder gives the header "C,1", a
    // "cw" line per column, then "0,0,3,a.jpg" and "1,0,-1," followed by the folder.
    text += std::to_string(EntryColumnCount) + "," + std::to_string(project.Entries.size());
    text += LineEnd;
    for (int column = 0; column < EntryColumnCount; ++column) {
        text += "cw " + std::to_string(column) + "," +
                std::to_string(project.ColumnWidths.at(static_cast<std::size_t>(column)));
        text += LineEnd;
    }
    for (std::size_t row = 0; row < project.Entries.size(); ++row) {
        const TImageListEntry& entry = project.Entries[row];
        // An empty text writes no line, so that column is left at its default when the file is
        // read back.
        if (!entry.FileName.empty()) {
            text += "0," + std::to_string(row) + "," + std::to_string(entry.ImageIndex) + "," +
                    EncodeText(entry.FileName);
            text += LineEnd;
        }
        if (!entry.Folder.empty()) {
            text += "1," + std::to_string(row) + ",-1," + EncodeText(entry.Folder);
            text += LineEnd;
        }
    }
    return text;
}

void ParseProjectFile(const std::string& contents, const std::string& path, TProjectData& project) {
    auto corrupt = [&path] {
        return EProjectFileError("File contains no data or corrupt file " + path);
    };
    std::optional<std::string_view> header;
    // Every entry of a file we wrote has a line of its own; more entries than such lines
    // means the count is not to be believed, and is never allocated.
    std::size_t entryLines = 0;
    // The first pass only counts. It takes the first line as the header, and counts each later
    // line that is not a width line and parses as an entry, whatever its row.
    ForEachLine(contents, [&](std::string_view line) {
        if (!header) {
            header = line;
        } else if (!IsColumnWidthLine(line) && ParseEntryLine(line)) {
            ++entryLines;
        }
    });
    if (!header) {
        throw corrupt();
    }
    std::size_t comma = header->find(',');
    std::string_view columnText = header->substr(0, comma);
    std::string_view countText =
        comma == std::string_view::npos ? std::string_view() : header->substr(comma + 1);
    // An empty field counts as 0 and is therefore refused below, as is any field that is not a
    // whole number.
    std::optional<int> columns = columnText.empty() ? 0 : ParseNumber(columnText);
    std::optional<int> count = countText.empty() ? 0 : ParseNumber(countText);
    // Example: the header "2,5" with three entry lines throws here, before anything is allocated.
    if (!columns || !count || *columns <= 0 || *count <= 0 ||
        static_cast<std::size_t>(*count) > entryLines) {
        throw corrupt();
    }

    // Memory for the entries is taken only now, after the count has been checked against the
    // lines. Each entry starts empty with image index -1.
    project.Entries.assign(static_cast<std::size_t>(*count), TImageListEntry{"", "", -1});
    bool first = true;
    ForEachLine(contents, [&](std::string_view line) {
        // The header line is skipped in this pass, whatever it holds.
        if (first) {
            first = false;
        } else if (IsColumnWidthLine(line)) {
            ApplyColumnWidth(line, *columns, project);
        } else if (const std::optional<TEntryLine> entry = ParseEntryLine(line)) {
            ApplyEntryText(*entry, project);
        }
    });
    // A path longer than the system takes can name no file: such entries are left out (and
    // counted), rather than carried as texts of many megabytes.
    const auto tooLong = [](const TImageListEntry& entry) {
        return entry.FileName.size() + entry.Folder.size() + 1 >= PATH_MAX;
    };
    // remove_if keeps the order of the entries that stay. Row numbers in the file refer to
    // positions before this removal.
    const auto kept = std::remove_if(project.Entries.begin(), project.Entries.end(), tooLong);
    project.SkippedEntries = static_cast<std::size_t>(project.Entries.end() - kept);
    project.Entries.erase(kept, project.Entries.end());
}

void ReadProjectFile(const std::string& path, TProjectData& project) {
    try {
        std::string contents;
        std::string reason;
        // The size limit is passed to the read, so an oversized file is refused before its
        // contents are held. reason is filled for the Failed case.
        switch (ReadWholeFile(path, contents, &reason, MaxProjectFileSize)) {
        case TReadFileResult::Ok:
            break;
        case TReadFileResult::TooLarge:
            throw EProjectFileError("File " + path + " is larger than " +
                                    std::to_string(MaxProjectFileSize >> 20) +
                                    " MiB, more than any list holds: it is not read");
        case TReadFileResult::Missing:
            throw EProjectFileError("File " + path + " not found");
        case TReadFileResult::Failed:
            // Found but not readable: the system's reason says why.
            throw EProjectFileError("File " + path + " not found (" + reason + ")");
        }
        ParseProjectFile(contents, path, project);
    } catch (const std::bad_alloc&) {
        project.Entries.clear();
        project.Entries.shrink_to_fit();
        throw EProjectFileError("Not enough memory to read the project file " + path);
    }
}

void WriteProjectFile(const std::string& path, const TProjectData& project) {
    // The format turns line breaks into TAB and backspace, so a name that holds CR, TAB or
    // backspace would come back as another file: such a list is not written at all.
    for (const TImageListEntry& entry : project.Entries) {
        // Both texts of every entry are checked before any text is formatted or written.
        for (const std::string* text : {&entry.Folder, &entry.FileName}) {
            if (text->find_first_of("\r\t\b") != std::string::npos) {
                throw EProjectFileError("Cannot save " + path + ": the name " + EntryPath(entry) +
                                        " holds a carriage return, tab or backspace, which a "
                                        "list file cannot hold");
            }
        }
    }
    try {
        // The whole text is built before the write starts, and only a file error from the write is
        // reworded here, with its reason.
        WriteFileAtomically(path, FormatProjectFile(project));
    } catch (const EFileError& error) {
        throw EProjectFileError("Cannot create file " + path + ": " + error.Reason());
    }
}

} // namespace mosaro
