// The window in German: under LANG=de_DE.UTF-8 the translation is found and every text the
// window shows (captions, hints, menus, status texts, accessible names) is German; English
// stays where no translation is found.

#include "tests/ui/WindowTestWorld.h"
#include "ui/AboutBox.h"
#include "ui/HintTexts.h"
#include "ui/MosaroMain.h"
#include "ui/RichHint.h"
#include "ui/StartupFiles.h"
#include "ui/Translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <optional>

using mosaro::TMosaroMain;
using mosaro::TTranslations;
using mosaro::test::TEnvironmentOverride;
using mosaro::test::TWindowTestWorld;

namespace {

// The user's language as a desktop session sets it: LANG only.
struct TGermanSession {
    // LC_ALL, LC_MESSAGES and LANGUAGE are overridden with no value because, under the usual
    // locale rules, any of them would outrank LANG. The test should see the language exactly as a
    // desktop session gives it.
    TEnvironmentOverride All{"LC_ALL", std::nullopt};
    TEnvironmentOverride Messages{"LC_MESSAGES", std::nullopt};
    TEnvironmentOverride Language{"LANGUAGE", std::nullopt};
    TEnvironmentOverride Lang{"LANG", "de_DE.UTF-8"};
};

// Every text of the window a user sees or hears, keyed by the object and what it is.
QMap<QString, QString> ShownTexts(const TMosaroMain& window) {
    // Keys are "objectName.what", such as "btnLandscape.text". A later insert with the same key
    // replaces the earlier one, so a widget that is both a button and something else keeps one
    // "text".
    QMap<QString, QString> texts;
    auto add = [&texts](const QObject* object, const char* what, const QString& text) {
        // Unnamed objects are skipped. Their texts could not be matched between the English and
        // the German window by key.
        if (!object->objectName().isEmpty()) {
            texts.insert(object->objectName() + QLatin1Char('.') + QLatin1String(what), text);
        }
    };
    // findChildren searches recursively, so widgets on every ribbon page, inside groups and in
    // menus are reached, not only direct children.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        add(widget, "accessibleName", widget->accessibleName());
        add(widget, "accessibleDescription", widget->accessibleDescription());
        add(widget, "statusTip", widget->statusTip());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(widget, "text", button->text());
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            add(widget, "text", label->text());
        }
        if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
            // Each entry is keyed by its index, such as "cmbPaperSize.item3" for the fourth entry.
            // An entry is therefore compared only with the entry at the same position in the other
            // language.
            for (int i = 0; i < list->count(); ++i) {
                // The pointer from qPrintable lives until the end of this full expression, and add
                // turns it into part of the key within the same call, so it is used before the
                // temporary goes away.
                add(widget, qPrintable(QStringLiteral("item%1").arg(i)), list->itemText(i));
            }
        }
        if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(widget, qPrintable(QStringLiteral("tab%1").arg(i)), tabs->tabText(i));
            }
        }
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            add(widget, "title", menu->title());
        }
    }
    // Actions are not widgets, so they need their own pass. Their text, status tip and tool tip
    // are what menus and tool buttons show for them.
    for (const QAction* action : window.findChildren<QAction*>()) {
        add(action, "text", action->text());
        add(action, "statusTip", action->statusTip());
        add(action, "toolTip", action->toolTip());
    }
    // Designed rich hints are looked up by name rather than found in the window, so their keys use
    // the hint's name. A name for which DesignedRichHint yields nothing adds no keys.
    for (const QString& name : mosaro::DesignedRichHintNames()) {
        if (const auto hint = mosaro::DesignedRichHint(name)) {
            texts.insert(name + QStringLiteral(".hintTitle"), hint->Title);
            texts.insert(name + QStringLiteral(".hintNote"), hint->Note);
            texts.insert(name + QStringLiteral(".hintHelpLine"), hint->HelpLine);
        }
    }
    return texts;
}

// Texts that are the same in both languages: names, units, numbers.
bool SameInBothLanguages(const QString& text) {
    // Built once, on the first call. These texts may show the same in English and German without
    // counting as untranslated.
    static const QStringList same{
        QStringLiteral("Mosaro"),       QStringLiteral("PDF"),     QStringLiteral("A3"),
        QStringLiteral("A4"),           QStringLiteral("A5"),      QStringLiteral("A6"),
        QStringLiteral("B4"),           QStringLiteral("B5"),      QStringLiteral("Letter"),
        QStringLiteral("Legal"),        QStringLiteral("Tabloid"), QStringLiteral("Executive"),
        QStringLiteral("Document.pdf"), QStringLiteral("mm"),      QStringLiteral("Text"),
    };
    bool number = false;
    text.toDouble(&number);
    // Texts containing " mm (" are page-size labels like "215.9 x 279.4 mm (8.5 x 11 in)". Texts
    // starting with "/" are folder paths; neither is translated.
    return same.contains(text) || number || text.contains(QStringLiteral(" mm (")) ||
           text.startsWith(QLatin1Char('/'));
}

} // namespace

