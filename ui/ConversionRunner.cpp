#include "ui/ConversionRunner.h"

#include "core/ProgressSink.h"

#include <exception>

namespace mosaro {

// Everything the job reports goes to the runner's thread as a queued call; a call that is
// still queued when the runner goes away is dropped with it.
class TConversionRunner::TSink : public TProgressSink {
public:
    TSink(TConversionRunner* runner, const std::atomic<bool>& stop) : Runner(runner), Stop(stop) {}

    void ShowProgress(int percent) override {
        TConversionRunner* runner = Runner;
        QMetaObject::invokeMethod(
            runner, [runner, percent] { emit runner->ProgressChanged(percent); },
            Qt::QueuedConnection);
    }
    void ShowCurrentFile(const std::string& path) override {
        TConversionRunner* runner = Runner;
        QString text = QString::fromStdString(path);
        QMetaObject::invokeMethod(
            runner, [runner, text] { emit runner->CurrentFileChanged(text); },
            Qt::QueuedConnection);
    }
    bool StopRequested() override { return Stop.load(); }

private:
    TConversionRunner* Runner;
    const std::atomic<bool>& Stop;
};

TConversionRunner::TConversionRunner(QObject* parent) : QObject(parent) {}

TConversionRunner::~TConversionRunner() {
    StopAndWait();
}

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
            TSink sink(this, Stop);
            outcome->Result =
                RunConversionJob(std::move(entries), std::move(name), std::move(options), sink);
        } catch (const EConversionError& error) {
            outcome->Result = error.Result();
            outcome->Failed = true;
            outcome->ErrorMessage = error.what();
        } catch (const std::exception& error) {
            outcome->Failed = true;
            outcome->ErrorMessage = error.what();
        }
        QMetaObject::invokeMethod(
            this, [this, outcome, generation] { Finish(outcome, generation); },
            Qt::QueuedConnection);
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
    Stop = true;
    Worker.join();
    ++Generation;
}

void TConversionRunner::Finish(const std::shared_ptr<TConversionOutcome>& outcome,
                               unsigned generation) {
    if (generation != Generation) {
        return;
    }
    if (Worker.joinable()) {
        Worker.join();
    }
    emit Finished(*outcome);
}

} // namespace mosaro
