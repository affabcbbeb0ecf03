/*
 * Builds the options ribbon page from the option table and keeps its widgets and the stored
 * settings in step. The constructor walks the table's groups and rows and calls AddControl for
 * each shown row, which makes the widget, connects its change signal to Store and records it in
 * Controls. Store writes the setting, re-shows the rows the settings report as changed, enables or
 * disables the dependent controls and emits OptionsChanged. Show, ShowPaper and ShowLanguages set
 * widgets under signal blockers so that showing a value never stores it back. LoadFromSettings
 * relies on the constructor having built every control first.
 */
#include "ui/OptionsPage.h"

#include "core/MosaroSettings.h"
#include "core/PaperSize.h"
#include "ocr/TextRecogniser.h"
#include "ui/ErrorDisplay.h"
#include "ui/QtChild.h"
#include "ui/Ribbon.h"
#include "ui/RibbonIcons.h"
#include "ui/Translations.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace mosaro {

namespace {

// Uses the view's explicit size, so the text need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The value a choice stands for in its row: a bool row's choices are 1 and 0.
TOptionValue ChoiceValue(const TOptionRow& row, int value) {
    // The row's default decides the stored kind: for a bool row a choice value of 1 stores true
    // and 0 stores false, while other rows keep the int as it is.
    if (std::holds_alternative<bool>(DefaultValue(row))) {
        return value != 0;
    }
    return value;
}

// Reduces a bool or int option to the number the controls compare against (true gives 1, false
// gives 0); any other alternative makes std::get throw.
int AsNumber(const TOptionValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? 1 : 0;
    }
    return std::get<int>(value);
}

// Name, accessible name and description; a hint without a title goes to the status bar (a
// hint with one is shown as a rich hint).
void Describe(QWidget* widget, std::string_view name, std::string_view caption,
              std::string_view hintTitle, std::string_view hint) {
    widget->setObjectName(Text(name));
    widget->setAccessibleName(OptionTableText(caption));
    widget->setAccessibleDescription(OptionTableText(hint));
    // The accessible description is always set, while the status tip is set only when there is a
    // hint and no hint title.
    if (hintTitle.empty() && !hint.empty()) {
        widget->setStatusTip(OptionTableText(hint));
    }
}

// Any other name, the empty one included, gives a null icon.
QIcon IconNamed(std::string_view name) {
    if (name == "Portrait") {
        return RibbonIcon(TRibbonIcon::Portrait);
    }
    if (name == "Landscape") {
        return RibbonIcon(TRibbonIcon::Landscape);
    }
    return {};
}

