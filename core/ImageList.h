#pragma once

#include "core/ImageListEntry.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mosaro {

// The order the list sorts file names in when files are added (names without their folders):
// the natural order of "Sort by Name", numbers by their value (page2 before page10), letters
// ignoring case under the user's collation. Not a plain character order, on purpose: scanned
// pages come out in the order people count them.
bool FileNameBefore(const std::string& a, const std::string& b);

// The ordered image list; its order is the page order of the output. Duplicates are allowed.
// Positions passed to the editing operations come from the view's selection; a position
// outside the list is ignored.
class TImageList {
public:
    static constexpr int ColumnCount = EntryColumnCount;

    std::size_t Count() const { return Items.size(); }
    bool IsEmpty() const { return Items.empty(); }
    const TImageListEntry& Entry(std::size_t index) const { return Items.at(index); }
    const std::vector<TImageListEntry>& Entries() const { return Items; }
    // EntryPath of every entry, in list order.
    std::vector<std::string> EntryPaths() const;

    // Appends the file when it is a regular file with a picture's extension (IsImageFile), then
    // sorts the whole list by file name (FileNameBefore). Anything else is ignored.
    // The position the entry took after sorting, or none when nothing was added.
    std::optional<std::size_t> AddImageFile(const std::string& path);
    // Adds the images directly in the folder (hidden ones included, no subfolders), taking
    // the files of each of ImageFileExtensions() in that order. Returns how many were added.
    std::size_t AddImageFolder(const std::string& folder);
    // Takes dropped paths in their order: a folder as AddImageFolder, anything else as
    // AddImageFile. Returns how many entries were added.
    std::size_t AddDroppedPaths(const std::vector<std::string>& paths);

    // Move the entry one place; the result is its position afterwards (unchanged when it is
    // already first or last). Moving does not sort.
    std::size_t MoveUp(std::size_t index);
    std::size_t MoveDown(std::size_t index);
    // Takes the entry at from out and puts it at to (dragging within the list).
    void MoveEntry(std::size_t from, std::size_t to);
    void Remove(std::size_t index);

    // Several selected entries at once. The positions may come in any order and repeat.
    // A block moves one place as a whole, each entry keeping its place among the others
    // moved; nothing moves when one of them is already first (last) or outside the list,
    // so a block stops at the list's ends without closing its gaps.
    bool CanMoveUp(const std::vector<std::size_t>& indices) const;
    bool CanMoveDown(const std::vector<std::size_t>& indices) const;
    // The positions of the entries afterwards, ascending (unchanged when nothing moved).
    std::vector<std::size_t> MoveUp(const std::vector<std::size_t>& indices);
    std::vector<std::size_t> MoveDown(const std::vector<std::size_t>& indices);
    // Takes the entries out and puts them, in their order, before the entry that was at
    // position (at the end for Count() or more): dragging several at once. The positions
    // they are at afterwards, ascending.
    std::vector<std::size_t> MoveBefore(const std::vector<std::size_t>& indices,
                                        std::size_t position);
    // Removes the entries at the positions, ignoring those outside the list.
    void Remove(const std::vector<std::size_t>& indices);

    // Sort the whole list on request; like moving, a later add sorts by the adding rule again.
    // By file name in natural order (file2 before file10), then by folder.
    void SortByName();
    // By the date the photo was taken (Exif DateTimeOriginal, read as local time), else the
    // file's modification time; equal times by name. Entries that cannot be read go last.
    void SortByDateTaken();
    void ReverseOrder();
    // Removes every entry; the project file name stays.
    void Clear();
    // Removes every entry and forgets the project file.
    void New();

    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // The current project file, empty when there is none.
    const std::string& ProjectFileName() const { return ProjectFileNameValue; }
    void SetProjectFileName(const std::string& path) { ProjectFileNameValue = path; }
    // Makes path the project file, empties the list and reads the file into it; the entries
    // keep the file's order. Returns how many entries were left out because their path is
    // longer than the system allows. Raises EProjectFileError; the list then stays empty and
    // the project file name stays set.
    std::size_t OpenProject(const std::string& path);
    // Writes the project file. False, writing nothing, when there is no project file name
    // yet (the caller asks for one and uses SaveProjectAs). Raises EProjectFileError.
    bool SaveProject() const;
    // Makes path the project file and, unless it is empty, writes it.
    void SaveProjectAs(const std::string& path);

private:
    bool AppendImageFile(const std::string& path);
    void SortByFileName();

    std::vector<TImageListEntry> Items;
    std::array<int, ColumnCount> ColumnWidths{DefaultFileNameWidth, DefaultFolderWidth};
    std::string ProjectFileNameValue;
    // Whether Items is known to be in name order (not after moves or reading a project).
    bool Sorted = true;
};

} // namespace mosaro
