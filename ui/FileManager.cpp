/*
 * Turns a path into a normalised absolute form and shows it in the desktop's file manager. It
 * sends an asynchronous D-Bus ShowItems request when a session bus is reachable. When the bus is
 * not reachable, or the request fails, it opens the folder with the desktop's opener.
 */
#include "ui/FileManager.h"

#include "core/MosaroUtils.h"
#include "ui/QtChild.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#ifdef MOSARO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif
#include <filesystem>
#include <system_error>

namespace mosaro {

namespace {

// The address of a local file, its bytes percent-encoded (a name need not be UTF-8).
[[maybe_unused]] QString FileAddress(const std::string& path) {
    // Slashes stay as they are, and every other byte outside the unreserved set is
    // percent-encoded; for example, a space becomes %20.
    return QString::fromLatin1("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

} // namespace

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When the current folder cannot be read, the path is normalised as given, so a relative path
    // stays relative.
    if (error) {
        absolute = path;
    }
    std::string normal = absolute.lexically_normal().string();
    // Requiring a size above 1 keeps the root "/"; "/a/b/" becomes "/a/b".
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

void ShowInFileManager(const std::string& path) {
    const std::string absolute = AbsolutePath(path);
    const std::string folder = IsDirectory(absolute) ? absolute : FolderPart(absolute);
#ifdef MOSARO_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{FileAddress(absolute)} << QString();
        auto* watcher =
            MakeChild<QDBusPendingCallWatcher>(QCoreApplication::instance(), bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher* done) {
                             if (done->isError()) {
                                 OpenWithDesktop(folder);
                             }
                             done->deleteLater();
                         });
        return;
    }
#endif
    OpenWithDesktop(folder);
}

} // namespace mosaro