// A button of a pair. To a screen reader it is a radio button: checked when down, and its
// toggle or press action clicks it, as the mouse does. (Qt's own description of a tool
// button is found by its class name, so a class of its own lets this one be found.)
class TPairButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// Reports a pair button to accessibility as a radio button rather than as a tool button.
class TPairButtonAccessible : public QAccessibleWidget {
public:
    explicit TPairButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    // Adds checkable and checked from the button, so a screen reader can tell which button of the
    // pair is down.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // A click on a button of an exclusive group checks it and fires toggled, so this action stores
    // the choice by the same path the mouse takes; a disabled button ignores it.
    void doAction(const QString& actionName) override {
        if (actionName == toggleAction() || actionName == pressAction()) {
            if (Button()->isEnabled()) {
                Button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Answers only for TPairButton objects; for any other object it returns null, which leaves the
// object to the other factories.
QAccessibleInterface* PairButtonAccessible(const QString& /*className*/, QObject* object) {
    auto* button = qobject_cast<TPairButton*>(object);
    if (button == nullptr) {
        return nullptr;
    }
    // Qt's accessibility cache owns the interfaces it is handed.
    return std::make_unique<TPairButtonAccessible>(button).release();
}

// A caption above its field.
void AddLabelled(QVBoxLayout* column, QWidget* field, std::string_view caption) {
    // The buddy ties the label to the field, so the label's mnemonic moves focus to that field.
    auto* label = MakeChild<QLabel>(column, OptionTableText(caption));
    label->setBuddy(field);
    column->addWidget(field);
}

} // namespace

TOptionsPage::TOptionsPage(TMosaroSettings& settings, QWidget* parent)
    : TRibbonPage(parent), Settings(settings) {
    setObjectName(QStringLiteral("PageOptions"));
    setStatusTip(tr("Output options"));
    // A function-local static runs its initialiser only once, so building a second page does not
    // install the factory again.
    static const bool FactoryInstalled = [] {
        QAccessible::installFactory(&PairButtonAccessible);
        return true;
    }();
    // Only marks the flag as used.
    static_cast<void>(FactoryInstalled);
    // Rows are scanned in table order for each group; a group with no shown row gets no ribbon
    // group at all.
    for (const TOptionGroup& group : OptionGroups()) {
        TRibbonGroup* ribbonGroup = nullptr;
        std::vector<QVBoxLayout*> columns;
        for (const TOptionRow& row : OptionRows()) {
            // Rows of kind None have no control, and rows of other groups wait for their own
            // group's pass.
            if (row.Control.Kind == TControlKind::None || row.Control.Group != group.Name) {
                continue;
            }
            if (ribbonGroup == nullptr) {
                ribbonGroup = AddGroup(OptionTableText(group.Caption));
                ribbonGroup->setObjectName(Text(group.Name));
                ribbonGroup->Content()->setSpacing(10);
            }
            // The first row of a group always opens a column; each later row opens one only when
            // NewColumn is set.
            if (columns.empty() || row.Control.NewColumn) {
                columns.push_back(MakeChild<QVBoxLayout>(ribbonGroup->Content()));
                columns.back()->setSpacing(1);
            }
            AddControl(row, columns.back());
            // The language list goes into the same column, directly below the searchable box.
            if (row.Member == TOptionMember(&TConversionOptions::MakeSearchable)) {
                AddLanguageChooser(columns.back());
            }
        }
        // The stretch at the bottom keeps each column's controls at its top.
        for (QVBoxLayout* column : columns) {
            column->addStretch(1);
        }
    }
}

// Each lambda keeps the row by reference, and Controls keeps it by pointer, so the table rows must
// outlive the page.
void TOptionsPage::AddControl(const TOptionRow& row, QVBoxLayout* column) {
    const TOptionControl& control = row.Control;
    switch (control.Kind) {
    case TControlKind::CheckBox: {
        auto* box = MakeChild<QCheckBox>(column, OptionTableText(control.Caption));
        Describe(box, control.Name, control.Caption, control.HintTitle, control.Hint);
        // toggled, not clicked: a screen reader's toggle stores as a click does.
        connect(box, &QCheckBox::toggled, this, [this, &row](bool ticked) { Store(row, ticked); });
        // The choice field is 0 for every kind except ButtonPair.
        Controls.push_back({&row, box, 0});
        break;
    }
    case TControlKind::SpinBox: {
        auto* field = MakeChild<QSpinBox>(this);
        Describe(field, control.Name, control.Caption, control.HintTitle, control.Hint);
        field->setRange(control.Minimum, control.Maximum);
        if (!control.Unit.empty()) {
            field->setSuffix(QLatin1Char(' ') +
                             QString::fromUtf8(control.Unit.data(),
                                               static_cast<qsizetype>(control.Unit.size())));
        }
        field->setMinimumWidth(50);
        AddLabelled(column, field, control.Caption);
        // The position shown is turned into the option's value by PositionValue before storing;
        // showing goes the other way, through ControlPosition.
        connect(field, &QSpinBox::valueChanged, this,
                [this, &row](int position) { Store(row, PositionValue(row, position)); });
        Controls.push_back({&row, field, 0});
        break;
    }
    case TControlKind::Slider: {
        auto* slider = MakeChild<QSlider>(this, Qt::Horizontal);
        Describe(slider, control.Name, control.Caption, control.HintTitle, control.Hint);
        slider->setRange(control.Minimum, control.Maximum);
        // With a page step and tick interval of 1, each value has its own tick and Page Up or Page
        // Down moves one value.
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        slider->setMinimumWidth(120);
        AddLabelled(column, slider, control.Caption);
        connect(slider, &QSlider::valueChanged, this,
                [this, &row](int position) { Store(row, PositionValue(row, position)); });
        Controls.push_back({&row, slider, 0});
        break;
    }
    case TControlKind::ComboBox: {
        auto* list = MakeChild<QComboBox>(this);
        Describe(list, control.Name, control.Caption, control.HintTitle, control.Hint);
        for (const TOptionChoice& choice : control.Choices) {
            // The choice's value is the item's data, which the lambda below reads and Show finds
            // with findData.
            list->addItem(OptionTableText(choice.Caption), choice.Value);
        }
        AddLabelled(column, list, control.Caption);
        connect(list, &QComboBox::currentIndexChanged, this, [this, &row, list](int index) {
            // The index is -1 while the list is empty or nothing is selected, and then nothing is
            // stored.
            if (index >= 0) {
                Store(row, ChoiceValue(row, list->itemData(index).toInt()));
            }
        });
        Controls.push_back({&row, list, 0});
        break;
    }
    case TControlKind::ButtonPair: {
        // Exclusive: pressing one button releases the other, and only the button going down stores
        // its choice.
        auto* pair = MakeChild<QButtonGroup>(this);
        pair->setExclusive(true);
        for (const TOptionChoice& choice : control.Choices) {
            auto* button = MakeChild<TPairButton>(column);
            Describe(button, choice.Name, choice.Caption, choice.HintTitle, choice.Hint);
            button->setText(OptionTableText(choice.Caption));
            button->setIcon(IconNamed(choice.Icon));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            pair->addButton(button);
            // The choice is also kept by reference, so the row's Choices must stay in place for as
            // long as the page lives.
            connect(button, &QToolButton::toggled, this, [this, &row, &choice](bool down) {
                if (down) {
                    Store(row, ChoiceValue(row, choice.Value));
                }
            });
            // Each button gets its own entry with its choice value, so Show can check the button
            // that matches the stored value.
            Controls.push_back({&row, button, choice.Value});
        }
        break;
    }
    case TControlKind::PaperChooser:
        AddPaperChooser(row, column);
        break;
    case TControlKind::None:
        break;
    }
}

namespace {

// What the chooser calls a language: its name, with the code the command line takes.
QString LanguageCaption(const std::string& code) {
    // Codes not in this table, such as a combination like "eng+deu", are shown as they are; a
    // known code such as "deu" is shown as its translated name followed by the code in brackets.
    static const std::pair<const char*, const char*> Names[] = {
        {"ces", "Czech"},     {"dan", "Danish"},  {"deu", "German"},     {"eng", "English"},
        {"fin", "Finnish"},   {"fra", "French"},  {"ita", "Italian"},    {"nld", "Dutch"},
        {"nor", "Norwegian"}, {"pol", "Polish"},  {"por", "Portuguese"}, {"rus", "Russian"},
        {"spa", "Spanish"},   {"swe", "Swedish"}, {"tur", "Turkish"},    {"ukr", "Ukrainian"},
    };
    for (const auto& [known, name] : Names) {
        if (code == known) {
            return QStringLiteral("%1 (%2)").arg(OptionTableText(name),
                                                 QString::fromStdString(code));
        }
    }
    return QString::fromStdString(code);
}

// The list's entry for a custom size has no spelling of its own: its fields give it.
const QString CustomPaper;

// Writes both sides with the field's decimals: 210 by 297 with one decimal gives "210.0x297.0mm".
QString CustomPaperText(const QDoubleSpinBox* width, const QDoubleSpinBox* height) {
    const auto side = [](const QDoubleSpinBox* field) {
        return QString::number(field->value(), 'f', field->decimals());
    };
    return side(width) + QLatin1Char('x') + side(height) + QStringLiteral("mm");
}

// The range is the paper limits, with one decimal and a millimetre suffix.
QDoubleSpinBox* MillimetreField(QWidget* parent, const char* name, const QString& caption,
                                const QString& hint) {
    auto* field = MakeChild<QDoubleSpinBox>(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(caption);
    field->setAccessibleDescription(hint);
    field->setStatusTip(hint);
    field->setToolTip(caption);
    field->setRange(MinimumPaperMm, MaximumPaperMm);
    field->setDecimals(1);
    field->setSuffix(QStringLiteral(" mm"));
    return field;
}

} // namespace

// The list stays empty until ShowLanguages fills it, and each item's data is the language code
// that gets stored.
void TOptionsPage::AddLanguageChooser(QVBoxLayout* column) {
    const std::string_view caption = "Text language";
    LanguageList = MakeChild<QComboBox>(this);
    Describe(LanguageList, "cmbTextLanguages", caption, {},
             "The language of the text to read on the pages (the list shows the installed ones)");
    AddLabelled(column, LanguageList, caption);
    connect(LanguageList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            Store(OptionRow(&TConversionOptions::TextLanguages),
                  LanguageList->itemData(index).toString().toStdString());
        }
    });
}

// The blocker keeps clearing and refilling the list from storing anything.
void TOptionsPage::ShowLanguages() {
    if (LanguageList == nullptr) {
        return;
    }
    const QSignalBlocker silent(LanguageList);
    const std::string stored =
        std::get<std::string>(Settings.Read(OptionRow(&TConversionOptions::TextLanguages)));
    std::vector<std::string> languages = InstalledLanguages();
    // A stored value that is not installed goes first, so findData always finds the stored value.
    if (std::find(languages.begin(), languages.end(), stored) == languages.end()) {
        languages.insert(languages.begin(), stored);
    }
    LanguageList->clear();
    for (const std::string& language : languages) {
        LanguageList->addItem(LanguageCaption(language), QString::fromStdString(language));
    }
    LanguageList->setCurrentIndex(LanguageList->findData(QString::fromStdString(stored)));
    // The list is enabled only when text is made searchable, and Store keeps it that way
    // afterwards.
    LanguageList->setEnabled(
        std::get<bool>(Settings.Read(OptionRow(&TConversionOptions::MakeSearchable))));
}

// The list's data holds each named paper's name, then the fit-to-image text, then CustomPaper for
// the custom entry.
void TOptionsPage::AddPaperChooser(const TOptionRow& row, QVBoxLayout* column) {
    const TOptionControl& control = row.Control;
    PaperList = MakeChild<QComboBox>(this);
    Describe(PaperList, control.Name, control.Caption, control.HintTitle, control.Hint);
    for (const TNamedPaper& paper : NamedPapers()) {
        PaperList->addItem(Text(paper.Name), Text(paper.Name));
    }
    PaperList->addItem(tr("Fit page to image"), Text(FitPageToImage));
    PaperList->addItem(tr("Custom size"), CustomPaper);
    AddLabelled(column, PaperList, control.Caption);

    auto* sizes = MakeChild<QHBoxLayout>(column);
    sizes->setSpacing(2);
    PaperWidth = MillimetreField(this, "edtPaperWidth", tr("Paper width"),
                                 tr("The width of a custom paper in millimetres"));
    PaperHeight = MillimetreField(this, "edtPaperHeight", tr("Paper height"),
                                  tr("The height of a custom paper in millimetres"));
    sizes->addWidget(PaperWidth);
    sizes->addWidget(MakeChild<QLabel>(this, QStringLiteral("x")));
    sizes->addWidget(PaperHeight);
    PageSizeLabel = MakeChild<QLabel>(this);
    PageSizeLabel->setObjectName(QStringLiteral("lblPageSize"));
    column->addWidget(PageSizeLabel);

    // A named or fit-to-image paper stores its own text, while the custom entry stores the size
    // written from the two fields.
    connect(PaperList, &QComboBox::currentIndexChanged, this, [this, &row](int index) {
        if (index < 0) {
            return;
        }
        const QString paper = PaperList->itemData(index).toString();
        const bool custom = paper == CustomPaper;
        PaperWidth->setEnabled(custom);
        PaperHeight->setEnabled(custom);
        if (!custom) {
            // A text that does not parse shows the default paper's size, but the list's own text
            // is still stored.
            ShowPaperSize(ParsePaper(paper.toStdString()).value_or(DefaultPaper()));
        }
        Store(row, (custom ? CustomPaperText(PaperWidth, PaperHeight) : paper).toStdString());
    });
    // Edits in the fields store a size only while the custom entry is selected.
    for (QDoubleSpinBox* field : {PaperWidth, PaperHeight}) {
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, &row] {
            if (PaperList->currentData().toString() == CustomPaper) {
                Store(row, CustomPaperText(PaperWidth, PaperHeight).toStdString());
            }
        });
    }
    Controls.push_back({&row, PaperList, 0});
}

