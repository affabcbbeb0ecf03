// Every option of the table through each of its paths: the settings file, the command line and
// its control on the Options page; and the range of a row holding on all of them.

#include "base/MosaroError.h"
#include "cli/CliOptions.h"
#include "core/MosaroSettings.h"
#include "core/OptionTable.h"
#include "core/PaperSize.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/MosaroMain.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

using mosaro::EMosaroError;
using mosaro::EUsageError;
using mosaro::OptionRows;
using mosaro::TControlKind;
using mosaro::TConversionOptions;
using mosaro::TMosaroMain;
using mosaro::TMosaroSettings;
using mosaro::TOptionRow;
using mosaro::TOptionValue;
using mosaro::test::TWindowTestWorld;

namespace {

const TOptionRow& RowNamed(const QString& name) {
    for (const TOptionRow& row : OptionRows()) {
        if (QString::fromStdString(row.Name()) == name) {
            return row;
        }
    }
    qFatal("no option %s", qPrintable(name));
}

// A value as the settings file spells it.
std::string Text(const TOptionValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "1" : "0";
    }
    if (const auto* number = std::get_if<int>(&value)) {
        return std::to_string(*number);
    }
    return std::get<std::string>(value);
}

// A value of the row other than its default that its control can show.
TOptionValue Sample(const TOptionRow& row) {
    const TOptionValue fallback = mosaro::DefaultValue(row);
    if (const auto* flag = std::get_if<bool>(&fallback)) {
        return !*flag;
    }
    if (const auto* number = std::get_if<int>(&fallback)) {
        for (const auto& choice : row.Control.Choices) {
            if (choice.Value != *number) {
                return choice.Value;
            }
        }
        return mosaro::PositionValue(row, row.Control.Maximum - 1);
    }
    if (row.Canonical != nullptr) {
        return std::string("Letter");
    }
    return std::string("/tmp/Mosaro out");
}

// The arguments that give the row this value: the flag that sets a bool, a choice by its
// caption, one number of a shared list with the other rows at their defaults.
std::vector<std::string> Arguments(const TOptionRow& row, const std::string& valueText) {
    const auto& flags = row.Cli.Flags;
    std::vector<std::string> arguments;
    if (std::holds_alternative<bool>(mosaro::DefaultValue(row))) {
        for (const auto& flag : flags) {
            if (!flag.Name.empty() && (flag.Sets ? "1" : "0") == valueText) {
                arguments.emplace_back(flag.Name);
            }
        }
        return arguments;
    }
    std::string value = valueText;
    for (const auto& choice : row.Control.Choices) {
        if (std::to_string(choice.Value) == valueText) {
            value = choice.Caption;
        }
    }
    std::string list;
    for (const TOptionRow& other : OptionRows()) {
        if (other.Cli.Flags[0].Name == flags[0].Name) {
            list += (list.empty() ? "" : ",") +
                    (&other == &row ? value : Text(mosaro::DefaultValue(other)));
        }
    }
    return {std::string(flags[0].Name), list};
}

// What the row's value is after the command line, over settings that hold another value: the
// value, or "refused".
std::string FromCommandLine(const TOptionRow& row, const std::string& valueText) {
    std::vector<std::string> arguments = Arguments(row, valueText);
    if (arguments.empty()) {
        return "no flag";
    }
    arguments.emplace_back("a.jpg");
    TConversionOptions job;
    if (std::holds_alternative<bool>(mosaro::DefaultValue(row))) {
        mosaro::SetValueIn(job, row, valueText != "1");
    }
    try {
        mosaro::ParseCommandLine(arguments).Given.ApplyTo(job);
        return Text(mosaro::ValueIn(job, row));
    } catch (const EUsageError&) {
        return "refused";
    }
}

QWidget* ControlOf(const TMosaroMain& window, std::string_view name) {
    auto* control = window.findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
    if (control == nullptr) {
        qFatal("no control %s", std::string(name).c_str());
    }
    return control;
}

