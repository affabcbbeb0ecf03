#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace mosaro {

// Where the README is installed beside the program: <bin>/../share/doc/<project>/README.md.
// The build tree has the same layout, so a program run from it finds its own copy.
QString InstalledReadme();

// Mosaro's own help: a window that shows the README rendered from its Markdown, pictures
// included, so it needs neither a browser nor a Markdown viewer. Links to web pages open in
// the browser.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent);

    // Shows this Markdown file, or says that it was not found.
    void Load(const QString& path);
    const QString& Source() const { return SourcePath; }
    QTextBrowser* Browser() const { return View; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Pictures wider than the view are shown at its width, their proportions kept.
    void FitPictures();

    QTextBrowser* View;
    QString SourcePath;
};

} // namespace mosaro
