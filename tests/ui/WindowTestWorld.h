#pragma once

#include "tests/support/EnvironmentOverride.h"
#include "tests/support/ScratchFolder.h"
#include "ui/ErrorDisplay.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QAction;

namespace mosaro {
class TMosaroMain;
}

namespace mosaro::test {

// What a window test runs in: a scratch home folder with a Documents folder and a scratch
// settings folder (the user's own are never touched), and message boxes recorded instead of
// shown, so a test reads their text instead of blocking on them.
class TWindowTestWorld {
public:
    struct TMessage {
        TMessageKind Kind;
        QString Text;
        // The box stood over a window that was on the screen.
        bool OverShownWindow = false;
    };

    TWindowTestWorld();
    TWindowTestWorld(const TWindowTestWorld&) = delete;
    TWindowTestWorld& operator=(const TWindowTestWorld&) = delete;
    ~TWindowTestWorld();

    const TScratchFolder& Folder() const { return Scratch; }
    std::string SettingsFile() const;
    std::string Documents() const;
    // Replaces the settings file with this text.
    void WriteSettings(const std::string& text) const;
    std::string ReadSettings() const;
    // A folder below the scratch folder, created.
    std::string MakeFolder(const std::string& name) const;
    // Photo-like JPEG files named <stem>NN.jpg in the folder, small unless a width is given;
    // returns their paths.
    std::vector<std::string> WritePhotos(const std::string& folder, int count,
                                         const std::string& stem = "photo", int width = 96) const;

    const std::vector<TMessage>& Messages() const { return Recorded; }
    void ClearMessages() { Recorded.clear(); }

private:
    TScratchFolder Scratch;
    std::unique_ptr<TEnvironmentOverride> Home;
    std::unique_ptr<TEnvironmentOverride> Config;
    std::unique_ptr<TEnvironmentOverride> Locale;
    std::unique_ptr<TEnvironmentOverride> PaperFile;
    std::vector<TMessage> Recorded;
    TMessageDisplay Previous;
};

// Lets the event loop wait for events once, as it does whenever the application has nothing
// to do (the window re-evaluates its commands then).
void GoIdle();

// The window's action of this object name; stops the test when there is none.
QAction* Action(const TMosaroMain& window, const char* name);
// The file names the window's list shows, top to bottom.
QStringList FileNames(const TMosaroMain& window);

} // namespace mosaro::test
