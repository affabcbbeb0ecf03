/*
 * Keeps the program's options and window layout in an INI file through a TIniFile. Each option row
 * becomes a typed read or write, chosen by the type of the row's default. Failed writes become
 * EMosaroSettingsError through Check. Snapshot freezes the current text into a read-only copy, and
 * ReadConversionOptions reads every row from that copy.
 */
#include "core/MosaroSettings.h"

#include "core/MosaroUtils.h"

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace mosaro {

namespace {

const std::string WindowSection = "Window";

} // namespace

EMosaroSettingsError::EMosaroSettingsError(const std::string& message) : EMosaroError(message) {}

TMosaroSettings::TMosaroSettings() : TMosaroSettings(GetSettingsFileName()) {
    // The store writes into its folder: make it when the user has none yet.
    if (!FileName().empty()) {
        // A folder that cannot be made is not an error here; it shows up later as a failed write,
        // which Check reports.
        std::error_code ignored;
        std::filesystem::create_directories(FolderPart(FileName()), ignored);
    }
}

TMosaroSettings::TMosaroSettings(std::string fileName) : Ini(std::move(fileName)) {}

TMosaroSettings::TMosaroSettings(std::string fileName, std::string contents)
    : Ini(std::move(fileName), std::move(contents)) {}

// The copy always works on text: settings not yet held as text are read from the file once here,
// and later writes do not reach the copy.
TMosaroSettings TMosaroSettings::Snapshot() const {
    if (Ini.ReadOnly()) {
        return *this;
    }
    if (Ini.Text()) {
        return {FileName(), *Ini.Text()};
    }
    std::string contents;
    if (ReadIniText(FileName(), contents) != TReadFileResult::Ok) {
        contents.clear(); // an unreadable file gives the defaults, as every getter would
    }
    return {FileName(), std::move(contents)};
}

namespace {

// A file whose size cannot be read, a missing one included, counts as small.
bool LargerThanASettingsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) > TIniFile::MaxFileSize;
}

// With MaxFileSize at 16 << 20, the shift gives 16.
std::string TooLargeText() {
    return "it is larger than " + std::to_string(TIniFile::MaxFileSize >> 20) +
           " MiB, more than any settings file holds";
}

} // namespace

// Moving to empty in-memory settings before throwing means that, if the caller goes on, reads give
// the defaults and writes stay in memory, so the oversized file is never rewritten.
void TMosaroSettings::RefuseOversizedFile() {
    if (!Ini.Text() && LargerThanASettingsFile(FileName())) {
        Ini.KeepInMemory({});
        throw EMosaroSettingsError(
            "The settings file " + FileName() + " is not read: " + TooLargeText() +
            ". The default settings are used, and the file is left as it is");
    }
}

// The size is checked after the failure so that an oversized file gets its reason in the message.
void TMosaroSettings::Check(bool written) const {
    if (!written) {
        if (LargerThanASettingsFile(FileName())) {
            throw EMosaroSettingsError("Unable to write to " + FileName() + ": " + TooLargeText());
        }
        throw EMosaroSettingsError("Unable to write to " + FileName());
    }
}

TOptionValue TMosaroSettings::Read(const TOptionRow& row) const {
    const std::string section(row.Section);
    const std::string key(row.Key);
    const TOptionValue fallback = DefaultValue(row);
    // The alternative held by the row's default picks how the key is read and what missing or
    // unparsable text becomes.
    if (const auto* flag = std::get_if<bool>(&fallback)) {
        return Ini.ReadBool(section, key, *flag);
    }
    if (const auto* number = std::get_if<int>(&fallback)) {
        // Numbers from the file pass through Limited just as numbers being written do.
        return Limited(row, Ini.ReadInteger(section, key, *number));
    }
    if (row.Canonical == nullptr) {
        return Ini.ReadString(section, key, std::get<std::string>(fallback));
    }
    // A text the option does not take counts as none; then an older key may hold the value.
    if (auto canonical = row.Canonical(Ini.ReadString(section, key, ""))) {
        return std::move(*canonical);
    }
    if (!row.Legacy.Key.empty()) {
        const std::string legacyKey(row.Legacy.Key);
        // Presence is tested first, because ReadInteger with a default of 0 cannot tell a missing
        // older key from one holding 0.
        if (Ini.ReadValue(section, legacyKey)) {
            return row.Legacy.Value(Ini.ReadInteger(section, legacyKey, 0));
        }
    }
    return StoredDefaultValue(row);
}

