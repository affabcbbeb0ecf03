#pragma once

#include <string>

namespace mosaro {

// One image of the list: its name with extension, the folder it was added from (ending with
// '/', or empty for a path given without a folder) and the image index kept for the project
// file (0 for an entry the program added).
struct TImageListEntry {
    std::string FileName;
    std::string Folder;
    int ImageIndex = 0;

    bool operator==(const TImageListEntry&) const = default;
};

// The full path of an entry: folder, a '/' unless it ends with one, then the file name. An
// entry without a folder is the bare name, relative to the working folder as it was given.
std::string EntryPath(const TImageListEntry& entry);

// The list shows an entry in two columns, its file name and its folder, at these widths in
// pixels until the user or a project file sets others.
inline constexpr int EntryColumnCount = 2;
inline constexpr int DefaultFileNameWidth = 200;
inline constexpr int DefaultFolderWidth = 400;

} // namespace mosaro
