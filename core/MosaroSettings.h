#pragma once

#include "base/MosaroError.h"
#include "core/IniFile.h"

#include <string>

namespace mosaro {

// A setting could not be stored; the message names the settings file.
class EMosaroSettingsError : public EMosaroError {
public:
    explicit EMosaroSettingsError(const std::string& message);
};

// Typed access to the settings file, one property per key. Every getter reads the file as
// it is at that moment and every setter has written the file when it returns, so there is
// no copy to save or to keep in step. A setter that cannot write raises
// EMosaroSettingsError "Unable to write to <file>" and leaves the file as it was.
class TMosaroSettings {
public:
    // The user's settings file (GetSettingsFileName).
    TMosaroSettings();
    // A settings file of the caller's choice; nothing is opened or created yet.
    explicit TMosaroSettings(std::string fileName);
    // The settings as the given text of the file holds them; every setter fails.
    TMosaroSettings(std::string fileName, std::string contents);

    // The settings as they are now, read from the file once: later reads of the copy do not
    // touch the file, and it cannot be written through.
    TMosaroSettings Snapshot() const;

    const std::string& FileName() const { return Ini.FileName(); }

    // [Output]
    std::string OutputFolder() const;
    void SetOutputFolder(const std::string& value);
    // JPEG quality 0..100, clamped when read and when stored.
    int Quality() const;
    void SetQuality(int value);
    bool SameFolder() const;
    void SetSameFolder(bool value);
    bool SeparateImages() const;
    void SetSeparateImages(bool value);
    bool Stretch() const;
    void SetStretch(bool value);
    // Read only: no command of the program changes it.
    bool OpenResult() const;

    // [Offset], margins in PDF points.
    int LeftOffset() const;
    void SetLeftOffset(int value);
    int RightOffset() const;
    void SetRightOffset(int value);
    int TopOffset() const;
    void SetTopOffset(int value);
    int BottomOffset() const;
    void SetBottomOffset(int value);

    // [Page]. PaperSize is read only: 0 A4, 1 A5, 2 A3, 3 Letter, 4 Legal; anything else is A4.
    int PaperSize() const;
    bool Portrait() const;
    void SetPortrait(bool value);

    // [Window], in screen pixels; a negative number means "not set".
    int WindowLeft() const;
    void SetWindowLeft(int value);
    int WindowTop() const;
    void SetWindowTop(int value);
    int WindowWidth() const;
    void SetWindowWidth(int value);
    int WindowHeight() const;
    void SetWindowHeight(int value);
    bool WindowMaximized() const;
    void SetWindowMaximized(bool value);

private:
    void Check(bool written) const;

    TIniFile Ini;
};

} // namespace mosaro