// All three widgets are blocked, so showing a stored paper never stores it again.
void TOptionsPage::ShowPaper(const std::string& text) {
    const QSignalBlocker silentList(PaperList);
    const QSignalBlocker silentWidth(PaperWidth);
    const QSignalBlocker silentHeight(PaperHeight);
    const TPaper paper = ParsePaper(text).value_or(DefaultPaper());
    const bool custom = paper.Kind == TPaper::TKind::Custom;
    // A text that is in no item's data makes findData return -1, which leaves the list with
    // nothing selected.
    PaperList->setCurrentIndex(
        PaperList->findData(custom ? CustomPaper : QString::fromStdString(paper.Text)));
    // For a custom paper this puts its stored size into the fields.
    ShowPaperSize(paper);
    PaperWidth->setEnabled(custom);
    PaperHeight->setEnabled(custom);
}

void TOptionsPage::ShowPaperSize(const TPaper& paper) {
    // A named paper's size stands in the fields, where a custom size starts from it; a page
    // that takes each picture's size has none, so the fields keep the last one.
    if (paper.Kind == TPaper::TKind::FitImage) {
        return;
    }
    const QSignalBlocker silentWidth(PaperWidth);
    const QSignalBlocker silentHeight(PaperHeight);
    PaperWidth->setValue(paper.WidthMm);
    PaperHeight->setValue(paper.HeightMm);
}

