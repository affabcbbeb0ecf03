/*
 * Runs one conversion job on a worker thread and hands its reports to the Qt thread. The job's
 * sink and the worker's final outcome are pushed as TReport items onto a mutex-guarded queue, and
 * each push bumps an eventfd. A QSocketNotifier on that fd calls Deliver on the runner's thread,
 * and Deliver emits the signals. Every job gets a generation number, and reports whose generation
 * no longer matches are skipped, so leftovers of a stopped job never reach receivers.
 */
#include "ui/ConversionRunner.h"

#include "base/MosaroError.h"
#include "core/ProgressSink.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cstdint>
#include <exception>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace mosaro {

// Everything the job reports goes to the runner's queue.
class TConversionRunner::TSink : public TProgressSink {
public:
    // Keeps a reference to the runner's atomic stop flag, so the job sees RequestStop without a
    // lock.
    TSink(TConversionRunner* runner, unsigned generation, const std::atomic<bool>& stop)
        : Runner(runner), Generation(generation), Stop(stop) {}

    void ShowProgress(int percent) override {
        TReport report;
        report.Generation = Generation;
        report.Percent = percent;
        Runner->Post(std::move(report));
    }
    void ShowCurrentFile(const std::string& path) override {
        TReport report;
        report.Generation = Generation;
        report.File = path;
        Runner->Post(std::move(report));
    }
    bool StopRequested() override { return Stop.load(); }

private:
    TConversionRunner* Runner;
    unsigned Generation;
    const std::atomic<bool>& Stop;
};

TConversionRunner::TConversionRunner(QObject* parent)
    : QObject(parent), WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (WakeFd < 0) {
        throw EMosaroError("The conversion cannot report to the window: no event counter");
    }
    Wake = std::make_unique<QSocketNotifier>(WakeFd, QSocketNotifier::Read);
    connect(Wake.get(), &QSocketNotifier::activated, this, &TConversionRunner::Deliver);
}

// The worker is joined first so no Post touches the fd, then the notifier is dropped before the fd
// it watches is closed.
TConversionRunner::~TConversionRunner() {
    StopAndWait();
    Wake.reset();
    close(WakeFd);
}

// Does nothing and returns false while a job is running. Generation is raised before the thread
// starts, so the sink and the end report carry the new number.
bool TConversionRunner::Start(std::vector<std::string> entryPaths, std::string fileNameText,
                              TConversionOptions options) {
    if (Running()) {
        return false;
    }
    Stop = false;
    const unsigned generation = ++Generation;
    Worker = std::thread([this, generation, entries = std::move(entryPaths),
                          name = std::move(fileNameText), options = std::move(options)]() mutable {
        auto outcome = std::make_shared<TConversionOutcome>();
        try {
            TSink sink(this, generation, Stop);
            outcome->Result =
                RunConversionJob(std::move(entries), std::move(name), std::move(options), sink);
        } catch (const EConversionError& error) {
            // An EConversionError keeps the partial result it carries, while another
            // std::exception leaves Result at its default and sets only the message.
            outcome->Result = error.Result();
            outcome->Failed = true;
            outcome->ErrorMessage = error.what();
        } catch (const std::exception& error) {
            outcome->Failed = true;
            outcome->ErrorMessage = error.what();
        }
        TReport end;
        end.Generation = generation;
        end.Outcome = std::move(outcome);
        // The end report is posted on success and on failure alike, so Deliver always gets the
        // chance to join the thread.
        Post(std::move(end));
    });
    return true;
}

void TConversionRunner::RequestStop() {
    Stop = true;
}

void TConversionRunner::StopAndWait() {
    if (!Worker.joinable()) {
        return;
    }
    // Setting the flag lets the job stop at its next check before the join waits for it. Raising
    // Generation afterwards makes Deliver skip any reports the old job left in the queue.
    Stop = true;
    Worker.join();
    ++Generation;
}

void TConversionRunner::Post(TReport report) {
    {
        const std::lock_guard<std::mutex> lock(QueueLock);
        Queue.push_back(std::move(report));
    }
    const std::uint64_t one = 1;
    // The counter only wakes the runner's thread; a full counter is awake already.
    [[maybe_unused]] const ssize_t written = write(WakeFd, &one, sizeof one);
}

void TConversionRunner::Deliver() {
    std::uint64_t count = 0;
    // Reading resets the eventfd counter to zero, so one call handles every post made so far. The
    // whole queue is then swapped out under the lock.
    [[maybe_unused]] const ssize_t read = ::read(WakeFd, &count, sizeof count);
    std::vector<TReport> reports;
    {
        const std::lock_guard<std::mutex> lock(QueueLock);
        reports.swap(Queue);
    }
    // A receiver may start the next job, stop this one or close the window on the way.
    const QPointer<TConversionRunner> alive(this);
    for (TReport& report : reports) {
        if (alive.isNull()) {
            return;
        }
        if (report.Generation != Generation) {
            continue;
        }
        if (report.Outcome) {
            // The end report is the worker's last step, so the join returns promptly. The thread
            // is joined before Finished, so a receiver can start the next job.
            if (Worker.joinable()) {
                Worker.join();
            }
            emit Finished(*report.Outcome);
        } else if (report.Percent >= 0) {
            emit ProgressChanged(report.Percent);
        } else {
            emit CurrentFileChanged(QString::fromStdString(report.File));
        }
    }
}

} // namespace mosaro
