#pragma once

#include "core/ProgressSink.h"

#include <cstdio>
#include <string>

namespace mosaro {

// Shows a job's progress as one line on a terminal: a bar, the percentage and the current
// file, redrawn in place. When not enabled it draws nothing.
class TTerminalProgress : public TProgressSink {
public:
    TTerminalProgress(std::FILE* terminal, bool enabled);
    ~TTerminalProgress() override;

    void ShowProgress(int percent) override;
    void ShowCurrentFile(const std::string& path) override;

    // Removes the line, so that messages that follow start on a clean line.
    void Clear();

private:
    void Repaint();
    int Columns() const;

    std::FILE* Terminal;
    bool Enabled;
    bool Drawn = false;
    int Percent = 0;
    std::string CurrentFile;
};

} // namespace mosaro
