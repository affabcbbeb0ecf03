#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mosaro {

// Orders of a list of image paths, given as the positions of the paths in their new order.
// Both sorts are stable: paths that compare equal keep their order.

// By file name in natural order (file2 before file10), then by folder.
std::vector<std::size_t> NameOrder(const std::vector<std::string>& paths);

// By the date each photo was taken (Exif DateTimeOriginal, read as local time), else the
// file's modification time; equal times by name as NameOrder. Files that cannot be read go
// last. Each file is read once.
std::vector<std::size_t> DateTakenOrder(const std::vector<std::string>& paths);

// The items rearranged into the order.
template <typename T>
std::vector<T> Rearranged(const std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<T> result;
    result.reserve(order.size());
    for (const std::size_t position : order) {
        result.push_back(items.at(position));
    }
    return result;
}

} // namespace mosaro