// Reads the paper and orientation from the settings rather than from the widgets, so the label
// shows what is stored.
void TOptionsPage::ShowPageSize() {
    if (PageSizeLabel == nullptr) {
        return;
    }
    const TPaper paper = ParsePaper(Settings.Paper()).value_or(DefaultPaper());
    PageSizeLabel->setText(QString::fromStdString(PaperSizeText(paper, Settings.Portrait())));
}

// The languages are filled first because Controls holds no entry for the language list.
void TOptionsPage::LoadFromSettings() {
    ShowLanguages();
    for (const TControl& control : Controls) {
        const TOptionRow& row = *control.Row;
        const TOptionValue value = Settings.Read(row);
        // Moving a field or slider from its start stores what it shows.
        if (auto* field = qobject_cast<QSpinBox*>(control.Widget)) {
            field->setValue(ControlPosition(row, AsNumber(value)));
        } else if (auto* slider = qobject_cast<QSlider*>(control.Widget)) {
            slider->setValue(ControlPosition(row, AsNumber(value)));
        } else {
            Show(control, value);
        }
    }
    // Runs after the loop, once the paper and orientation have their final stored values.
    ShowPageSize();
}

// The paper chooser returns early to ShowPaper, which blocks its own three widgets.
void TOptionsPage::Show(const TControl& control, const TOptionValue& value) {
    if (control.Row->Control.Kind == TControlKind::PaperChooser) {
        ShowPaper(std::get<std::string>(value));
        return;
    }
    const QSignalBlocker silent(control.Widget);
    const int number = AsNumber(value);
    switch (control.Row->Control.Kind) {
    case TControlKind::CheckBox:
        static_cast<QCheckBox*>(control.Widget)->setChecked(number != 0);
        break;
    case TControlKind::SpinBox:
        static_cast<QSpinBox*>(control.Widget)->setValue(ControlPosition(*control.Row, number));
        break;
    case TControlKind::Slider:
        static_cast<QSlider*>(control.Widget)->setValue(ControlPosition(*control.Row, number));
        break;
    case TControlKind::ComboBox: {
        auto* list = static_cast<QComboBox*>(control.Widget);
        // A number that is in no item's data gives index -1, which clears the selection.
        list->setCurrentIndex(list->findData(number));
        break;
    }
    case TControlKind::ButtonPair:
        // Only the matching button is checked. The exclusive group releases the other button,
        // whose signal is not blocked, but its lambda stores nothing when the button goes up.
        if (control.Choice == number) {
            static_cast<QToolButton*>(control.Widget)->setChecked(true);
        }
        break;
    case TControlKind::PaperChooser:
    case TControlKind::None:
        break;
    }
}