class MainWindowGermanTest : public QObject {
    Q_OBJECT

private slots:
    // The English texts come from a window built before the German session exists, so the two maps
    // differ only in the language in force when each window was built.
    void ShowsEveryTextInGermanUnderLang() {
        TWindowTestWorld world;
        QMap<QString, QString> english;
        {
            TMosaroMain window;
            english = ShownTexts(window);
        }
        // The order matters: the session must exist before TTranslations looks for a translation,
        // and both before the German window, whose texts are set when it is built.
        const TGermanSession session;
        const TTranslations translations(*QCoreApplication::instance());
        QVERIFY2(translations.Loaded(), "mosaro_de.qm not found");
        TMosaroMain window;
        // A few exact texts are checked first, so a missing translation fails with one clear
        // mismatch before the bulk comparison.
        QCOMPARE(window.Ribbon()->tabText(0), QStringLiteral("Start"));
        QCOMPARE(window.Ribbon()->tabText(1), QStringLiteral("Optionen"));
        QCOMPARE(window.Ribbon()->tabText(2), QStringLiteral("PDF erstellen"));
        QCOMPARE(window.findChild<QAction*>(QStringLiteral("actNew"))->text(),
                 QStringLiteral("Neues Projekt"));
        QCOMPARE(window.findChild<QAbstractButton*>(QStringLiteral("btnLandscape"))->text(),
                 QStringLiteral("Querformat"));
        // A hint's title names its command's shortcut as German keyboards label the keys.
        QCOMPARE(window.RichHints()
                     .RichHintFor(window.findChild<QAction*>(QStringLiteral("actNew")))
                     .Title,
                 QStringLiteral("Neues Projekt beginnen (Strg+N)"));
        QCOMPARE(window.RichHints()
                     .RichHintFor(window.findChild<QWidget*>(QStringLiteral("btnAddImage")))
                     .Title,
                 QStringLiteral("Bild hinzufügen (Strg+Alt+I)"));
        QVERIFY(mosaro::AboutText().contains(QStringLiteral("MIT-Lizenz")));

        const QMap<QString, QString> german = ShownTexts(window);
        QStringList untranslated;
        // A key counts as untranslated only if its English text is non-empty, the German map has
        // the very same text under that key, and the text is not one that stays alike. A key
        // missing from the German map yields an empty value and so never matches.
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (!it.value().isEmpty() && german.value(it.key()) == it.value() &&
                !SameInBothLanguages(it.value())) {
                untranslated.push_back(it.key() + QStringLiteral(": ") + it.value());
            }
        }
        // The failure message lists every untranslated entry as "key: text", one per line.
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
        // The German window must have at least as many keyed texts as the English one. This is a
        // coarse check, because the loop above cannot see keys that vanished.
        QVERIFY(german.size() >= english.size());
    }

    void StaysEnglishWithoutATranslation() {
        TWindowTestWorld world;
        const TEnvironmentOverride all("LC_ALL", std::nullopt);
        const TEnvironmentOverride language("LANGUAGE", std::nullopt);
        const TEnvironmentOverride lang("LANG", "fi_FI.UTF-8");
        // TTranslations is built after the overrides, so its lookup runs under fi_FI, for which no
        // translation is found.
        const TTranslations translations(*QCoreApplication::instance());
        QVERIFY(!translations.Loaded());
        TMosaroMain window;
        QCOMPARE(window.Ribbon()->tabText(2), QStringLiteral("Make PDF"));
    }

    // "mosaro FILES...": what the window cannot take is named in one notice; a project the
    // window names itself when it cannot open it.
    void NamesTheFilesItCannotUse() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("start");
        // One photo is written into the folder; it is the only usable file path in the list below.
        const auto photos = world.WritePhotos(folder, 1);
        const QString missing = QString::fromStdString(folder + "/missing.jpg");
        const QString notes = QString::fromStdString(folder + "/notes.txt");
        // A file that exists but is not a picture, so it is refused for its content rather than
        // for being absent.
        QFile text(notes);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // Of the five paths, the photo and the folder are usable. Only missing and notes come
        // back, in the order given; the absent .list path is not among them.
        const QStringList unusable = mosaro::UnusableStartPaths(
            {QString::fromStdString(photos.front()), missing, QString::fromStdString(folder), notes,
             QString::fromStdString(folder + "/gone.list")});
        QCOMPARE(unusable, (QStringList{missing, notes}));
        TMosaroMain window;
        // The second call, with an empty list, must show nothing. Exactly one message after both
        // calls proves it.
        mosaro::ShowUnusableStartPaths(&window, unusable);
        mosaro::ShowUnusableStartPaths(&window, {});
        QCOMPARE(world.Messages().size(), std::size_t{1});
        const QString notice = world.Messages().front().Text;
        QVERIFY(notice.contains(missing) && notice.contains(notes));
    }
};

// QTEST_MAIN creates the application object that the tests reach through
// QCoreApplication::instance().
QTEST_MAIN(MainWindowGermanTest)
#include "MainWindowGermanTest.moc"
