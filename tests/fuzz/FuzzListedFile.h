#pragma once

// Runs the fuzzer's bytes through the job's own reading of a listed file: under a JPEG name and
// under another name, at quality 100 (files kept as they are where they can be) and at a
// quality below it (pictures decoded and re-encoded), so that damaged data reaches the
// re-encoding and copying paths as well as the decoders. Whether the file is refused does not
// matter here; crashes, leaks and sanitizer reports do.
#include "core/ConversionOptions.h"
#include "core/ImagePipeline.h"
#include "pdf/PdfSpool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace mosaro::fuzz {

// A folder of its own for the files, removed when the fuzzer ends.
class TListedFileFolder {
public:
    TListedFileFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mosaro-fuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            __builtin_trap();
        }
        Path = pattern;
    }
    TListedFileFolder(const TListedFileFolder&) = delete;
    TListedFileFolder& operator=(const TListedFileFolder&) = delete;
    ~TListedFileFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }

    std::string Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = (Path / name).string();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path;
    }

private:
    std::filesystem::path Path;
};

inline void PrepareAsListedFile(const std::uint8_t* data, std::size_t size) {
    static const TListedFileFolder folder;
    // Which lower quality the input chooses; 100 is always tried.
    const int lower = 1 + static_cast<int>(size % 99);
    for (const char* name : {"listed.jpg", "listed.pic"}) {
        const std::string path = folder.Write(name, data, size);
        for (const int quality : {100, lower}) {
            TPdfSpool spool;
            TMemoryBudget budget;
            const TPreparedSource source = PrepareSource(
                path, {.JpegQuality = JobJpegQuality(quality), .ReadOrientation = true}, spool,
                &budget);
            (void)source;
        }
    }
}

} // namespace mosaro::fuzz
