/*
 * Builds an entry's full path from its folder and file name, adding a separator when needed.
 */
#include "core/ImageListEntry.h"

#include "core/MosaroUtils.h"

namespace mosaro {

std::string EntryPath(const TImageListEntry& entry) {
    if (entry.Folder.empty()) {
        return entry.FileName;
    }
    return WithTrailingSlash(entry.Folder) + entry.FileName;
}

} // namespace mosaro