// What the row's control shows: ticked 1/0, the position of a field or slider, the index of a
// list, the value of the pair's button that is down.
int Shown(const TMosaroMain& window, const TOptionRow& row) {
    const auto& control = row.Control;
    switch (control.Kind) {
    case TControlKind::CheckBox:
        return qobject_cast<QAbstractButton*>(ControlOf(window, control.Name))->isChecked() ? 1 : 0;
    case TControlKind::SpinBox:
        return qobject_cast<QSpinBox*>(ControlOf(window, control.Name))->value();
    case TControlKind::Slider:
        return qobject_cast<QAbstractSlider*>(ControlOf(window, control.Name))->value();
    case TControlKind::ComboBox:
    case TControlKind::PaperChooser:
        return qobject_cast<QComboBox*>(ControlOf(window, control.Name))->currentIndex();
    case TControlKind::ButtonPair:
        for (const auto& choice : control.Choices) {
            if (qobject_cast<QAbstractButton*>(ControlOf(window, choice.Name))->isChecked()) {
                return choice.Value;
            }
        }
        return -1;
    case TControlKind::None:
        break;
    }
    return -1;
}

// What the control shows for a value.
int ShownFor(const TOptionRow& row, const TOptionValue& value) {
    if (row.Control.Kind == TControlKind::PaperChooser) {
        // The named papers come first in the list, in their order.
        const auto papers = mosaro::NamedPapers();
        const std::string& paper = std::get<std::string>(value);
        return static_cast<int>(
            std::find_if(papers.begin(), papers.end(),
                         [&](const auto& named) { return named.Name == paper; }) -
            papers.begin());
    }
    const int number = std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? 1 : 0)
                                                           : std::get<int>(value);
    switch (row.Control.Kind) {
    case TControlKind::SpinBox:
    case TControlKind::Slider:
        return mosaro::ControlPosition(row, number);
    case TControlKind::ComboBox: {
        const auto& choices = row.Control.Choices;
        return static_cast<int>(
            std::find_if(choices.begin(), choices.end(),
                         [&](const auto& choice) { return choice.Value == number; }) -
            choices.begin());
    }
    default:
        return number;
    }
}

// Changes the control as a screen reader does (a list as the user picks an entry).
void Choose(const TMosaroMain& window, const TOptionRow& row, const TOptionValue& value) {
    const auto& control = row.Control;
    const int shown = ShownFor(row, value);
    const auto accessible = [&](std::string_view name) {
        QAccessibleInterface* reader =
            QAccessible::queryAccessibleInterface(ControlOf(window, name));
        if (reader == nullptr) {
            qFatal("no accessible interface for %s", std::string(name).c_str());
        }
        return reader;
    };
    switch (control.Kind) {
    case TControlKind::CheckBox:
        if (Shown(window, row) != shown) {
            accessible(control.Name)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
        }
        break;
    case TControlKind::SpinBox:
    case TControlKind::Slider:
        accessible(control.Name)->valueInterface()->setCurrentValue(shown);
        break;
    case TControlKind::ComboBox:
    case TControlKind::PaperChooser:
        qobject_cast<QComboBox*>(ControlOf(window, control.Name))->setCurrentIndex(shown);
        break;
    case TControlKind::ButtonPair:
        for (const auto& choice : control.Choices) {
            if (choice.Value == shown) {
                accessible(choice.Name)
                    ->actionInterface()
                    ->doAction(QAccessibleActionInterface::toggleAction());
            }
        }
        break;
    case TControlKind::None:
        break;
    }
}

