/*
 * Keeps the ordered list of image entries, each a file name, its folder and a third value that
 * starts at 0, together with the project file's name and the column widths. The Sorted flag
 * records whether the entries are in natural file-name order: adding files keeps that order, while
 * every manual reordering clears the flag. Moves of several entries first sort their indices and
 * drop duplicates, then return the positions where the entries ended up. Projects are read and
 * written through ProjectFile, and the current column widths travel with them.
 */
#include "core/ImageList.h"

#include "core/ImageOrder.h"
#include "core/MosaroUtils.h"
#include "core/NaturalOrder.h"
#include "core/ProjectFile.h"

#include <algorithm>
#include <iterator>

namespace mosaro {

// This is the order that SortByFileName and AddImageFile keep, the order the Sorted flag refers
// to.
bool FileNameBefore(const std::string& a, const std::string& b) {
    return NaturalOrderLess(a, b);
}

// The full paths come out in list order, each built by EntryPath.
std::vector<std::string> TImageList::EntryPaths() const {
    std::vector<std::string> paths;
    paths.reserve(Items.size());
    std::transform(Items.begin(), Items.end(), std::back_inserter(paths),
                   [](const TImageListEntry& entry) { return EntryPath(entry); });
    return paths;
}

// Only a regular file that is recognised as an image gets an entry, and it goes at the end with
// Sorted untouched, so callers must put the list back in order themselves.
bool TImageList::AppendImageFile(const std::string& path) {
    if (!IsRegularFile(path) || !IsImageFile(path)) {
        return false;
    }
    Items.push_back(TImageListEntry{FileNamePart(path), FolderPart(path), 0});
    return true;
}

namespace {

bool NameBefore(const TImageListEntry& a, const TImageListEntry& b) {
    return FileNameBefore(a.FileName, b.FileName);
}

} // namespace

// Sorts every entry, so whatever order was set by hand is replaced, while entries with equal names
// keep their relative order.
void TImageList::SortByFileName() {
    std::stable_sort(Items.begin(), Items.end(), NameBefore);
    Sorted = true;
}

// Returns the index the new entry ends up at, or nullopt if the path is not an image file.
std::optional<std::size_t> TImageList::AddImageFile(const std::string& path) {
    if (!AppendImageFile(path)) {
        return std::nullopt;
    }
    // If the list was ordered by hand, the older entries are sorted by file name first, so adding
    // a file gives up that manual order.
    if (!Sorted) {
        // The stable sort keeps the new entry after every equal name, where it was appended.
        TImageListEntry added = std::move(Items.back());
        Items.pop_back();
        SortByFileName();
        Items.push_back(std::move(added));
    }
    // Into a sorted list, inserting after the equal names gives what a stable sort of the
    // appended list gives, without sorting everything for each of many files.
    TImageListEntry added = std::move(Items.back());
    Items.pop_back();
    // For example, with the list [b, a] unsorted and another "a" added, the older entries sort to
    // [a, b], and upper_bound places the new "a" at index 1.
    const auto at = Items.insert(std::upper_bound(Items.begin(), Items.end(), added, NameBefore),
                                 std::move(added));
    return static_cast<std::size_t>(at - Items.begin());
}

// A folder adds every image it holds, and any other path counts only if it is an image file; the
// result is the total number of entries added.
std::size_t TImageList::AddDroppedPaths(const std::vector<std::string>& paths) {
    std::size_t added = 0;
    for (const std::string& path : paths) {
        if (IsDirectory(path)) {
            added += AddImageFolder(path);
        } else if (AddImageFile(path)) {
            ++added;
        }
    }
    return added;
}

// Each extension gets its own folder listing, and the files are appended unsorted.
std::size_t TImageList::AddImageFolder(const std::string& folder) {
    std::size_t added = 0;
    for (const std::string& extension : ImageFileExtensions()) {
        for (const std::string& name : ListFolder(folder, "*" + extension)) {
            if (AppendImageFile(WithTrailingSlash(folder) + name)) {
                ++added;
            }
        }
    }
    // One stable sort at the end orders the list as a sort after every append would.
    if (added > 0) {
        // Sorting the whole list here also reorders entries that were there before, and it sets
        // Sorted.
        SortByFileName();
    }
    return added;
}

// An index that is 0 or past the end is returned unchanged and nothing moves.
std::size_t TImageList::MoveUp(std::size_t index) {
    if (index == 0 || index >= Items.size()) {
        return index;
    }
    std::swap(Items[index - 1], Items[index]);
    Sorted = false;
    return index - 1;
}

std::size_t TImageList::MoveDown(std::size_t index) {
    // This test catches both the last entry and any index past the end, and nothing moves for
    // either.
    if (index + 1 >= Items.size()) {
        return index;
    }
    std::swap(Items[index], Items[index + 1]);
    Sorted = false;
    return index + 1;
}

// The entry is taken out and put back at position to, and the entries in between shift by one: for
// [A,B,C,D], moving 0 to 2 gives [B,C,A,D], and moving 3 to 1 gives [A,D,B,C].
void TImageList::MoveEntry(std::size_t from, std::size_t to) {
    if (from >= Items.size() || to >= Items.size() || from == to) {
        return;
    }
    Sorted = false;
    auto first = Items.begin();
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(first + static_cast<std::ptrdiff_t>(to),
                    first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

// The order comes from what NameOrder gives for the full paths, not from file-name order. Sorted
// is cleared, so the next AddImageFile sorts by file name again.
void TImageList::SortByName() {
    Items = Rearranged(Items, NameOrder(EntryPaths()));
    Sorted = false;
}

void TImageList::SortByDateTaken() {
    Items = Rearranged(Items, DateTakenOrder(EntryPaths()));
    Sorted = false;
}

void TImageList::ReverseOrder() {
    std::reverse(Items.begin(), Items.end());
    Sorted = false;
}

// An index out of range is ignored, and Sorted stays as it was because removing an entry leaves
// the others in their order.
void TImageList::Remove(std::size_t index) {
    if (index < Items.size()) {
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

namespace {

// Removing duplicates makes sure an index listed twice moves or is removed only once.
std::vector<std::size_t> Ascending(std::vector<std::size_t> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

} // namespace

// The whole selection refuses to move if any one entry is at the top or out of range.
bool TImageList::CanMoveUp(const std::vector<std::size_t>& indices) const {
    return !indices.empty() && std::none_of(indices.begin(), indices.end(), [&](std::size_t i) {
        return i == 0 || i >= Items.size();
    });
}

bool TImageList::CanMoveDown(const std::vector<std::size_t>& indices) const {
    return !indices.empty() && std::none_of(indices.begin(), indices.end(),
                                            [&](std::size_t i) { return i + 1 >= Items.size(); });
}

// If the block cannot move, the indices come back sorted and without duplicates, but unchanged.
std::vector<std::size_t> TImageList::MoveUp(const std::vector<std::size_t>& indices) {
    std::vector<std::size_t> moved = Ascending(indices);
    if (!CanMoveUp(moved)) {
        return moved;
    }
    // From the top down each entry trades places with the one above it, which is either
    // unselected or an entry of the block that has just moved up itself.
    for (std::size_t& index : moved) {
        std::swap(Items[index - 1], Items[index]);
        --index;
    }
    Sorted = false;
    return moved;
}

std::vector<std::size_t> TImageList::MoveDown(const std::vector<std::size_t>& indices) {
    std::vector<std::size_t> moved = Ascending(indices);
    if (!CanMoveDown(moved)) {
        return moved;
    }
    // Going from the bottom up, each entry swaps with the one below it, which is either unselected
    // or has already moved down itself.
    std::for_each(moved.rbegin(), moved.rend(), [this](std::size_t& index) {
        std::swap(Items[index], Items[index + 1]);
        ++index;
    });
    Sorted = false;
    return moved;
}

// The position is an index in the current list, and the block keeps its own order. For example,
// with A to E, moving {1,3} before 4 gives staying_before 2 and to 2: the rest is A,C,E, the
// result is A,C,B,D,E, and the return is {2,3}.
std::vector<std::size_t> TImageList::MoveBefore(const std::vector<std::size_t>& indices,
                                                std::size_t position) {
    std::vector<std::size_t> moving = Ascending(indices);
    // Indices past the end are dropped.
    moving.erase(std::lower_bound(moving.begin(), moving.end(), Items.size()), moving.end());
    position = std::min(position, Items.size());
    // Where the block goes among the entries that stay.
    const auto staying_before = static_cast<std::size_t>(
        std::lower_bound(moving.begin(), moving.end(), position) - moving.begin());
    const std::size_t to = position - staying_before;
    std::vector<TImageListEntry> block;
    std::vector<TImageListEntry> rest;
    for (std::size_t index = 0, next = 0; index < Items.size(); ++index) {
        if (next < moving.size() && moving[next] == index) {
            block.push_back(std::move(Items[index]));
            ++next;
        } else {
            rest.push_back(std::move(Items[index]));
        }
    }
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(to),
                std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    Items = std::move(rest);
    std::vector<std::size_t> moved(moving.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i] = to + i;
    }
    // When the new positions equal the old ones the list has not changed, so Sorted is kept.
    if (moved != moving) {
        Sorted = false;
    }
    return moved;
}

void TImageList::Remove(const std::vector<std::size_t>& indices) {
    const std::vector<std::size_t> removed = Ascending(indices);
    // From the back, so the positions still to remove stay where they were.
    std::for_each(removed.rbegin(), removed.rend(), [this](std::size_t index) { Remove(index); });
}

// An empty list counts as sorted, so files added next are simply placed in order.
void TImageList::Clear() {
    Items.clear();
    Sorted = true;
}

// The project file name is forgotten as well, so SaveProject returns false until SaveProjectAs
// names a file.
void TImageList::New() {
    Items.clear();
    Sorted = true;
    ProjectFileNameValue.clear();
}

// Any column outside 0 to ColumnCount minus 1 reads as width 0, and setting it does nothing.
int TImageList::ColumnWidth(int column) const {
    return (column >= 0 && column < ColumnCount) ? ColumnWidths.at(column) : 0;
}

void TImageList::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < ColumnCount) {
        ColumnWidths.at(column) = width;
    }
}

// The current widths are handed in with the project data, and whatever comes back replaces them.
// The entries keep the order they were saved in, so Sorted is cleared. The return value is the
// number of entries ReadProjectFile skipped.
std::size_t TImageList::OpenProject(const std::string& path) {
    ProjectFileNameValue = path;
    Items.clear();
    Sorted = true;
    TProjectData project;
    project.ColumnWidths = ColumnWidths;
    ReadProjectFile(path, project);
    Items = std::move(project.Entries);
    Sorted = false;
    ColumnWidths = project.ColumnWidths;
    return project.SkippedEntries;
}

// Returns false only when no file name is set, and true once WriteProjectFile has returned.
bool TImageList::SaveProject() const {
    if (ProjectFileNameValue.empty()) {
        return false;
    }
    TProjectData project;
    project.Entries = Items;
    project.ColumnWidths = ColumnWidths;
    WriteProjectFile(ProjectFileNameValue, project);
    return true;
}

// An empty path clears the project file name and writes nothing.
void TImageList::SaveProjectAs(const std::string& path) {
    ProjectFileNameValue = path;
    if (!path.empty()) {
        SaveProject();
    }
}

} // namespace mosaro
