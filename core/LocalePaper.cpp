#include "core/LocalePaper.h"

#include "core/PaperSize.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <langinfo.h>
#include <optional>
#include <string_view>

namespace mosaro {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The paper of the locale the environment names for LC_PAPER; none when that is the C
// locale (which says A4 only because it must say something) or not installed.
std::optional<std::string> LocalePaper() {
    std::string name = Variable("LC_ALL");
    if (name.empty()) {
        name = Variable("LC_PAPER");
    }
    if (name.empty()) {
        name = Variable("LANG");
    }
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) {
        return std::nullopt;
    }
    locale_t locale = newlocale(LC_PAPER_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return std::nullopt;
    }
    // These two items are numbers (millimetres) handed over in the pointer's place.
    const auto millimetres = [locale](nl_item item) {
        return static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(item, locale)));
    };
    const int width = millimetres(_NL_PAPER_WIDTH);
    const int height = millimetres(_NL_PAPER_HEIGHT);
    freelocale(locale);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return PaperOfSize(width, height).Text;
}

// The first word of the paper file that is not a comment, when it names a paper.
std::optional<std::string> PaperFilePaper() {
    std::string path = Variable("PAPERCONF");
    if (path.empty()) {
        path = "/etc/papersize";
    }
    std::ifstream file(path);
    std::string line;
    // A paper file is a line or two; a long one is not a paper file.
    for (int lines = 0; lines < 64 && std::getline(file, line); ++lines) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const std::size_t end = line.find_first_of(" \t\r", start);
        const auto paper = ParsePaper(std::string_view(line).substr(start, end - start));
        // "Fit page to image" is Mosaro's own choice, not a paper a system names.
        if (paper && paper->Kind == TPaper::TKind::Named) {
            return paper->Text;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string SystemDefaultPaper() {
    if (auto paper = LocalePaper()) {
        return *paper;
    }
    if (auto paper = PaperFilePaper()) {
        return *paper;
    }
    return DefaultPaper().Text;
}

} // namespace mosaro
