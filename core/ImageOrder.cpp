/*
 * Computes the two list orders as permutations of positions, leaving the callers to rearrange
 * their items with Rearranged. Both orders break ties by CompareByName, file name first and folder
 * second. The date order reads each file once to get its key before sorting.
 */
#include "core/ImageOrder.h"

#include "codec/ExifReader.h"
#include "core/MosaroUtils.h"
#include "core/NaturalOrder.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <numeric>
#include <sys/stat.h>

namespace mosaro {

namespace {

// Negative, zero or positive like CompareNaturalOrder; the folder is compared only when the file
// names are equal.
int CompareByName(const std::string& a, const std::string& b) {
    const int byName = CompareNaturalOrder(FileNamePart(a), FileNamePart(b));
    return byName != 0 ? byName : CompareNaturalOrder(FolderPart(a), FolderPart(b));
}

// When the picture was taken, in nanoseconds since the epoch: the Exif date as local time,
// else the file's modification time; the largest value when neither can be had.
std::int64_t DateTakenKey(const std::string& path) {
    constexpr std::int64_t NanosecondsPerSecond = 1000000000;
    if (const auto taken = ReadExifInfoFromFile(path).DateTaken) {
        std::tm local{};
        local.tm_year = taken->Year - 1900;
        local.tm_mon = taken->Month - 1;
        local.tm_mday = taken->Day;
        local.tm_hour = taken->Hour;
        local.tm_min = taken->Minute;
        local.tm_sec = taken->Second;
        // A negative tm_isdst lets mktime decide whether daylight saving applies at that local
        // time.
        local.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&local);
        // mktime signals a time it cannot represent with -1; the modification time is then used
        // instead.
        if (seconds != static_cast<std::time_t>(-1)) {
            return static_cast<std::int64_t>(seconds) * NanosecondsPerSecond;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        // Seconds and nanoseconds are combined, so a file changed 5.25 s after the epoch gives
        // 5,250,000,000.
        return static_cast<std::int64_t>(status.st_mtim.tv_sec) * NanosecondsPerSecond +
               status.st_mtim.tv_nsec;
    }
    // The largest key puts a file with neither an Exif date nor a stat result after every readable
    // one.
    return std::numeric_limits<std::int64_t>::max();
}

std::vector<std::size_t> Positions(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

} // namespace

std::vector<std::size_t> NameOrder(const std::vector<std::string>& paths) {
    std::vector<std::size_t> order = Positions(paths.size());
    // stable_sort keeps paths that compare equal, such as the same path listed twice, in their
    // list order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareByName(paths[a], paths[b]) < 0;
    });
    return order;
}

std::vector<std::size_t> DateTakenOrder(const std::vector<std::string>& paths) {
    // Keys are computed before sorting so the comparator never reads a file; each path is read
    // exactly once.
    std::vector<std::int64_t> keys;
    keys.reserve(paths.size());
    for (const std::string& path : paths) {
        keys.push_back(DateTakenKey(path));
    }
    std::vector<std::size_t> order = Positions(paths.size());
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) {
            return keys[a] < keys[b];
        }
        // Two files with the same key, such as copies with equal modification times, fall back to
        // the name order.
        return CompareByName(paths[a], paths[b]) < 0;
    });
    return order;
}

} // namespace mosaro
