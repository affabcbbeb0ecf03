#pragma once

#include "base/MosaroError.h"
#include "core/ConversionOptions.h"
#include "core/IniFile.h"
#include "core/OptionTable.h"

#include <string>
#include <variant>
#include <vector>

namespace mosaro {

// A setting could not be stored; the message names the settings file.
class EMosaroSettingsError : public EMosaroError {
public:
    explicit EMosaroSettingsError(const std::string& message);
};

// Typed access to the settings file, one property per key: the options of the table
// (OptionTable.h) and the window's placement. Every getter reads the file as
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
    // A file larger than any settings file (TIniFile::MaxFileSize) is never read: getters
    // give the defaults and setters fail, so it stays as it is. Called at start-up, this
    // detaches the store from such a file (from then on the settings start from the defaults
    // and live in memory only, never written) and raises EMosaroSettingsError naming it.
    void RefuseOversizedFile();

    // Every option of the table, read as the row says (defaults, range) and written at once.
    // Writing a read-only row, or a value of another type than the row's, raises EMosaroError.
    TOptionValue Read(const TOptionRow& row) const;
    void Write(const TOptionRow& row, const TOptionValue& value);
    template <class T>
    T Get(T TConversionOptions::*member) const {
        return std::get<T>(Read(OptionRow(member)));
    }
    template <class T>
    void Set(T TConversionOptions::*member, const T& value) {
        Write(OptionRow(member), value);
    }
    // A change the user made, with what it implies: an option that applies only while this
    // one is on is turned off with it. Returns the rows changed besides.
    std::vector<const TOptionRow*> Change(const TOptionRow& row, const TOptionValue& value);

    // The options by name. [Output]
    std::string OutputFolder() const { return Get(&TConversionOptions::OutputFolder); }
    void SetOutputFolder(const std::string& value) {
        Set(&TConversionOptions::OutputFolder, value);
    }
    // JPEG quality 0..100, clamped when read and when stored.
    int Quality() const { return Get(&TConversionOptions::Quality); }
    void SetQuality(int value) { Set(&TConversionOptions::Quality, value); }
    bool SameFolder() const { return Get(&TConversionOptions::SameFolder); }
    void SetSameFolder(bool value) { Set(&TConversionOptions::SameFolder, value); }
    bool SeparateImages() const { return Get(&TConversionOptions::SeparateImages); }
    void SetSeparateImages(bool value) { Set(&TConversionOptions::SeparateImages, value); }
    bool Stretch() const { return Get(&TConversionOptions::Stretch); }
    void SetStretch(bool value) { Set(&TConversionOptions::Stretch, value); }
    // Photos are shown upright as their Exif orientation says; on unless switched off.
    bool AutoRotate() const { return Get(&TConversionOptions::AutoRotate); }
    void SetAutoRotate(bool value) { Set(&TConversionOptions::AutoRotate, value); }
    // Read only: no command of the program changes it.
    bool OpenResult() const { return Get(&TConversionOptions::OpenResult); }

    // [Offset], margins in PDF points.
    int LeftOffset() const { return Get(&TConversionOptions::LeftOffset); }
    void SetLeftOffset(int value) { Set(&TConversionOptions::LeftOffset, value); }
    int RightOffset() const { return Get(&TConversionOptions::RightOffset); }
    void SetRightOffset(int value) { Set(&TConversionOptions::RightOffset, value); }
    int TopOffset() const { return Get(&TConversionOptions::TopOffset); }
    void SetTopOffset(int value) { Set(&TConversionOptions::TopOffset, value); }
    int BottomOffset() const { return Get(&TConversionOptions::BottomOffset); }
    void SetBottomOffset(int value) { Set(&TConversionOptions::BottomOffset, value); }

    // [Page]. The paper as ParsePaper spells it: Paper, else the design's Size (0 A4, 1 A5,
    // 2 A3, 3 Letter, 4 Legal, anything else A4), else the system's default paper.
    std::string Paper() const { return Get(&TConversionOptions::Paper); }
    void SetPaper(const std::string& value) { Set(&TConversionOptions::Paper, value); }
    int ImageSize() const { return Get(&TConversionOptions::ImageSize); }
    void SetImageSize(int value) { Set(&TConversionOptions::ImageSize, value); }
    bool Portrait() const { return Get(&TConversionOptions::Portrait); }
    void SetPortrait(bool value) { Set(&TConversionOptions::Portrait, value); }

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
    // The list shown as thumbnails rather than in columns; off unless switched on.
    bool ThumbnailsShown() const;
    void SetThumbnailsShown(bool value);
    // The page preview beside the list: shown unless hidden, and its width (-1: not set).
    bool PreviewShown() const;
    void SetPreviewShown(bool value);
    int PreviewWidth() const;
    void SetPreviewWidth(int value);

private:
    void Check(bool written) const;

    TIniFile Ini;
};

// Every option of the table, read from the settings file once, each within its row's range.
TConversionOptions ReadConversionOptions(const TMosaroSettings& settings);

} // namespace mosaro
