/*
 * Turns the program's file arguments into path bytes and reports those an image list would not
 * take. StartPaths pairs each parsed argument with its raw argv entry. The UnusableStartPaths
 * overloads filter paths as bytes or as text. UnusableStartPathsText builds one HTML notice from
 * the result, which ShowUnusableStartPaths shows only when it is not empty.
 */
#include "ui/StartupFiles.h"

#include "base/AsciiText.h"
#include "core/ImageList.h"
#include "core/MosaroUtils.h"
#include "ui/ErrorDisplay.h"
#include "ui/ShownPath.h"

#include <QCoreApplication>

namespace mosaro {

std::vector<std::string> StartPaths(const QStringList& positional, int argc, char** argv) {
    std::vector<std::string> paths;
    // Starts after the program name. Each search resumes after the last match, so "mosaro a a"
    // maps the two texts to argv[1] and argv[2] in order. Options in between are passed over
    // because only equality counts.
    int next = 1;
    for (const QString& text : positional) {
        int at = next;
        while (at < argc && QString::fromLocal8Bit(argv[at]) != text) {
            ++at;
        }
        if (at < argc) {
            paths.emplace_back(argv[at]);
            next = at + 1;
        } else {
            // No remaining argument decodes to this text, so the bytes are recovered from the text
            // itself.
            paths.push_back(PathBytes(text));
        }
    }
    return paths;
}

QStringList UnusableStartPaths(const std::vector<std::string>& paths) {
    QStringList unusable;
    for (const std::string& name : paths) {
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
            unusable.push_back(PathText(name));
        }
    }
    return unusable;
}

QStringList UnusableStartPaths(const QStringList& paths) {
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(PathBytes(path));
    }
    return UnusableStartPaths(names);
}

QString UnusableStartPathsText(const QStringList& unusable) {
    if (unusable.isEmpty()) {
        return {};
    }
    QString names;
    for (const QString& path : unusable) {
        // Escaped so that a name containing "<" or "&" appears as written inside the HTML notice.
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