void CheckAccessibleTexts(const TMosaroMain& window, const TOptionRow& row) {
    const auto check = [&](std::string_view name, std::string_view caption, std::string_view hint) {
        const QWidget* control = ControlOf(window, name);
        QCOMPARE(control->accessibleName().toStdString(), std::string(caption));
        QCOMPARE(control->accessibleDescription().toStdString(), std::string(hint));
    };
    if (row.Control.Kind == TControlKind::ButtonPair) {
        for (const auto& choice : row.Control.Choices) {
            check(choice.Name, choice.Caption, choice.Hint);
            // A pair is a group of radio buttons to a screen reader.
            QWidget* button = ControlOf(window, choice.Name);
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(reader->role(), QAccessible::RadioButton);
            QCOMPARE(bool(reader->state().checked),
                     qobject_cast<QAbstractButton*>(button)->isChecked());
        }
    } else {
        check(row.Control.Name, row.Control.Caption, row.Control.Hint);
    }
}

QString SettingsText(const TOptionRow& row, const std::string& valueText) {
    return QString::fromStdString("[" + std::string(row.Section) + "]\n" + std::string(row.Key) +
                                  "=" + valueText + "\n");
}

} // namespace

class MainWindowOptionTableTest : public QObject {
    Q_OBJECT

private slots:
    void EveryRowRoundTrips_data() {
        QTest::addColumn<QString>("row");
        for (const TOptionRow& row : OptionRows()) {
            QTest::newRow(row.Name().c_str()) << QString::fromStdString(row.Name());
        }
    }

    void EveryRowRoundTrips() {
        QFETCH(QString, row);
        const TOptionRow& option = RowNamed(row);
        const TOptionValue sample = Sample(option);
        const TOptionValue fallback = mosaro::DefaultValue(option);
        QVERIFY(sample != fallback);
        TWindowTestWorld world;

        // The settings file: read as stored, into the job's options too, and written back.
        world.WriteSettings(SettingsText(option, Text(sample)).toStdString());
        TMosaroSettings stored(world.SettingsFile());
        QCOMPARE(Text(stored.Read(option)), Text(sample));
        QCOMPARE(Text(mosaro::ValueIn(mosaro::ReadConversionOptions(stored), option)),
                 Text(sample));
        if (option.Writable) {
            stored.Write(option, fallback);
            QCOMPARE(Text(stored.Read(option)), Text(fallback));
            QVERIFY(world.ReadSettings().find(std::string(option.Key) + "=" + Text(fallback)) !=
                    std::string::npos);
        } else {
            QVERIFY_THROWS_EXCEPTION(EMosaroError, stored.Write(option, sample));
        }

        // The command line: each flag gives its value over the settings, and the help names it.
        if (std::holds_alternative<bool>(sample)) {
            for (const auto& flag : option.Cli.Flags) {
                if (!flag.Name.empty()) {
                    QCOMPARE(FromCommandLine(option, Text(flag.Sets)), Text(flag.Sets));
                }
            }
        } else {
            QCOMPARE(FromCommandLine(option, Text(sample)), Text(sample));
        }
        QVERIFY(mosaro::CliHelpText().find(std::string(option.Cli.Flags[0].Name)) !=
                std::string::npos);

        // The Options page: the control shows the stored value and stores what it is set to.
        if (option.Control.Kind == TControlKind::None) {
            return;
        }
        world.WriteSettings(SettingsText(option, Text(sample)).toStdString());
        TMosaroMain window;
        QCOMPARE(Shown(window, option), ShownFor(option, sample));
        CheckAccessibleTexts(window, option);
        Choose(window, option, fallback);
        QCOMPARE(Shown(window, option), ShownFor(option, fallback));
        QCOMPARE(Text(stored.Read(option)), Text(fallback));
        Choose(window, option, sample);
        QCOMPARE(Text(stored.Read(option)), Text(sample));
        QVERIFY(world.Messages().empty());
    }

