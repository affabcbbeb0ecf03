#pragma once

#include <string>
#include <vector>

namespace mosaro {

// Where a conversion job reports how far it is. The window shows it in its status bar,
// the command-line tool on the terminal; tests record the calls.
class TProgressSink {
public:
    TProgressSink() = default;
    TProgressSink(const TProgressSink&) = delete;
    TProgressSink& operator=(const TProgressSink&) = delete;
    virtual ~TProgressSink() = default;

    // A whole percentage 0..100.
    virtual void ShowProgress(int percent) = 0;
    virtual void Repaint() = 0;
    // Lets the window handle pending events while a single-document job runs.
    virtual void ProcessMessages() = 0;

    // Timer1 clears the display one second after a finished job: the sink starts it, and when
    // it fires the owner calls the job's Timer1Timer, which stops it again.
    virtual void StartTimer1() {}
    virtual void StopTimer1() {}

    // The image the job is about to convert (shown beside the percentage where there is room).
    virtual void ShowCurrentFile(const std::string& /*path*/) {}

    // Called once when a job ends, with every listed image that could not be read as a
    // picture, in list order; not called when there was none.
    virtual void ReportUnreadable(const std::vector<std::string>& paths) = 0;
};

} // namespace mosaro
