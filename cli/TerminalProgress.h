#pragma once

#include "core/ProgressSink.h"

#include <cstdio>
#include <string>
#include <vector>

namespace mosaro {

// Shows a job's progress as one line on a terminal: a bar, the percentage and the current
// file, redrawn in place. When not enabled it draws nothing. Unreadable images are kept for
// the tool to name when the job has ended.
class TTerminalProgress : public TProgressSink {
public:
    TTerminalProgress(std::FILE* terminal, bool enabled);
    ~TTerminalProgress() override;

    void ShowProgress(int percent) override;
    void Repaint() override;
    void ProcessMessages() override {}
    void ShowCurrentFile(const std::string& path) override;
    void ReportUnreadable(const std::vector<std::string>& paths) override;

    // Removes the line, so that messages that follow start on a clean line.
    void Clear();

    const std::vector<std::string>& Unreadable() const { return UnreadablePaths; }

private:
    int Columns() const;

    std::FILE* Terminal;
    bool Enabled;
    bool Drawn = false;
    int Percent = 0;
    std::string CurrentFile;
    std::vector<std::string> UnreadablePaths;
};

} // namespace mosaro
