#include "cli/ScratchOutput.h"

#include "base/FileIO.h"
#include "base/MosaroError.h"
#include "core/MosaroUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace mosaro {

TScratchOutput::TScratchOutput() {
    sigemptyset(&Watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&Watched, signal);
    }
    // Blocked before the folder exists, the signals stay blocked in every thread started from
    // now on and wait for the watcher to read them: none can end the tool with the folder left.
    pthread_sigmask(SIG_BLOCK, &Watched, &Previous);
    try {
        SignalFd = ::signalfd(-1, &Watched, SFD_CLOEXEC);
        StopFd = ::eventfd(0, EFD_CLOEXEC);
        if (SignalFd < 0 || StopFd < 0) {
            throw EMosaroError("cannot watch for signals: " + SystemReason(errno));
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mosaro-cli.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw EMosaroError("cannot make a temporary folder in " + FolderPart(pattern) + ": " +
                               SystemReason(errno));
        }
        Folder = pattern;
        Watcher = std::thread([this] { WatchSignals(); });
    } catch (...) {
        if (!Folder.empty()) {
            RemoveFolder();
        }
        for (const int fd : {SignalFd, StopFd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
        throw;
    }
}

TScratchOutput::~TScratchOutput() {
    const std::uint64_t stop = 1;
    if (::write(StopFd, &stop, sizeof stop) == sizeof stop) {
        Watcher.join();
    } else {
        Watcher.detach();
    }
    RemoveFolder();
    ::close(SignalFd);
    ::close(StopFd);
    // A signal that came since the watcher stopped is delivered now, and ends the tool as
    // it would have without the folder.
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

void TScratchOutput::RemoveFolder() const {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

void TScratchOutput::WatchSignals() const {
    pollfd waiting[] = {{SignalFd, POLLIN, 0}, {StopFd, POLLIN, 0}};
    signalfd_siginfo received{};
    while (true) {
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((waiting[1].revents & POLLIN) != 0) {
            return;
        }
        if ((waiting[0].revents & POLLIN) != 0 &&
            ::read(SignalFd, &received, sizeof received) == sizeof received) {
            break;
        }
    }
    // The signal is acted on as if nobody had caught it, once the folder is gone.
    RemoveFolder();
    const int signal = static_cast<int>(received.ssi_signo);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Reached only when the signal does not end the process (its default was changed).
    std::_Exit(128 + signal);
}

} // namespace mosaro
