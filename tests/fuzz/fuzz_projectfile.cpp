// Project files come from anywhere: any text must either parse or raise the project-file
// error, and a parsed project whose entries all have texts must survive a write and a
// second read unchanged.
#include "core/ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    mosaro::TProjectData project;
    try {
        mosaro::ParseProjectFile(contents, "fuzz.list", project);
    } catch (const mosaro::EProjectFileError&) {
        return 0;
    }
    // An entry that no line names has empty texts, and the format writes no line for those.
    for (const auto& entry : project.Entries) {
        if (entry.FileName.empty() || entry.Folder.empty()) {
            return 0;
        }
    }
    const std::string written = mosaro::FormatProjectFile(project);
    mosaro::TProjectData again;
    mosaro::ParseProjectFile(written, "fuzz.list", again);
    if (mosaro::FormatProjectFile(again) != written) {
        std::abort();
    }
    return 0;
}
