/*
 * Builds the surroundings a window test runs in. The constructor creates scratch home, Documents
 * and config folders and overrides the home, config, locale and paper-file environment variables
 * to point there. It also redirects message displays into a list that tests read. The destructor
 * restores the previous message display. Helpers write and read the settings file under the
 * scratch config folder, make folders, write JPEG photos, let the event loop idle, find actions by
 * name and read the file list's names.
 */
#include "tests/ui/WindowTestWorld.h"

#include "tests/support/ImageFiles.h"
#include "ui/FilesListView.h"
#include "ui/MosaroMain.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mosaro::test {

TWindowTestWorld::TWindowTestWorld() {
    // The folders exist before the environment overrides point at them.
    std::filesystem::create_directories(Scratch / "home/Documents");
    std::filesystem::create_directories(Scratch / "config");
    Home = std::make_unique<TEnvironmentOverride>("HOME", Scratch / "home");
    Config = std::make_unique<TEnvironmentOverride>("XDG_CONFIG_HOME", Scratch / "config");
    // The default paper comes from the locale and the paper file: A4 for the C locale and none.
    Locale = std::make_unique<TEnvironmentOverride>("LC_ALL", "C");
    // PAPERCONF names a file that is never created.
    PaperFile = std::make_unique<TEnvironmentOverride>("PAPERCONF", Scratch / "no-papersize");
    // SetMessageDisplay returns the display it replaces, which the destructor puts back. The
    // lambda captures this, so the world must outlive every message shown. OverShownWindow is true
    // only when a parent is given and its top-level window is visible.
    Previous = SetMessageDisplay([this](QWidget* parent, TMessageKind kind, const QString& text) {
        Recorded.push_back(
            TMessage{kind, text, parent != nullptr && parent->window()->isVisible()});
    });
}

TWindowTestWorld::~TWindowTestWorld() {
    SetMessageDisplay(Previous);
}

std::string TWindowTestWorld::SettingsFile() const {
    return Scratch / "config/Mosaro/Mosaro.ini";
}

std::string TWindowTestWorld::Documents() const {
    return Scratch / "home/Documents";
}

void TWindowTestWorld::WriteSettings(const std::string& text) const {
    std::filesystem::create_directories(Scratch / "config/Mosaro");
    // Opening with std::ofstream truncates any earlier file, so the text replaces the whole file.
    std::ofstream(SettingsFile(), std::ios::binary) << text;
}

std::string TWindowTestWorld::ReadSettings() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TWindowTestWorld::MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(Scratch / name);
    return Scratch / name;
}

std::vector<std::string> TWindowTestWorld::WritePhotos(const std::string& folder, int count,
                                                       const std::string& stem, int width) const {
    std::vector<std::string> paths;
    // One picture, written under every name: making photo-like pixels is the slow part.
    TJpegFixtureOptions options;
    options.Width = width;
    // Height is three quarters of the width, so the default 96 gives 96x72.
    options.Height = width * 3 / 4;
    const std::vector<std::uint8_t> bytes =
        EncodeJpeg(options, PhotoLikePixels(options.Width, options.Height, 1));
    for (int i = 0; i < count; ++i) {
        char name[32];
        // A two-digit index, so 0 gives photo00.jpg; names sort in writing order up to 99.
        std::snprintf(name, sizeof name, "%02d.jpg", i);
        std::string path = folder;
        path.append("/").append(stem).append(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        paths.push_back(path);
    }
    return paths;
}

void GoIdle() {
    QEventLoop loop;
    // A 10 ms single-shot timer quits the loop, so pending and idle-time events are handled once
    // and the call then returns.
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

QAction* Action(const TMosaroMain& window, const char* name) {
    auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) {
        // qFatal ends the process, so callers never receive null.
        qFatal("no action %s", name);
    }
    return action;
}

QStringList FileNames(const TMosaroMain& window) {
    QStringList names;
    const QAbstractItemModel* model = window.FilesList()->model();
    // Column 0 of each top-level row in model order, which is the order shown.
    for (int row = 0; row < model->rowCount(); ++row) {
        names << model->index(row, 0).data().toString();
    }
    return names;
}

} // namespace mosaro::test
