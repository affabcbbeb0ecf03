#include "core/MosaroSettings.h"

#include "core/MosaroUtils.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace mosaro {

namespace {

const std::string OutputSection = "Output";
const std::string OffsetSection = "Offset";
const std::string PageSection = "Page";
const std::string WindowSection = "Window";

constexpr int PaperSizeCount = 5;

int ClampQuality(int value) {
    return std::clamp(value, 0, 100);
}

} // namespace

EMosaroSettingsError::EMosaroSettingsError(const std::string& message) : EMosaroError(message) {}

TMosaroSettings::TMosaroSettings() : TMosaroSettings(GetSettingsFileName()) {
    // The store writes into its folder: make it when the user has none yet.
    if (!FileName().empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(FolderPart(FileName()), ignored);
    }
}

TMosaroSettings::TMosaroSettings(std::string fileName) : Ini(std::move(fileName)) {}

TMosaroSettings::TMosaroSettings(std::string fileName, std::string contents)
    : Ini(std::move(fileName), std::move(contents)) {}

TMosaroSettings TMosaroSettings::Snapshot() const {
    if (Ini.ReadOnly()) {
        return *this;
    }
    std::string contents;
    if (ReadWholeFile(FileName(), contents) != TReadFileResult::Ok) {
        contents.clear(); // an unreadable file gives the defaults, as every getter would
    }
    return {FileName(), std::move(contents)};
}

void TMosaroSettings::Check(bool written) const {
    if (!written) {
        throw EMosaroSettingsError("Unable to write to " + FileName());
    }
}

std::string TMosaroSettings::OutputFolder() const {
    return Ini.ReadString(OutputSection, "Folder", "");
}
void TMosaroSettings::SetOutputFolder(const std::string& value) {
    Check(Ini.WriteString(OutputSection, "Folder", value));
}

int TMosaroSettings::Quality() const {
    return ClampQuality(Ini.ReadInteger(OutputSection, "Quality", 100));
}
void TMosaroSettings::SetQuality(int value) {
    Check(Ini.WriteInteger(OutputSection, "Quality", ClampQuality(value)));
}

bool TMosaroSettings::SameFolder() const {
    return Ini.ReadBool(OutputSection, "SameFolder", true);
}
void TMosaroSettings::SetSameFolder(bool value) {
    Check(Ini.WriteBool(OutputSection, "SameFolder", value));
}

bool TMosaroSettings::SeparateImages() const {
    return Ini.ReadBool(OutputSection, "SeparateImages", false);
}
void TMosaroSettings::SetSeparateImages(bool value) {
    Check(Ini.WriteBool(OutputSection, "SeparateImages", value));
}

bool TMosaroSettings::Stretch() const {
    return Ini.ReadBool(OutputSection, "Stretch", true);
}
void TMosaroSettings::SetStretch(bool value) {
    Check(Ini.WriteBool(OutputSection, "Stretch", value));
}

bool TMosaroSettings::OpenResult() const {
    return Ini.ReadBool(OutputSection, "Run", true);
}

int TMosaroSettings::LeftOffset() const {
    return Ini.ReadInteger(OffsetSection, "Left", 0);
}
void TMosaroSettings::SetLeftOffset(int value) {
    Check(Ini.WriteInteger(OffsetSection, "Left", value));
}

int TMosaroSettings::RightOffset() const {
    return Ini.ReadInteger(OffsetSection, "Right", 0);
}
void TMosaroSettings::SetRightOffset(int value) {
    Check(Ini.WriteInteger(OffsetSection, "Right", value));
}

int TMosaroSettings::TopOffset() const {
    return Ini.ReadInteger(OffsetSection, "Top", 0);
}
void TMosaroSettings::SetTopOffset(int value) {
    Check(Ini.WriteInteger(OffsetSection, "Top", value));
}

int TMosaroSettings::BottomOffset() const {
    return Ini.ReadInteger(OffsetSection, "Bottom", 0);
}
void TMosaroSettings::SetBottomOffset(int value) {
    Check(Ini.WriteInteger(OffsetSection, "Bottom", value));
}

int TMosaroSettings::PaperSize() const {
    int value = Ini.ReadInteger(PageSection, "Size", 0);
    return (value >= 0 && value < PaperSizeCount) ? value : 0;
}

bool TMosaroSettings::Portrait() const {
    return Ini.ReadBool(PageSection, "Portrait", true);
}
void TMosaroSettings::SetPortrait(bool value) {
    Check(Ini.WriteBool(PageSection, "Portrait", value));
}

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

} // namespace mosaro
