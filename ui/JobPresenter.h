#pragma once

#include "core/ConversionOptions.h"
#include "ui/ConversionRunner.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QProgressBar;
class QWidget;

namespace mosaro {

// What the user sees of a conversion: it runs the job on the runner's thread, moves the
// progress bar, and when the job ends shows the error or the notices (images that could not be
// read, outputs written more than once), opens the result when the options ask for it, and
// empties the progress bar a second after a finished job (Timer1).
class TJobPresenter : public QObject {
    Q_OBJECT
public:
    using TOpener = std::function<void(const std::string& path)>;

    // window: the parent of the boxes; progress: the status bar's progress panel; open: how a
    // result is handed to the desktop.
    TJobPresenter(QWidget* window, QProgressBar* progress, TOpener open);

    bool Running() const { return Runner->Running(); }
    // Starts a job on copies of what it is given; nothing when one runs already.
    void Start(std::vector<std::string> entryPaths, std::string fileNameText,
               TConversionOptions options);
    // The job stops before its next image; Finished follows.
    void RequestStop() { Runner->RequestStop(); }
    // The job stops at its next image and its thread is gone on return; nothing follows.
    void StopAndWait() { Runner->StopAndWait(); }

signals:
    // A job has ended (stopped, failed or done) and what it left has been shown.
    void Finished();

private:
    void JobEnded(const TConversionOutcome& outcome);
    void ShowJobNotices(const TConversionResult& result);
    void Timer1Timer();

    QWidget* Window;
    QProgressBar* Progress;
    TOpener Open;
    TConversionRunner* Runner;
    QTimer Timer1;
};

} // namespace mosaro
