#pragma once

#include <csignal>
#include <string>
#include <thread>

namespace mosaro {

// A private folder in $TMPDIR (else /tmp) that holds the PDF written for standard output
// until it is copied there; removed with whatever it holds, also when an interrupt, a hang-up
// or a termination ends the tool: while the folder exists those signals are taken by a
// thread of its own, which removes the folder and then ends the tool by the same signal.
// Made before any other thread starts, so that every thread leaves the signals to it.
class TScratchOutput {
public:
    TScratchOutput();
    ~TScratchOutput();
    TScratchOutput(const TScratchOutput&) = delete;
    TScratchOutput& operator=(const TScratchOutput&) = delete;

    std::string File() const { return Folder + "/Document.pdf"; }

private:
    void WatchSignals() const;
    void RemoveFolder() const;

    std::string Folder;
    sigset_t Watched{};
    sigset_t Previous{};
    int SignalFd = -1;
    int StopFd = -1;
    std::thread Watcher;
};

} // namespace mosaro
