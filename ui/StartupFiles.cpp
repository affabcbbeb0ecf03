#include "ui/StartupFiles.h"

#include "base/AsciiText.h"
#include "core/ImageList.h"
#include "core/MosaroUtils.h"
#include "ui/ErrorDisplay.h"

#include <QCoreApplication>

namespace mosaro {

QStringList UnusableStartPaths(const QStringList& paths) {
    QStringList unusable;
    for (const QString& path : paths) {
        const std::string name = path.toStdString();
        if (IsDirectory(name)) {
            continue;
        }
        // The window opens project files itself and names one it cannot open.
        if (EqualsIgnoringAsciiCase(FileExtension(name), ".list")) {
            continue;
        }
        // The list's own rule decides which files are images.
        TImageList probe;
        if (!probe.AddImageFile(name)) {
            unusable.push_back(path);
        }
    }
    return unusable;
}

QString UnusableStartPathsText(const QStringList& unusable) {
    if (unusable.isEmpty()) {
        return {};
    }
    QString names;
    for (const QString& path : unusable) {
        names += QStringLiteral("<li>%1</li>").arg(path.toHtmlEscaped());
    }
    return QCoreApplication::translate(
               "mosaro::TStartupFiles",
               "<p>These files were not added: each is missing, or is not a picture Mosaro "
               "reads, a folder or a project file (.list).</p><ul>%1</ul>")
        .arg(names);
}

void ShowUnusableStartPaths(QWidget* parent, const QStringList& unusable) {
    if (!unusable.isEmpty()) {
        ShowMessage(parent, TMessageKind::Information, UnusableStartPathsText(unusable));
    }
}

} // namespace mosaro
