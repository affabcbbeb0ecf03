#include "ui/JobPresenter.h"

#include "ui/ErrorDisplay.h"
#include "ui/QtChild.h"

#include <QProgressBar>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace mosaro {

namespace {

// The notices after a job name at most this many files; the rest are counted.
constexpr std::size_t NoticeLines = 15;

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

} // namespace

TJobPresenter::TJobPresenter(QWidget* window, QProgressBar* progress, TOpener open)
    : QObject(window), Window(window), Progress(progress), Open(std::move(open)),
      Runner(MakeChild<TConversionRunner>(this)) {
    connect(Runner, &TConversionRunner::ProgressChanged, this,
            [this](int percent) { Progress->setValue(percent); });
    connect(Runner, &TConversionRunner::Finished, this, &TJobPresenter::JobEnded);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TJobPresenter::Timer1Timer);
}

void TJobPresenter::Start(std::vector<std::string> entryPaths, std::string fileNameText,
                          TConversionOptions options) {
    if (Running()) {
        return;
    }
    Timer1.stop();
    Progress->setValue(0);
    Runner->Start(std::move(entryPaths), std::move(fileNameText), std::move(options));
}

void TJobPresenter::JobEnded(const TConversionOutcome& outcome) {
    if (outcome.Failed) {
        // The progress keeps its position after an error.
        ShowError(Window, outcome.ErrorMessage);
        ShowJobNotices(outcome.Result);
    } else if (outcome.Result.Stopped) {
        Progress->setValue(0);
        ShowJobNotices(outcome.Result);
    } else {
        Progress->setValue(100);
        Timer1.start();
        ShowJobNotices(outcome.Result);
        if (!outcome.Result.PathToOpen.empty()) {
            Open(outcome.Result.PathToOpen);
        }
    }
    emit Finished();
}

void TJobPresenter::ShowJobNotices(const TConversionResult& result) {
    QString text;
    if (result.Stopped) {
        text = tr("The conversion was stopped; the PDF that was being written was not kept.");
    }
    if (!result.UnreadableImages.empty()) {
        std::vector<QString> lines;
        for (const TUnreadableImage& image : result.UnreadableImages) {
            lines.push_back(QString::fromStdString(image.Path) + QStringLiteral(": ") +
                            QString::fromStdString(image.Reason));
        }
        if (!text.isEmpty()) {
            text += QStringLiteral("\n\n");
        }
        text += tr("These images could not be read and have no page:") + NoticeList(lines);
    }
    if (!result.Collisions.empty()) {
        std::vector<QString> lines;
        for (const TOutputCollision& collision : result.Collisions) {
            QStringList images;
            for (const std::string& image : collision.ImagePaths) {
                images << QString::fromStdString(image);
            }
            lines.push_back(QString::fromStdString(collision.OutputPath) + QStringLiteral(" <- ") +
                            images.join(QStringLiteral(", ")));
        }
        if (!text.isEmpty()) {
            text += QStringLiteral("\n\n");
        }
        text += tr("Several images were written to the same PDF; it holds the last of them:") +
                NoticeList(lines);
    }
    if (!text.isEmpty()) {
        ShowMessage(Window, result.Stopped ? TMessageKind::Information : TMessageKind::Warning,
                    text);
    }
}

void TJobPresenter::Timer1Timer() {
    Timer1.stop();
    Progress->setValue(0);
}

} // namespace mosaro
