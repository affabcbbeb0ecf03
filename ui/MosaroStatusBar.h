#pragma once

#include <QStatusBar>
#include <QString>

class QFontMetrics;
class QLabel;
class QProgressBar;

namespace mosaro {

// The text shortened with "..." at its end so that it fits the width; unchanged when it fits.
QString ElideWithDots(const QString& text, const QFontMetrics& metrics, int width);

// The window's status bar, left to right: the hint of what the mouse is over (panel 0, 180
// pixels), the "Mosaro home" link (panel 1), the progress of a job (panel 2) and, after a
// job, where its result went with a link that shows it in the file manager.
class TMosaroStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TMosaroStatusBar(QWidget* parent);

    QLabel* HintPanel() const { return StatusPanel0; }
    QLabel* HomeLink() const { return StatusPanel1; }
    QProgressBar* Progress() const { return ProgressBar; }
    QLabel* ResultPanel() const { return Result; }

    // Shows a hint, shortened with "..." when it is wider than the panel; a screen reader
    // hears it whole, as the panel's name.
    void ShowHint(const QString& hint);
    // While a job runs the bar is wider and says which image it is at.
    void ShowJobRunning(bool running);
    void ShowImage(int number, int count);
    // After a job: the message and a link with the file or folder it names.
    void ShowResult(const QString& message, const QString& linkText, const QString& path);
    void ClearResult();

signals:
    void HomeRequested();
    // The link after a job was followed: show this file or folder in the file manager.
    void ShowResultRequested(const QString& path);

private:
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QProgressBar* ProgressBar;
    QLabel* Result;
    QString ResultPath;
};

} // namespace mosaro
