#pragma once

#include "core/ConversionOptions.h"
#include "ui/ConversionRunner.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace mosaro {

class TMosaroStatusBar;

// What the user sees of a conversion: it runs the job on the runner's thread, moves the
// progress bar, which says "image n of m" while the job runs, and when the job ends shows the
// error or the notices (images that could not be read, outputs written more than once), says
// in the status bar where the result went, opens the result when the options ask for it, and
// empties the progress bar a second after a finished job (Timer1).
class TJobPresenter : public QObject {
    Q_OBJECT
public:
    using TOpener = std::function<void(const std::string& path)>;

    // window: the parent of the boxes; open: how a result is handed to the desktop; show: how
    // it is shown in the file manager (the status bar's link after a job).
    TJobPresenter(QWidget* window, TMosaroStatusBar* statusBar, TOpener open, TOpener show);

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
    void ShowWhereTheResultWent(const TConversionResult& result);
    void ShowCurrentFile(const QString& path);
    void Timer1Timer();

    QWidget* Window;
    TMosaroStatusBar* StatusBar;
    TOpener Open;
    TOpener Show;
    TConversionRunner* Runner;
    QTimer Timer1;
    // The running job's entries, to tell which one it is at.
    std::vector<std::string> Entries;
    std::size_t NextEntry = 0;
    // What the status bar's link shows after a job, as the file system names it.
    std::string ResultPath;
};

} // namespace mosaro
