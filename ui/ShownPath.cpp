#include "ui/ShownPath.h"

#include <QDir>

namespace mosaro {

QString ShownPath(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/") ||
        !path.startsWith(home + QLatin1Char('/'))) {
        return path;
    }
    return QStringLiteral("~") + path.mid(home.size());
}

} // namespace mosaro
