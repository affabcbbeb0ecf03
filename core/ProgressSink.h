#pragma once

#include <string>

namespace mosaro {

// Where a conversion job reports how far it is. The job may run on a worker thread, and it
// calls every member from that thread: the window hands the calls on to its own thread, the
// command-line tool draws on the terminal, tests record them.
class TProgressSink {
public:
    TProgressSink() = default;
    TProgressSink(const TProgressSink&) = delete;
    TProgressSink& operator=(const TProgressSink&) = delete;
    virtual ~TProgressSink() = default;

    // A whole percentage 0..100.
    virtual void ShowProgress(int percent) = 0;
    // The image the job is about to convert.
    virtual void ShowCurrentFile(const std::string& /*path*/) {}
    // Asked between images: true ends the job there, leaving no partial file.
    virtual bool StopRequested() { return false; }
};

} // namespace mosaro
