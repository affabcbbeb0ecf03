/*
 * Runs one conversion on a TConversionRunner and shows its course in the status bar. Start clears
 * the last result, keeps a copy of the entry paths and starts the runner. The runner's progress
 * and current-file signals update the bar, and its Finished signal leads to JobEnded, which
 * reports an error, a stop or a success. On success it shows where the PDFs went, lists any
 * notices in a message box and may open the result. ResultPath holds the shown file or folder,
 * which the status bar's link opens on request. After a success, Timer1 returns the progress bar
 * to zero after a second.
 */
#include "ui/JobPresenter.h"

#include "base/MosaroError.h"
#include "core/MosaroUtils.h"
#include "ui/ErrorDisplay.h"
#include "ui/MosaroStatusBar.h"
#include "ui/QtChild.h"
#include "ui/ShownPath.h"

#include <QProgressBar>
#include <QStringList>
#include <algorithm>
#include <set>
#include <utility>

namespace mosaro {

namespace {

// The notices after a job name at most this many files; the rest are counted.
constexpr std::size_t NoticeLines = 15;

// Each line starts with a newline so the list follows its heading; 20 lines give 15 lines and "...
// and 5 more".
QString NoticeList(const std::vector<QString>& lines) {
    QString text;
    const std::size_t shown = std::min(lines.size(), NoticeLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += QStringLiteral("\n") + lines[i];
    }
    if (lines.size() > shown) {
        text += QStringLiteral("\n... and %1 more").arg(lines.size() - shown);
    }
    return text;
}

QString Shown(const std::string& path) {
    return ShownPath(PathText(path));
}

// Drops a trailing '/' from FolderPart's result unless the folder is the root "/" alone, which
// keeps its slash.
std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace

TJobPresenter::TJobPresenter(QWidget* window, TMosaroStatusBar* statusBar, TOpener open,
                             TOpener show)
    : QObject(window), Window(window), StatusBar(statusBar), Open(std::move(open)),
      Show(std::move(show)), Runner(MakeChild<TConversionRunner>(this)) {
    connect(Runner, &TConversionRunner::ProgressChanged, this,
            [this](int percent) { StatusBar->Progress()->setValue(percent); });
    connect(Runner, &TConversionRunner::CurrentFileChanged, this, &TJobPresenter::ShowCurrentFile);
    connect(StatusBar, &TMosaroStatusBar::ShowResultRequested, this, [this] { Show(ResultPath); });
    connect(Runner, &TConversionRunner::Finished, this, &TJobPresenter::JobEnded);
    // Timer1Timer stops the timer on its first timeout, so each start resets the bar once.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TJobPresenter::Timer1Timer);
}

void TJobPresenter::Start(std::vector<std::string> entryPaths, std::string fileNameText,
                          TConversionOptions options) {
    // A Start while a job runs is ignored.
    if (Running()) {
        return;
    }
    Timer1.stop();
    StatusBar->ClearResult();
    StatusBar->Progress()->setValue(0);
    // The copy is taken before entryPaths is moved into the runner; ShowCurrentFile counts against
    // it.
    Entries = entryPaths;
    NextEntry = 0;
    if (Runner->Start(std::move(entryPaths), std::move(fileNameText), std::move(options))) {
        // The running state and image count are shown only when the runner accepted the job.
        StatusBar->ShowJobRunning(true);
        StatusBar->ShowImage(0, static_cast<int>(Entries.size()));
    }
}

void TJobPresenter::ShowCurrentFile(const QString& path) {
    // The job reports the entries in list order, so the next one shown as this path is it.
    const auto found =
        std::find_if(Entries.begin() + static_cast<std::ptrdiff_t>(NextEntry), Entries.end(),
                     [&path](const std::string& entry) { return PathText(entry) == path; });
    if (found == Entries.end()) {
        return;
    }
    NextEntry = static_cast<std::size_t>(found - Entries.begin()) + 1;
    StatusBar->ShowImage(static_cast<int>(NextEntry), static_cast<int>(Entries.size()));
}

void TJobPresenter::JobEnded(const TConversionOutcome& outcome) {
    StatusBar->ShowJobRunning(false);
    if (outcome.Failed) {
        // The progress keeps its position after an error.
        ShowError(Window, outcome.ErrorMessage);
        // Separate mode goes on past a PDF it cannot write: those it wrote are shown.
        if (!outcome.Result.WrittenFiles.empty()) {
            ShowWhereTheResultWent(outcome.Result);
        }
        ShowJobNotices(outcome.Result);
    } else if (outcome.Result.Stopped) {
        // A stopped job resets the bar at once, with no timer.
        StatusBar->Progress()->setValue(0);
        ShowJobNotices(outcome.Result);
    } else {
        StatusBar->Progress()->setValue(100);
        // A success shows 100 and the timer clears it a second later.
        Timer1.start();
        ShowWhereTheResultWent(outcome.Result);
        ShowJobNotices(outcome.Result);
        if (!outcome.Result.PathToOpen.empty()) {
            try {
                // Open can throw EMosaroError when no program is found.
                Open(outcome.Result.PathToOpen);
            } catch (const EMosaroError&) {
                // The PDF was made: a box would read as a failed job, the status bar suffices.
                StatusBar->AddResultNote(tr("No program to open it was found."));
            }
        }
    }
    // Emitted after every outcome, failed, stopped or done.
    emit Finished();
}

void TJobPresenter::ShowJobNotices(const TConversionResult& result) {
    // The stop note comes first; each non-empty section follows after a blank line, and empty
    // sections are left out.
    QString text;
    if (result.Stopped) {
        text = tr("The conversion was stopped; the PDF that was being written was not kept.");
    }
    const auto addSection = [&text](const QString& heading, const std::vector<QString>& lines) {
        if (lines.empty()) {
            return;
        }
        if (!text.isEmpty()) {
            text += QStringLiteral("\n\n");
        }
        text += heading + NoticeList(lines);
    };
    const auto withReasons = [](const std::vector<TUnreadableImage>& images) {
        std::vector<QString> lines;
        for (const TUnreadableImage& image : images) {
            lines.push_back(PathText(image.Path) + QStringLiteral(": ") +
                            QString::fromStdString(image.Reason));
        }
        return lines;
    };
    addSection(tr("These images could not be read and have no page:"),
               withReasons(result.UnreadableImages));
    addSection(tr("The text of these pages could not be read; they are not searchable:"),
               withReasons(result.PagesWithoutText));
    addSection(tr("These pictures were too large or too small for a PDF page at their size; "
                  "their pages were fitted:"),
               withReasons(result.FittedPages));
    std::vector<QString> untried;
    for (const std::string& image : result.UntriedImages) {
        untried.push_back(PathText(image));
    }
    addSection(tr("The conversion ended before these images were tried:"), untried);
    std::vector<QString> collisions;
    for (const TOutputCollision& collision : result.Collisions) {
        QStringList images;
        for (const std::string& image : collision.ImagePaths) {
            images << PathText(image);
        }
        // One line for each collision, as "output <- image, image".
        collisions.push_back(PathText(collision.OutputPath) + QStringLiteral(" <- ") +
                             images.join(QStringLiteral(", ")));
    }
    addSection(tr("Several images were written to the same PDF; it holds the last of them:"),
               collisions);
    if (!text.isEmpty()) {
        // A stopped job gets an information box, any other outcome a warning.
        ShowMessage(Window, result.Stopped ? TMessageKind::Information : TMessageKind::Warning,
                    text);
    }
}

void TJobPresenter::ShowWhereTheResultWent(const TConversionResult& result) {
    // The set removes duplicate paths, so the count is of distinct PDF files.
    const std::set<std::string> files(result.WrittenFiles.begin(), result.WrittenFiles.end());
    ResultPath.clear();
    if (files.empty()) {
        StatusBar->ShowResult(tr("No PDF was written."), QString(), QString());
        return;
    }
    QString message;
    if (files.size() == 1) {
        // One document: the link shows the file.
        const std::size_t pages = result.PagesWritten;
        // The page count comes from PagesWritten and is used only when there is a single file.
        message = pages == 1 ? tr("Saved 1 page to") : tr("Saved %1 pages to").arg(pages);
        ResultPath = *files.begin();
    } else {
        std::set<std::string> folders;
        for (const std::string& file : files) {
            folders.insert(FolderOf(file));
        }
        const std::size_t count = files.size();
        // All files in one folder link to that folder; otherwise the link goes to
        // WrittenFiles.front(), the first file written, not the first in the set's order.
        if (folders.size() == 1) {
            message = tr("Saved %1 PDF files to").arg(count);
            ResultPath = *folders.begin();
        } else {
            message = tr("Saved %1 PDF files beside their images, the first").arg(count);
            ResultPath = result.WrittenFiles.front();
        }
    }
    // ShowResult gets the message, the path as shown (home folder as "~") and the full path.
    StatusBar->ShowResult(message, Shown(ResultPath), PathText(ResultPath));
}

void TJobPresenter::Timer1Timer() {
    Timer1.stop();
    StatusBar->Progress()->setValue(0);
}

} // namespace mosaro
