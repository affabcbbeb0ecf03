#pragma once

#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mosaro {

// How a job ended: its result, or the message of the error that ended it.
struct TConversionOutcome {
    TConversionResult Result;
    bool Failed = false;
    std::string ErrorMessage;
};

// Runs conversion jobs on a thread of their own so the window answers while one runs. The job
// works on copies of the entries, the file-name text and the options taken when it starts.
// A stop request takes effect at the next image. Lives on the window's thread; its signals
// arrive there.
//
// What the job reports waits in a queue guarded by a mutex, and the job's thread wakes the
// runner's through an event counter (eventfd): the job's thread touches no Qt object, so every
// hand-over is one that ThreadSanitizer sees.
class TConversionRunner : public QObject {
    Q_OBJECT
public:
    explicit TConversionRunner(QObject* parent = nullptr);
    TConversionRunner(const TConversionRunner&) = delete;
    TConversionRunner& operator=(const TConversionRunner&) = delete;
    // Stops a running job and waits for it.
    ~TConversionRunner() override;

    // Starts a job; false when one is running already.
    bool Start(std::vector<std::string> entryPaths, std::string fileNameText,
               TConversionOptions options);
    bool Running() const { return Worker.joinable(); }
    // Asks the job to stop before its next image; Finished still follows.
    void RequestStop();
    // Stops the job at its next image and waits for the thread; nothing it reported after
    // its start is delivered any more, Finished included.
    void StopAndWait();

signals:
    void ProgressChanged(int percent);
    void CurrentFileChanged(const QString& path);
    // The job has ended and its thread is gone (Running() is false again).
    void Finished(const mosaro::TConversionOutcome& outcome);

private:
    class TSink;
    // One thing a job reported, tagged with the job it belongs to.
    struct TReport {
        unsigned Generation = 0;
        int Percent = -1;
        std::string File;
        std::shared_ptr<TConversionOutcome> Outcome; // set: the job has ended
    };

    // On the job's thread: queues the report and wakes the runner's thread.
    void Post(TReport report);
    // On the runner's thread: hands on what the current job reported, in order.
    void Deliver();

    std::thread Worker;
    std::atomic<bool> Stop{false};
    // Which job the reports belong to; those of a job abandoned by StopAndWait are dropped.
    unsigned Generation = 0;
    std::mutex QueueLock;
    std::vector<TReport> Queue;
    int WakeFd = -1;
    std::unique_ptr<QSocketNotifier> Wake;
};

} // namespace mosaro