// The settings work runs inside Guarded, and the page size and OptionsChanged follow it even when
// storing failed.
void TOptionsPage::Store(const TOptionRow& row, const TOptionValue& value) {
    Guarded(this, [&] {
        // Turning an option off turns off the ones that apply only with it.
        const std::vector<const TOptionRow*> changed = Settings.Change(row, value);
        // Only a bool value enables or disables dependent controls; int and string changes leave
        // them alone.
        const auto* on = std::get_if<bool>(&value);
        const std::vector<const TOptionRow*> dependents = RowsOnlyWith(row);
        for (const TControl& control : Controls) {
            if (std::find(changed.begin(), changed.end(), control.Row) != changed.end()) {
                Show(control, Settings.Read(*control.Row));
            }
            if (on != nullptr &&
                std::find(dependents.begin(), dependents.end(), control.Row) != dependents.end()) {
                control.Widget->setEnabled(*on);
            }
        }
        // The language list is not in Controls, so it follows the searchable box here.
        if (LanguageList != nullptr && on != nullptr &&
            row.Member == TOptionMember(&TConversionOptions::MakeSearchable)) {
            LanguageList->setEnabled(*on);
        }
    });
    // The paper or the orientation may have changed the page.
    ShowPageSize();
    emit OptionsChanged();
}

} // namespace mosaro

#include "OptionsPage.moc"
