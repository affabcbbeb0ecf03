#pragma once

#include "core/OptionTable.h"
#include "ui/Ribbon.h"

#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QVBoxLayout;

namespace mosaro {

class TMosaroSettings;
struct TPaper;

// The ribbon page "Options", built from the option table: a group per table group, in it a
// control per row, with the row's caption (also its accessible name), hint (also its accessible
// description), kind and range. Each control stores its option the moment it changes, a screen
// reader's change included; an error while storing is shown in the "Mosaro" box.
class TOptionsPage : public TRibbonPage {
    Q_OBJECT
public:
    TOptionsPage(TMosaroSettings& settings, QWidget* parent);

    // Shows every stored option in its control, as the window does at start-up: boxes, lists
    // and buttons are set without storing anything (both output boxes stay enabled), while a
    // field or slider that cannot show a stored value limits it and stores what it shows (a
    // margin of 150 becomes 100, a quality of 75 becomes 70).
    void LoadFromSettings();

signals:
    // An option was stored from a control (or an attempt to store one ended).
    void OptionsChanged();

private:
    // A control of a row; each button of a pair is one, with the choice it stands for.
    struct TControl {
        const TOptionRow* Row;
        QWidget* Widget;
        int Choice;
    };

    void AddControl(const TOptionRow& row, QVBoxLayout* column);
    // The list of installed text languages below the "Make text searchable" box; a stored
    // choice that is not installed (or a combination, "eng+deu") is listed as it is.
    void AddLanguageChooser(QVBoxLayout* column);
    void ShowLanguages();
    void AddPaperChooser(const TOptionRow& row, QVBoxLayout* column);
    // Shows a paper: its entry of the list, a custom size in the millimetre fields.
    void ShowPaper(const std::string& paper);
    void ShowPaperSize(const TPaper& paper);
    // The stored paper and orientation as a page size beside the list.
    void ShowPageSize();
    // Shows a value without storing it.
    void Show(const TControl& control, const TOptionValue& value);
    // Stores a change and shows what it implies for the options that depend on it.
    void Store(const TOptionRow& row, const TOptionValue& value);

    TMosaroSettings& Settings;
    std::vector<TControl> Controls;
    QComboBox* LanguageList = nullptr;
    // The paper chooser's parts: the list, the custom size's fields and the page size shown.
    QComboBox* PaperList = nullptr;
    QDoubleSpinBox* PaperWidth = nullptr;
    QDoubleSpinBox* PaperHeight = nullptr;
    QLabel* PageSizeLabel = nullptr;
};

} // namespace mosaro
