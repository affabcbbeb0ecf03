#pragma once

#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"

#include <QObject>
#include <atomic>
#include <memory>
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
// Progress reaches the window through queued signals; a stop request takes effect at the
// next image. Lives on the window's thread; its signals arrive there.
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
    // Stops the job at its next image and waits for the thread; no Finished follows.
    void StopAndWait();

signals:
    void ProgressChanged(int percent);
    void CurrentFileChanged(const QString& path);
    // The job has ended and its thread is gone (Running() is false again).
    void Finished(const mosaro::TConversionOutcome& outcome);

private:
    class TSink;

    void Finish(const std::shared_ptr<TConversionOutcome>& outcome, unsigned generation);

    std::thread Worker;
    std::atomic<bool> Stop{false};
    // Which job a queued finish belongs to; one abandoned by StopAndWait is ignored.
    unsigned Generation = 0;
};

} // namespace mosaro
