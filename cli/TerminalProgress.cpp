#include "cli/TerminalProgress.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mosaro {

TTerminalProgress::TTerminalProgress(std::FILE* terminal, bool enabled)
    : Terminal(terminal), Enabled(enabled) {}

TTerminalProgress::~TTerminalProgress() {
    Clear();
}

void TTerminalProgress::ShowProgress(int percent) {
    percent = std::clamp(percent, 0, 100);
    // A long list reports the same figure many times: the line changes only with it.
    if (percent != Percent || !Drawn) {
        Percent = percent;
        Repaint();
    }
}

void TTerminalProgress::ShowCurrentFile(const std::string& path) {
    const auto slash = path.rfind('/');
    CurrentFile = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name may hold control characters; written raw they would move the cursor or send
    // escape sequences to the terminal.
    for (char& c : CurrentFile) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
            c = '?';
        }
    }
    // Show the file while it is being converted, not only once it is done.
    Repaint();
}

void TTerminalProgress::Repaint() {
    if (!Enabled) {
        return;
    }
    constexpr int barWidth = 30;
    const int filled = Percent * barWidth / 100;
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '-');
    line += "] ";
    const std::string figure = std::to_string(Percent) + "%";
    line.append(4 - std::min<std::size_t>(4, figure.size()), ' ');
    line += figure;
    if (!CurrentFile.empty()) {
        line += "  ";
        // Keep the line within the terminal so that it never wraps and breaks the redraw.
        const std::size_t room = static_cast<std::size_t>(std::max(0, Columns() - 1));
        const std::size_t used = line.size() - 1;
        if (used < room) {
            std::size_t cut = std::min(CurrentFile.size(), room - used);
            // Never split a UTF-8 sequence: back off over continuation bytes.
            while (cut > 0 && cut < CurrentFile.size() &&
                   (static_cast<unsigned char>(CurrentFile[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            line += CurrentFile.substr(0, cut);
        }
    }
    line += "\x1b[K";
    std::fputs(line.c_str(), Terminal);
    std::fflush(Terminal);
    Drawn = true;
}

void TTerminalProgress::Clear() {
    if (Drawn) {
        std::fputs("\r\x1b[K", Terminal);
        std::fflush(Terminal);
        Drawn = false;
    }
}

int TTerminalProgress::Columns() const {
    winsize size{};
    if (ioctl(fileno(Terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

} // namespace mosaro
