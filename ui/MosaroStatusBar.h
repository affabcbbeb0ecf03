#pragma once

#include <QStatusBar>
#include <QString>
#include <cstddef>

class QLabel;
class QProgressBar;

namespace mosaro {

class TElidedLabel;

// The window's status bar, left to right: the hint of what the mouse is over (panel 0, at
// least 180 pixels, sharing the free width with the result), the "Mosaro home" link (panel 1), the
// progress of a job (panel 2, its bar and beside it which image it is at), after a job, where
// its result went with a link that shows it in the file manager, and at the right end how many
// images the list holds.
class TMosaroStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TMosaroStatusBar(QWidget* parent);

    QLabel* HintPanel() const;
    QLabel* HomeLink() const { return StatusPanel1; }
    QProgressBar* Progress() const { return ProgressBar; }
    QLabel* ProgressText() const { return ImageText; }
    QLabel* ResultPanel() const { return Result; }
    QLabel* ImageCountPanel() const { return ImageCount; }

    // Shows a hint, shortened with "..." only when the window leaves the panel too little
    // room for it; a screen reader hears it whole, as the panel's name.
    void ShowHint(const QString& hint);
    // While a job runs, the text beside the bar says which image it is at; idle, the bar
    // is short and says nothing.
    void ShowJobRunning(bool running);
    void ShowImage(int number, int count);
    // After a job: the message and a link with the file or folder it names.
    void ShowResult(const QString& message, const QString& linkText, const QString& path);
    // Adds a sentence after the result's link (an opener that failed).
    void AddResultNote(const QString& note);
    void ClearResult();
    // "12 images"; nothing for an empty list, whose view says how to fill it.
    void ShowImageCount(std::size_t count);

signals:
    void HomeRequested();
    // The link after a job was followed: show this file or folder in the file manager.
    void ShowResultRequested(const QString& path);

private:
    void FollowResultLink(bool linked);

    TElidedLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QProgressBar* ProgressBar;
    QLabel* ImageText;
    QLabel* Result;
    QLabel* ImageCount;
    QString ResultPath;
};

} // namespace mosaro
