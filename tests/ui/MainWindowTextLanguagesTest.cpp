// The "Make text searchable" box and its language chooser on the Options page.

#include "core/MosaroSettings.h"
#include "ocr/TextRecogniser.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/MosaroMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using mosaro::TMosaroMain;
using mosaro::test::TWindowTestWorld;

namespace {

// Looks a control up by its object name and ends the whole test run with qFatal when it is
// missing, so a renamed control is reported by name rather than reached through a null pointer.
template <class T>
T* Control(const TMosaroMain& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

// Collects each entry's item data, the language code, not its shown text, so the list can be
// compared in order with the installed languages.
QStringList Codes(const QComboBox* list) {
    QStringList codes;
    for (int i = 0; i < list->count(); ++i) {
        codes << list->itemData(i).toString();
    }
    return codes;
}

} // namespace

class MainWindowTextLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    // Starts with no stored settings: the box is unchecked, its chooser is disabled, and English
    // is chosen.
    void TheChooserListsTheInstalledLanguagesAndFollowsTheBox() {
        TWindowTestWorld world;
        TMosaroMain window;
        auto* box = Control<QCheckBox>(window, "edtSearchable");
        auto* list = Control<QComboBox>(window, "cmbTextLanguages");
        QCOMPARE(list->accessibleName(), QStringLiteral("Text language"));
        QVERIFY(!list->accessibleDescription().isEmpty());
        QVERIFY(!box->isChecked());
        QVERIFY(!list->isEnabled());
        QStringList installed;
        for (const std::string& language : mosaro::InstalledLanguages()) {
            installed << QString::fromStdString(language);
        }
        QCOMPARE(Codes(list), installed);
        QCOMPARE(list->currentData().toString(), QStringLiteral("eng"));
        QCOMPARE(list->currentText(), QStringLiteral("English (eng)"));

        // A screen reader's toggle stores as a click does and enables the chooser.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(box);
        // Both interfaces are checked first, since calling doAction through a null one would crash
        // instead of failing.
        QVERIFY(access != nullptr && access->actionInterface() != nullptr);
        access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(box->isChecked());
        QVERIFY(list->isEnabled());
        // The setting is in the file as soon as the box is toggled; this is a substring search of
        // the file's text.
        QVERIFY(world.ReadSettings().find("Searchable=1") != std::string::npos);

        // findData gives -1 when no entry has that data, so this needs German to be installed.
        const int german = list->findData(QStringLiteral("deu"));
        QVERIFY(german >= 0);
        list->setCurrentIndex(german);
        QVERIFY(world.ReadSettings().find("TextLanguages=deu") != std::string::npos);

        box->setChecked(false);
        QVERIFY(!list->isEnabled());
        QVERIFY(world.Messages().empty());
    }

    // The code "eng+deu" is not one installed language, yet it is selected and listed exactly
    // once, not added twice.
    void AStoredCombinationIsListedAsItIs() {
        TWindowTestWorld world;
        world.WriteSettings("[Output]\nSearchable=1\nTextLanguages=eng+deu\n");
        TMosaroMain window;
        auto* list = Control<QComboBox>(window, "cmbTextLanguages");
        QVERIFY(list->isEnabled());
        QCOMPARE(list->currentData().toString(), QStringLiteral("eng+deu"));
        QCOMPARE(Codes(list).count(QStringLiteral("eng+deu")), 1);
        // Showing it stores nothing.
        QVERIFY(world.ReadSettings().find("TextLanguages=eng+deu") != std::string::npos);
    }
};

QTEST_MAIN(MainWindowTextLanguagesTest)
#include "MainWindowTextLanguagesTest.moc"
