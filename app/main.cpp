// mosaro: the desktop program. Starts the main window, with the images or the project named on
// the command line already in its list.

#include "ui/MosaroMain.h"
#include "ui/StartupFiles.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Help and version are answered without a window, so that they work from any terminal.
bool AsksForHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return false;
        }
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Mosaro turns JPEG, PNG, BMP, TIFF, WebP, HEIC/HEIF and GIF images into "
        "PDF documents.\nThe window opens with the images, folders or project given already "
        "listed.\nmosaro-cli converts from the terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Images, folders or a project file (.list)."),
                                 QStringLiteral("[FILE...]"));
}

} // namespace

int main(int argc, char* argv[]) {
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("mosaro"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MOSARO_VERSION));
        QCommandLineParser parser;
        DescribeCommandLine(parser);
        parser.process(application); // prints and exits
        return 0;
    }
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
    QApplication::setApplicationVersion(QStringLiteral(MOSARO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.mosaro.Mosaro"));
    const mosaro::TTranslations translations(application);

    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);
    // File names are taken as the bytes they are, not as Qt decoded them.
    const std::vector<std::string> paths =
        mosaro::StartPaths(parser.positionalArguments(), argc, argv);

    mosaro::TMosaroMain window;
    QApplication::setWindowIcon(window.windowIcon());
    window.OpenPathsWhenShown(paths);
    window.show();
    // Named once the window is on the screen, so that the notice stands over it.
    QTimer::singleShot(0, &window, [&window, unusable = mosaro::UnusableStartPaths(paths)] {
        mosaro::ShowUnusableStartPaths(&window, unusable);
    });
    return QApplication::exec();
}
