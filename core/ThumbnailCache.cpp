/*
 * Keeps thumbnails in a map by path beside a list of paths in order of use. Each map entry holds
 * an iterator to its own list node, so moving or erasing a path needs no search of the list.
 * HeldBytes is the sum of Bytes() of the held thumbnails: it is added to in Put and taken back in
 * Erase.
 */
#include "core/ThumbnailCache.h"

#include <iterator>
#include <utility>

namespace mosaro {

TThumbnailCache::TThumbnailCache(std::uint64_t maxBytes) : MaxBytes(maxBytes) {}

std::shared_ptr<const TThumbnail> TThumbnailCache::Find(const std::string& path) {
    const auto found = Entries.find(path);
    if (found == Entries.end()) {
        return nullptr;
    }
    // splice moves the node to the end without invalidating the iterator stored in the entry.
    Uses.splice(Uses.end(), Uses, found->second.Use);
    return found->second.Thumbnail;
}

bool TThumbnailCache::Holds(const std::string& path, const TFileStamp& stamp) const {
    const auto found = Entries.find(path);
    // Looking a path up here leaves its place in the order of use unchanged.
    return found != Entries.end() && found->second.Thumbnail->Stamp == stamp;
}

void TThumbnailCache::Put(const std::string& path, std::shared_ptr<const TThumbnail> thumbnail) {
    const auto found = Entries.find(path);
    if (found != Entries.end()) {
        Erase(found);
    }
    const std::uint64_t bytes = thumbnail->Bytes();
    // The earlier thumbnail has already been erased, so a thumbnail above the bound leaves the
    // path with none.
    if (bytes > MaxBytes) {
        return;
    }
    // Example: with a bound of 100 and two held thumbnails of 40, adding 50 lets go of the older
    // one, leaving 40 + 50 = 90.
    while (HeldBytes + bytes > MaxBytes && !Uses.empty()) {
        Erase(Entries.find(Uses.front()));
    }
    Uses.push_back(path);
    Entries.emplace(path, TEntry{std::move(thumbnail), std::prev(Uses.end())});
    HeldBytes += bytes;
}

void TThumbnailCache::KeepOnly(const std::unordered_set<std::string>& paths) {
    for (auto entry = Entries.begin(); entry != Entries.end();) {
        // The next iterator is taken before Erase, because Erase invalidates the current one.
        const auto next = std::next(entry);
        if (paths.count(entry->first) == 0) {
            Erase(entry);
        }
        entry = next;
    }
}

void TThumbnailCache::Clear() {
    Entries.clear();
    Uses.clear();
    HeldBytes = 0;
}

void TThumbnailCache::Erase(std::unordered_map<std::string, TEntry>::iterator entry) {
    HeldBytes -= entry->second.Thumbnail->Bytes();
    Uses.erase(entry->second.Use);
    Entries.erase(entry);
}

} // namespace mosaro