void TMosaroSettings::Write(const TOptionRow& row, const TOptionValue& value) {
    if (!row.Writable) {
        throw EMosaroError("option " + row.Name() + " is read only");
    }
    // Comparing variant indexes rejects, say, a bool for an int option before anything is written.
    if (value.index() != DefaultValue(row).index()) {
        throw EMosaroError("option " + row.Name() + ": value of the wrong type");
    }
    const std::string section(row.Section);
    const std::string key(row.Key);
    if (const auto* flag = std::get_if<bool>(&value)) {
        Check(Ini.WriteBool(section, key, *flag));
    } else if (const auto* number = std::get_if<int>(&value)) {
        Check(Ini.WriteInteger(section, key, Limited(row, *number)));
    } else if (row.Canonical == nullptr) {
        Check(Ini.WriteString(section, key, std::get<std::string>(value)));
    } else {
        const auto canonical = row.Canonical(std::get<std::string>(value));
        if (!canonical) {
            throw EMosaroError("option " + row.Name() + " does not take '" +
                               std::get<std::string>(value) + "'");
        }
        Check(Ini.WriteString(section, key, *canonical));
        // The older key keeps telling the same paper wherever it can.
        const int index = row.Legacy.Key.empty() ? -1 : row.Legacy.Index(*canonical);
        // A negative index means the older key has no number for this value, and it is then left
        // as it was.
        if (index >= 0) {
            Check(Ini.WriteInteger(section, std::string(row.Legacy.Key), index));
        }
    }
}

// When the value is false, every row that RowsOnlyWith gives is also written false and returned; a
// write that throws stops the loop with the earlier writes kept.
std::vector<const TOptionRow*> TMosaroSettings::Change(const TOptionRow& row,
                                                       const TOptionValue& value) {
    Write(row, value);
    std::vector<const TOptionRow*> changed;
    if (value == TOptionValue(false)) {
        for (const TOptionRow* dependent : RowsOnlyWith(row)) {
            Write(*dependent, false);
            changed.push_back(dependent);
        }
    }
    return changed;
}

// Gives -1 while the key is missing or not a number.
int TMosaroSettings::WindowLeft() const {
    return Ini.ReadInteger(WindowSection, "Left", -1);
}
void TMosaroSettings::SetWindowLeft(int value) {
    Check(Ini.WriteInteger(WindowSection, "Left", value));
}

int TMosaroSettings::WindowTop() const {
    return Ini.ReadInteger(WindowSection, "Top", -1);
}
void TMosaroSettings::SetWindowTop(int value) {
    Check(Ini.WriteInteger(WindowSection, "Top", value));
}

int TMosaroSettings::WindowWidth() const {
    return Ini.ReadInteger(WindowSection, "Width", -1);
}
void TMosaroSettings::SetWindowWidth(int value) {
    Check(Ini.WriteInteger(WindowSection, "Width", value));
}

int TMosaroSettings::WindowHeight() const {
    return Ini.ReadInteger(WindowSection, "Height", -1);
}
void TMosaroSettings::SetWindowHeight(int value) {
    Check(Ini.WriteInteger(WindowSection, "Height", value));
}

bool TMosaroSettings::WindowMaximized() const {
    return Ini.ReadBool(WindowSection, "Maximized", true);
}
void TMosaroSettings::SetWindowMaximized(bool value) {
    Check(Ini.WriteBool(WindowSection, "Maximized", value));
}

bool TMosaroSettings::ThumbnailsShown() const {
    return Ini.ReadBool(WindowSection, "Thumbnails", false);
}
void TMosaroSettings::SetThumbnailsShown(bool value) {
    Check(Ini.WriteBool(WindowSection, "Thumbnails", value));
}

bool TMosaroSettings::PreviewShown() const {
    return Ini.ReadBool(WindowSection, "PreviewShown", true);
}
void TMosaroSettings::SetPreviewShown(bool value) {
    Check(Ini.WriteBool(WindowSection, "PreviewShown", value));
}

int TMosaroSettings::PreviewWidth() const {
    return Ini.ReadInteger(WindowSection, "PreviewWidth", -1);
}
void TMosaroSettings::SetPreviewWidth(int value) {
    Check(Ini.WriteInteger(WindowSection, "PreviewWidth", value));
}

// Reading every row from one snapshot reads the file once, so all options come from the same text
// even if the file changes meanwhile.
TConversionOptions ReadConversionOptions(const TMosaroSettings& settings) {
    const TMosaroSettings stored = settings.Snapshot();
    TConversionOptions options;
    for (const TOptionRow& row : OptionRows()) {
        SetValueIn(options, row, stored.Read(row));
    }
    return options;
}

} // namespace mosaro