    void FieldsTakeTheirRowsWholeRangeWithTheUnit() {
        TWindowTestWorld world;
        TMosaroMain window;
        TMosaroSettings stored(world.SettingsFile());
        int fields = 0;
        for (const TOptionRow& row : OptionRows()) {
            if (row.Control.Kind != TControlKind::SpinBox) {
                continue;
            }
            ++fields;
            const QString name = QString::fromUtf8(row.Control.Name.data(),
                                                   static_cast<qsizetype>(row.Control.Name.size()));
            auto* field = window.findChild<QSpinBox*>(name);
            QVERIFY2(field != nullptr, qPrintable(name));
            QCOMPARE(field->minimum() * row.Control.Step, row.Range.Minimum);
            QCOMPARE(field->maximum() * row.Control.Step, row.Range.Maximum);
            QCOMPARE(field->suffix(), QStringLiteral(" pt"));
            // Typed as a user types it, a three-digit margin is taken whole.
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("108"));
            QCOMPARE(field->value(), 108);
            QCOMPARE(Text(stored.Read(row)), std::string("108"));
        }
        QCOMPARE(fields, 4);
    }

    void RangesHoldOnEveryPath_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");        // what the settings file's value reads as
        QTest::addColumn<QString>("written");     // what writing the value stores
        QTest::addColumn<QString>("commandLine"); // the value after its flag, or refused
        QTest::addColumn<int>("shown");           // what the control shows
        QTest::addColumn<QString>("kept");        // the setting once the window has shown it
        // The track bar has eleven positions: a value between them is stored back as shown.
        QTest::newRow("quality 75") << "[Output] Quality"
                                    << "75"
                                    << "75"
                                    << "75"
                                    << "75" << 7 << "70";
        QTest::newRow("quality 150") << "[Output] Quality"
                                     << "150"
                                     << "100"
                                     << "100"
                                     << "refused" << 10 << "100";
        QTest::newRow("quality -5") << "[Output] Quality"
                                    << "-5"
                                    << "0"
                                    << "0"
                                    << "refused" << 0 << "0";
        QTest::newRow("quality 5") << "[Output] Quality"
                                   << "5"
                                   << "5"
                                   << "5"
                                   << "5" << 0 << "5";
        // A choice beyond the list is the default everywhere.
        QTest::newRow("image size 7") << "[Page] ImageSize"
                                      << "7"
                                      << "0"
                                      << "0"
                                      << "refused" << 0 << "0";
        // The settings file, the command line and the field take margins of 0 to 14,400
        // points (a file's value beyond that reads as the nearest end); the window keeps
        // what it was given.
        QTest::newRow("margin 150") << "[Offset] Left"
                                    << "150"
                                    << "150"
                                    << "150"
                                    << "150" << 150 << "150";
        QTest::newRow("margin 40") << "[Offset] Top"
                                   << "40"
                                   << "40"
                                   << "40"
                                   << "40" << 40 << "40";
        QTest::newRow("margin -2147483648") << "[Offset] Left"
                                            << "-2147483648"
                                            << "0"
                                            << "0"
                                            << "refused" << 0 << "0";
        QTest::newRow("margin 2147483647") << "[Offset] Right"
                                           << "2147483647"
                                           << "14400"
                                           << "14400"
                                           << "refused" << 14400 << "14400";
    }

    void RangesHoldOnEveryPath() {
        QFETCH(QString, row);
        QFETCH(QString, value);
        QFETCH(QString, read);
        QFETCH(QString, written);
        QFETCH(QString, commandLine);
        QFETCH(int, shown);
        QFETCH(QString, kept);
        const TOptionRow& option = RowNamed(row);
        TWindowTestWorld world;
        world.WriteSettings("");
        TMosaroSettings stored(world.SettingsFile());

        stored.Write(option, value.toInt());
        QCOMPARE(Text(stored.Read(option)), written.toStdString());

        world.WriteSettings(SettingsText(option, value.toStdString()).toStdString());
        QCOMPARE(Text(stored.Read(option)), read.toStdString());
        QCOMPARE(FromCommandLine(option, value.toStdString()), commandLine.toStdString());

        TMosaroMain window;
        QCOMPARE(Shown(window, option), shown);
        QCOMPARE(Text(stored.Read(option)), kept.toStdString());
    }
};

QTEST_MAIN(MainWindowOptionTableTest)
#include "MainWindowOptionTableTest.moc"
