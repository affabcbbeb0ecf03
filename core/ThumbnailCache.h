#pragma once

#include "core/Thumbnail.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace mosaro {

// Thumbnails by path, each valid for the file's size and modification time it was made from,
// within a bound on the bytes they hold: adding beyond it lets go of those used longest ago.
// Used from one thread.
class TThumbnailCache {
public:
    explicit TThumbnailCache(std::uint64_t maxBytes);

    // The path's thumbnail whatever the file's stamp, and makes it the last one used; null
    // when there is none.
    std::shared_ptr<const TThumbnail> Find(const std::string& path);
    // Whether the path's thumbnail was made from the file as stamped.
    bool Holds(const std::string& path, const TFileStamp& stamp) const;
    // Keeps the thumbnail for its path, in place of any earlier one. One larger than the bound
    // is not kept.
    void Put(const std::string& path, std::shared_ptr<const TThumbnail> thumbnail);
    // Lets go of every thumbnail whose path is not among these.
    void KeepOnly(const std::unordered_set<std::string>& paths);
    void Clear();

    std::uint64_t Bytes() const { return HeldBytes; }
    std::size_t Count() const { return Entries.size(); }

private:
    struct TEntry {
        std::shared_ptr<const TThumbnail> Thumbnail;
        std::list<std::string>::iterator Use;
    };
    void Erase(std::unordered_map<std::string, TEntry>::iterator entry);

    std::uint64_t MaxBytes;
    std::uint64_t HeldBytes = 0;
    std::unordered_map<std::string, TEntry> Entries;
    // Paths from the one used longest ago to the last one used.
    std::list<std::string> Uses;
};

} // namespace mosaro
