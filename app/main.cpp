// mosaro: the desktop program. Starts the main window, with the images or the project named on
// the command line already in its list.

#include "ui/MosaroMain.h"

#include <QApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// Whether Qt has a screen to show the window on: a display, a Wayland session, or a platform
// chosen explicitly (offscreen, for example).
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!HasDisplay()) {
        std::fputs("mosaro: no display to show the window on; mosaro-cli converts images from "
                   "the terminal (mosaro-cli --help)\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // File names sort with the user's collation.
    std::setlocale(LC_ALL, "");
    QApplication::setApplicationName(QStringLiteral("Mosaro"));
    QApplication::setDesktopFileName(QStringLiteral("mosaro"));

    mosaro::TMosaroMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.OpenPathsWhenShown(QApplication::arguments().mid(1));
    window.show();
    return QApplication::exec();
}
