#pragma once

#include "base/MosaroError.h"
#include "core/ImageListEntry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mosaro {

// A project file could not be read or written; the message names the file.
class EProjectFileError : public EMosaroError {
public:
    explicit EProjectFileError(const std::string& message);
};

// What a project file holds: the entries in order and the widths of the two columns.
struct TProjectData {
    std::vector<TImageListEntry> Entries;
    std::array<int, EntryColumnCount> ColumnWidths{DefaultFileNameWidth, DefaultFolderWidth};
    // Entries of the file left out because their path is longer than the system allows.
    std::size_t SkippedEntries = 0;
};

// Project files are text of some bytes per entry: a file past this size is refused unread.
inline constexpr std::uint64_t MaxProjectFileSize = std::uint64_t{256} << 20;

// The project file text: "C,N", a "cw i,width" line per column, then for each entry and each
// column with a non-empty text "column,entry,image index,text"; every line ends with CR LF.
// In a text a carriage return is written as TAB and a line feed as backspace (code 8).
std::string FormatProjectFile(const TProjectData& project);

// Reads a project file text. Column widths of the file replace those in project; entries are
// replaced. Counts are never trusted: an entry count beyond the lines that could fill it is a
// corrupt file, lines naming entries or columns out of range are ignored, and entries whose
// path is longer than the system allows (PATH_MAX) are left out and counted in
// SkippedEntries. path only goes into the messages: "File contains no data or corrupt file
// <path>".
void ParseProjectFile(const std::string& contents, const std::string& path, TProjectData& project);

// "File <path> not found" when the file cannot be read, a message naming it when it is larger
// than MaxProjectFileSize or memory runs out (never std::bad_alloc), then as ParseProjectFile.
void ReadProjectFile(const std::string& path, TProjectData& project);
// Writes through a temporary file, so a failure leaves an earlier file as it was.
// "Cannot create file <path>: <the system's reason>" when the file cannot be written, and
// "Cannot save <path>: ..." when an entry's name holds CR, TAB or backspace, which the format
// cannot represent (nothing is written then).
void WriteProjectFile(const std::string& path, const TProjectData& project);

} // namespace mosaro
