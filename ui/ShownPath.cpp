/*
 * Converts between the bytes of file paths and the text the window shows for them, and shortens
 * paths under the home folder to "~". PathText decodes bytes with Qt's file-name decoding.
 * PathBytes reverses it and, for components that hold a replacement mark and name nothing, looks
 * for a matching entry in the folder built so far.
 */
#include "ui/ShownPath.h"

#include "core/MosaroUtils.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace mosaro {

namespace {

constexpr QChar ReplacementMark(0xfffd);

// lstat, so a dangling symbolic link still counts as a name that exists.
bool Names(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::string Utf8(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// The one entry of the folder shown as the name; the name's UTF-8 when none or several are.
std::string EntryShownAs(const std::string& folder, const QString& name) {
    std::string found;
    int matches = 0;
    for (const std::string& entry : ListFolder(folder.empty() ? "." : folder, "*")) {
        if (PathText(entry) == name) {
            found = entry;
            ++matches;
        }
    }
    return matches == 1 ? found : Utf8(name);
}

} // namespace

QString ShownPath(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/") ||
        !path.startsWith(home + QLatin1Char('/'))) {
        return path;
    }
    return QStringLiteral("~") + path.mid(home.size());
}

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& text) {
    std::string utf8 = Utf8(text);
    if (!text.contains(ReplacementMark) || Names(utf8)) {
        return utf8;
    }
    std::string path;
    // A leading slash gives an empty first component, so the rebuilt path starts with "/". Only a
    // relative path lists "." for its first component.
    const QStringList components = text.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        std::string name = Utf8(component);
        if (component.contains(ReplacementMark) && !Names(path + name)) {
            name = EntryShownAs(path, component);
        }
        path += name;
        if (i + 1 < components.size()) {
            path += '/';
        }
    }
    return path;
}

} // namespace mosaro
