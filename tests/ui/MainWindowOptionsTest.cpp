// The window's start-up, its option controls (each stores its option at once, with the quirks
// of the fields) and what it stores when it closes.

#include "core/ConversionOptions.h"
#include "core/MosaroSettings.h"
#include "tests/support/ProgramRun.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/MosaroMain.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

using mosaro::TMosaroMain;
using mosaro::TMosaroSettings;
using mosaro::test::Action;
using mosaro::test::TWindowTestWorld;

namespace {

// Looks up a named child of type T anywhere below the window. A missing one stops the whole run
// with qFatal rather than failing one check, since every caller uses the pointer at once.
template <class T>
T* Control(const TMosaroMain& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

} // namespace

class MainWindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh world with no stored settings. The window shows its defaults, and building it
    // already writes some values to the settings file.
    void FirstLaunchShowsTheDefaults() {
        TWindowTestWorld world;
        TMosaroMain window;

        QCOMPARE(window.windowTitle(), QStringLiteral("Mosaro (Freeware)"));
        QCOMPARE(window.minimumSize(), QSize(693, 265));
        QVERIFY(window.windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(window.Ribbon()->currentIndex(), 0);
        QCOMPARE(window.Ribbon()->tabText(0), QStringLiteral("Home"));
        QCOMPARE(window.Ribbon()->tabText(1), QStringLiteral("Options"));
        QCOMPARE(window.Ribbon()->tabText(2), QStringLiteral("Make PDF"));
        QVERIFY(Control<QToolButton>(window, "btnPortait")->isChecked());
        QVERIFY(!Control<QToolButton>(window, "btnLandscape")->isChecked());
        for (const char* name :
             {"edtLeftMargin", "edtRightMargin", "edtTopMargin", "edtBottomMargin"}) {
            QCOMPARE(Control<QSpinBox>(window, name)->value(), 0);
        }
        // Position 10 is the slider's right end and stands for quality 100. Positions go in
        // tenths, so a stored 75 shows as position 7.
        QCOMPARE(Control<QSlider>(window, "TrackBarQuality")->value(), 10);
        QVERIFY(Control<QCheckBox>(window, "edtStretch")->isChecked());
        QVERIFY(Control<QCheckBox>(window, "edtSameFolder")->isChecked());
        QVERIFY(Control<QCheckBox>(window, "edtSameFolder")->isEnabled());
        QVERIFY(!Control<QCheckBox>(window, "edtSeparateImages")->isChecked());
        QCOMPARE(Control<QComboBox>(window, "cmbPaperSize")->currentText(), QStringLiteral("A4"));
        QCOMPARE(Control<QLineEdit>(window, "edtFileName")->text(), QStringLiteral("Document.pdf"));
        // The empty folder setting is replaced by the documents folder at once, and the slider's
        // move to the right end stores 100.
        QCOMPARE(Control<QLineEdit>(window, "edtOutputFolder")->text().toStdString(),
                 world.Documents());
        // A separate TMosaroSettings on the same file reads what the window wrote, not what the
        // window holds.
        TMosaroSettings stored(world.SettingsFile());
        QCOMPARE(stored.OutputFolder(), world.Documents());
        // Searching the raw file text proves that Quality=100 reached the disk.
        QVERIFY(world.ReadSettings().find("Quality=100") != std::string::npos);
        // Starting with defaults must not raise any message.
        QVERIFY(world.Messages().empty());
    }

    void StoredValuesMeetTheFields_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("storedQuality");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("storedLeft");
        // The slider takes a tenth; a move from 0 stores position x 10, no move stores nothing.
        QTest::newRow("75 becomes 70") << "[Output]\nQuality=75\n" << 7 << 70 << 0 << 0;
        // Quality 5 shows as position 0, the slider's starting place. With no move, nothing is
        // written and the stored 5 stays.
        QTest::newRow("5 stays 5") << "[Output]\nQuality=5\n" << 0 << 5 << 0 << 0;
        QTest::newRow("0 stays 0") << "[Output]\nQuality=0\n" << 0 << 0 << 0 << 0;
        // A margin field holds what the settings file holds and writes nothing back.
        QTest::newRow("150 stays 150") << "[Offset]\nLeft=150\n" << 10 << 100 << 150 << 150;
        // The margin rows store no Quality, so the slider moves to position 10 and writes 100, as
        // on a first launch.
        QTest::newRow("40 stays 40") << "[Offset]\nLeft=40\n" << 10 << 100 << 40 << 40;
    }

    void StoredValuesMeetTheFields() {
        QFETCH(QString, settings);
        QFETCH(int, position);
        QFETCH(int, storedQuality);
        QFETCH(int, left);
        QFETCH(int, storedLeft);
        TWindowTestWorld world;
        // The settings are written before the window is built, because the window reads them while
        // it is constructed.
        world.WriteSettings(settings.toStdString());
        TMosaroMain window;

        QCOMPARE(Control<QSlider>(window, "TrackBarQuality")->value(), position);
        QCOMPARE(Control<QSpinBox>(window, "edtLeftMargin")->value(), left);
        TMosaroSettings stored(world.SettingsFile());
        QCOMPARE(stored.Quality(), storedQuality);
        QCOMPARE(stored.LeftOffset(), storedLeft);
    }

    // Settings in which separate images is off but same folder is on. If the boxes' handlers ran
    // during start-up, same folder would be cleared and disabled.
    void StartUpSetsTheBoxesWithoutTheirHandlers() {
        TWindowTestWorld world;
        world.WriteSettings("[Output]\nSeparateImages=0\nSameFolder=1\nStretch=0\n"
                            "[Page]\nPortrait=0\nSize=3\n");
        TMosaroMain window;

        // Separate is off, yet "same folder" keeps its tick and stays enabled until the
        // separate box is clicked.
        QVERIFY(Control<QCheckBox>(window, "edtSameFolder")->isChecked());
        QVERIFY(Control<QCheckBox>(window, "edtSameFolder")->isEnabled());
        QVERIFY(!Control<QCheckBox>(window, "edtStretch")->isChecked());
        QVERIFY(Control<QToolButton>(window, "btnLandscape")->isChecked());
        QVERIFY(!Control<QToolButton>(window, "btnPortait")->isChecked());
        // A stored Size of 3 reads as Letter.
        QCOMPARE(Control<QComboBox>(window, "cmbPaperSize")->currentText(),
                 QStringLiteral("Letter"));
        TMosaroSettings stored(world.SettingsFile());
        // SameFolder is still stored as on, so nothing rewrote it during start-up.
        QVERIFY(stored.SameFolder());
    }

    void SeparateImagesGovernsSameFolder() {
        TWindowTestWorld world;
        TMosaroMain window;
        auto* separate = Control<QCheckBox>(window, "edtSeparateImages");
        auto* same = Control<QCheckBox>(window, "edtSameFolder");
        TMosaroSettings stored(world.SettingsFile());

        // The store is read right after each setChecked, so the box's handler has stored the
        // option and updated same folder by the time setChecked returns.
        separate->setChecked(true);
        QVERIFY(stored.SeparateImages());
        QVERIFY(same->isEnabled());
        QVERIFY(same->isChecked());

        // Turning separate images off clears and disables same folder, and it stores SameFolder as
        // off too.
        separate->setChecked(false);
        QVERIFY(!stored.SeparateImages());
        QVERIFY(!same->isChecked());
        QVERIFY(!same->isEnabled());
        QVERIFY(!stored.SameFolder());

        // Turning separate images back on only re-enables same folder. The tick does not come back
        // until the user sets it again.
        separate->setChecked(true);
        QVERIFY(same->isEnabled());
        QVERIFY(!same->isChecked());
        same->setChecked(true);
        QVERIFY(stored.SameFolder());
    }

    void TheOutputFieldsTheOptionsLeaveUnusedAreDisabledWithANote() {
        TWindowTestWorld world;
        world.WriteSettings("[Output]\nSeparateImages=1\nSameFolder=1\n");
        TMosaroMain window;
        auto* separate = Control<QCheckBox>(window, "edtSeparateImages");
        auto* same = Control<QCheckBox>(window, "edtSameFolder");
        auto* folder = Control<QLineEdit>(window, "edtOutputFolder");
        auto* browse = Control<QToolButton>(window, "btnBrowseOutputFolder");
        auto* name = Control<QLineEdit>(window, "edtFileName");
        auto* note = Control<QLabel>(window, "lblUnusedOutputFields");
        // The expected state: whether the folder field and its browse button are enabled, whether
        // the name field is enabled, and the note's text, where an empty note must be hidden.
        struct TState {
            bool FolderUsed;
            bool NameUsed;
            const char* Note;
        };
        auto check = [&](const TState& state) {
            QCOMPARE(folder->isEnabled(), state.FolderUsed);
            QCOMPARE(browse->isEnabled(), state.FolderUsed);
            QCOMPARE(name->isEnabled(), state.NameUsed);
            QCOMPARE(note->text(), QString::fromUtf8(state.Note));
            // The note is visible exactly when the expected note is non-empty; the first character
            // tells which.
            QCOMPARE(!note->isHidden(), *state.Note != '\0');
            // A disabled field carries the note as its accessible description, so a screen reader
            // hears why it is unused. An enabled field has none.
            QCOMPARE(folder->accessibleDescription(),
                     state.FolderUsed ? QString() : QString::fromUtf8(state.Note));
            QCOMPARE(name->accessibleDescription(),
                     state.NameUsed ? QString() : QString::fromUtf8(state.Note));
        };
        // As stored at the start, then after each change of the options.
        check({false, false, "Each PDF is saved beside its image, named after it."});
        // With same folder off, the folder is used again, but each PDF is still named after its
        // image.
        same->setChecked(false);
        check({true, false, "Each PDF is named after its image."});
        separate->setChecked(false);
        // With separate images off, both fields are used and the note is empty and hidden.
        check({true, true, ""});
        // Separate images is turned on first because same folder stays disabled while it is off.
        // Same folder is then ticked again, since enabling it leaves it clear.
        separate->setChecked(true);
        same->setChecked(true);
        check({false, false, "Each PDF is saved beside its image, named after it."});
    }

    void EveryControlStoresAtOnce() {
        TWindowTestWorld world;
        TMosaroMain window;
        TMosaroSettings stored(world.SettingsFile());

        // The store is read after all four changes with no save step in between, so each field's
        // change handler must have written its margin already.
        Control<QSpinBox>(window, "edtLeftMargin")->setValue(11);
        Control<QSpinBox>(window, "edtRightMargin")->setValue(12);
        Control<QSpinBox>(window, "edtTopMargin")->setValue(13);
        Control<QSpinBox>(window, "edtBottomMargin")->setValue(14);
        QCOMPARE(stored.LeftOffset(), 11);
        QCOMPARE(stored.RightOffset(), 12);
        QCOMPARE(stored.TopOffset(), 13);
        QCOMPARE(stored.BottomOffset(), 14);

        Control<QCheckBox>(window, "edtStretch")->setChecked(false);
        QVERIFY(!stored.Stretch());
        // Auto-rotate starts ticked by default, so unticking it is a real change to store.
        QVERIFY(Control<QCheckBox>(window, "edtAutoRotate")->isChecked());
        Control<QCheckBox>(window, "edtAutoRotate")->setChecked(false);
        QVERIFY(!stored.AutoRotate());
        // Position 3 stores 30: the slider's position times ten.
        Control<QSlider>(window, "TrackBarQuality")->setValue(3);
        QCOMPARE(stored.Quality(), 30);
        // The list's eighth entry is Legal; this depends on the order of the paper list.
        Control<QComboBox>(window, "cmbPaperSize")->setCurrentIndex(7);
        QCOMPARE(stored.Paper(), std::string("Legal"));

        // Portrait and Landscape are a pair: pressing one releases the other. A screen reader
        // meets them as radio buttons, and its press runs the same handler as a click.
        auto* portrait = Control<QToolButton>(window, "btnPortait");
        auto* landscape = Control<QToolButton>(window, "btnLandscape");
        // A real mouse click, so the button's own click path runs, not only a change of its
        // checked state.
        QTest::mouseClick(landscape, Qt::LeftButton);
        QVERIFY(landscape->isChecked());
        QVERIFY(!portrait->isChecked());
        QVERIFY(!stored.Portrait());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(portrait);
        QCOMPARE(reader->role(), QAccessible::RadioButton);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Portrait"));
        QVERIFY(!reader->state().checked);
        // A screen reader's press on portrait must release landscape and store Portrait through
        // the same handler a click uses.
        reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!landscape->isChecked());
        QVERIFY(reader->state().checked);
        QVERIFY(stored.Portrait());

        // The folder field stores at every change, typed or chosen.
        auto* folder = Control<QLineEdit>(window, "edtOutputFolder");
        // The field is cleared first so the typed text is its whole value.
        folder->clear();
        // The folder is read after "/tmp/ou" and again after "t", which shows the field stores at
        // each keystroke, not when editing ends.
        QTest::keyClicks(folder, "/tmp/ou");
        QCOMPARE(stored.OutputFolder(), std::string("/tmp/ou"));
        QTest::keyClicks(folder, "t");
        QCOMPARE(stored.OutputFolder(), std::string("/tmp/out"));
        QVERIFY(world.Messages().empty());
    }

    void ThePaperChooserShowsThePageItMakes() {
        TWindowTestWorld world;
        // A settings file of the design's program: Size 3 is Letter.
        world.WriteSettings("[Page]\nSize=3\n");
        TMosaroMain window;
        TMosaroSettings stored(world.SettingsFile());
        auto* list = Control<QComboBox>(window, "cmbPaperSize");
        auto* width = Control<QDoubleSpinBox>(window, "edtPaperWidth");
        auto* height = Control<QDoubleSpinBox>(window, "edtPaperHeight");
        auto* size = Control<QLabel>(window, "lblPageSize");
        QCOMPARE(list->currentText(), QStringLiteral("Letter"));
        // Letter is 8.5 x 11 inches. Times 25.4, that gives 215.9 x 279.4 mm.
        QCOMPARE(size->text(), QStringLiteral("215.9 x 279.4 mm (8.5 x 11 in)"));
        // A named paper has fixed dimensions, so the width field is disabled.
        QVERIFY(!width->isEnabled());
        QCOMPARE(width->accessibleName(), QStringLiteral("Paper width"));
        QCOMPARE(height->accessibleDescription(),
                 QStringLiteral("The height of a custom paper in millimetres"));

        // Landscape turns the page shown.
        QTest::mouseClick(Control<QToolButton>(window, "btnLandscape"), Qt::LeftButton);
        // In landscape the label swaps width and height.
        QCOMPARE(size->text(), QStringLiteral("279.4 x 215.9 mm (11 x 8.5 in)"));

        // A custom size starts from the paper shown; a screen reader's change stores as typing.
        list->setCurrentIndex(list->findText(QStringLiteral("Custom size")));
        QVERIFY(width->isEnabled());
        QCOMPARE(stored.Paper(), std::string("215.9x279.4mm"));
        // setCurrentValue on the value interface is what a screen reader does. It must store the
        // new width just as typing would.
        QAccessible::queryAccessibleInterface(width)->valueInterface()->setCurrentValue(100.0);
        QCOMPARE(stored.Paper(), std::string("100x279.4mm"));
        // The label turns the custom page as well: 279.4 x 100 mm. 100 mm / 25.4 is 3.937 in,
        // shown as 3.94.
        QCOMPARE(size->text(), QStringLiteral("279.4 x 100 mm (11 x 3.94 in)"));

        // Fitting each page to its image has no dimensions, so "image" is stored and the size
        // fields are disabled again.
        list->setCurrentIndex(list->findText(QStringLiteral("Fit page to image")));
        QCOMPARE(stored.Paper(), std::string("image"));
        QVERIFY(!width->isEnabled());
        QCOMPARE(size->text(), QStringLiteral("each page the size of its picture"));

        // The five papers the design knew are written to its key too. The greyed fields show
        // the size of the paper chosen, not the last custom one.
        list->setCurrentIndex(list->findText(QStringLiteral("A5")));
        QVERIFY(!width->isEnabled());
        // The disabled fields show A5's own 148 x 210 mm, not the 100 mm width typed for the
        // custom paper.
        QCOMPARE(width->value(), 148.0);
        QCOMPARE(height->value(), 210.0);
        QCOMPARE(stored.Paper(), std::string("A5"));
        QVERIFY(world.ReadSettings().find("Paper=A5") != std::string::npos);
        // A5 is also written as Size=1, the key that Size=3 used for Letter above.
        QVERIFY(world.ReadSettings().find("Size=1") != std::string::npos);
        QVERIFY(world.Messages().empty());
    }

    // With no Paper key stored, the paper comes from the locale. An en_US locale gives Letter.
    void TheLocalesPaperStandsWhileNoneIsStored() {
        TWindowTestWorld world;
        const std::string locales = world.MakeFolder("locales");
        // localedef builds the en_US.UTF-8 locale into a folder of the test world, so the result
        // does not depend on the locales installed on the machine. Exit code 0 shows it was built.
        QCOMPARE(mosaro::test::RunTool(
                     {"localedef", "-i", "en_US", "-f", "UTF-8", locales + "/en_US.UTF-8"})
                     .ExitCode,
                 0);
        // LOCPATH makes the C library look for locales in that folder, and LC_ALL selects the
        // locale for every category.
        const mosaro::test::TEnvironmentOverride path("LOCPATH", locales);
        const mosaro::test::TEnvironmentOverride locale("LC_ALL", "en_US.UTF-8");
        // A Page section without a Paper key, so the paper must come from the locale.
        world.WriteSettings("[Page]\nPortrait=1\n");
        TMosaroMain window;
        QCOMPARE(Control<QComboBox>(window, "cmbPaperSize")->currentText(),
                 QStringLiteral("Letter"));
        QCOMPARE(Control<QLabel>(window, "lblPageSize")->text(),
                 QStringLiteral("215.9 x 279.4 mm (8.5 x 11 in)"));
        // The job takes the same paper, and showing it stored nothing.
        TMosaroSettings stored(world.SettingsFile());
        QCOMPARE(mosaro::ReadConversionOptions(stored).Paper, std::string("Letter"));
        // The raw file has no "Paper" at all, so showing the locale's paper wrote nothing.
        QVERIFY(world.ReadSettings().find("Paper") == std::string::npos);
    }

    void MarginsThatLeaveNoRoomAreShownBeforeAJob() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 1);
        // A 10 x 10 mm page is 28 points square (10 / 25.4 x 72 = 28.35). Left and right margins
        // of 20 points each take 40 points, which is more than the page is wide.
        world.WriteSettings("[Page]\nPaper=10x10mm\n[Offset]\nLeft=20\nRight=20\n");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(photos)});
        // Lets pending work from opening the folder finish before the run is triggered.
        mosaro::test::GoIdle();
        Action(window, "actRun")->trigger();
        // The check happens before a job starts: nothing runs, and one message names the page size
        // in whole points.
        QVERIFY(!window.Running());
        QCOMPARE(world.Messages().size(), std::size_t{1});
        QCOMPARE(world.Messages()[0].Text,
                 QStringLiteral("the margins leave no room on a page of 28 x 28 points."));
    }

    void EveryControlsHintIsItsDescription() {
        TWindowTestWorld world;
        TMosaroMain window;
        QCOMPARE(Control<QCheckBox>(window, "edtAutoRotate")->accessibleDescription(),
                 QStringLiteral("Show photos upright as the camera recorded how it was held"));
        QCOMPARE(Control<QToolButton>(window, "btnNew")->accessibleDescription(),
                 QStringLiteral("Create new project"));
        // An option's control is described by its row's hint (its caption is its name).
        QVERIFY(Control<QCheckBox>(window, "edtSeparateImages")
                    ->accessibleDescription()
                    .startsWith(QStringLiteral("Convert one image file")));
        // Ribbon groups are named by their captions.
        QAccessibleInterface* group =
            QAccessible::queryAccessibleInterface(Control<QWidget>(window, "ToolbarQuality"));
        // A ribbon group reaches a screen reader as a grouping whose name is its caption.
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Quality"));
    }

    void MaximizedWindowComesBackMaximized() {
        TWindowTestWorld world;
        world.WriteSettings("[Window]\nLeft=10\nTop=20\nWidth=800\nHeight=500\nMaximized=1\n");
        {
            TMosaroMain window;
            // The window is shown and exposed so the maximized state actually takes effect, not
            // only the stored flag.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.isMaximized());
            window.close();
        }
        TMosaroSettings stored(world.SettingsFile());
        QVERIFY(stored.WindowMaximized());
        // A second window built from what the first one stored must start maximized again.
        TMosaroMain again;
        QVERIFY(again.windowState().testFlag(Qt::WindowMaximized));
    }

    void NormalWindowKeepsItsPlace() {
        TWindowTestWorld world;
        world.WriteSettings("[Window]\nLeft=30\nTop=40\nWidth=760\nHeight=480\nMaximized=0\n");
        {
            TMosaroMain window;
            // The stored position and size are applied while the window is built, before it is
            // ever shown.
            QVERIFY(!window.windowState().testFlag(Qt::WindowMaximized));
            QCOMPARE(window.pos(), QPoint(30, 40));
            QCOMPARE(window.size(), QSize(760, 480));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The window is resized after it is shown, so closing must store the new size rather
            // than the one read at start.
            window.resize(780, 490);
            window.close();
        }
        TMosaroSettings stored(world.SettingsFile());
        QVERIFY(!stored.WindowMaximized());
        QCOMPARE(stored.WindowWidth(), 780);
        QCOMPARE(stored.WindowHeight(), 490);
        TMosaroMain again;
        QCOMPARE(again.size(), QSize(780, 490));
    }

    void TheStoredPlaceIsKeptOnTheScreen_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QPoint>("position");
        // The expected sizes depend on the primary screen's available area, so the rows are built
        // from it.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // With only Maximized stored, the size falls back to 820 x 561, shrunk to the screen if
        // that is smaller. No position is set, so WA_Moved stays false.
        QTest::newRow("only Maximized=0: the designed client area")
            << "Maximized=0\n"
            << QSize(820, 561).boundedTo(screen) << false << QPoint();
        // Left and Top of -1 mean no stored place, so the position is left to the window manager.
        QTest::newRow("Left -1 and Top -1: placed by the window manager")
            << "Left=-1\nTop=-1\nWidth=760\nHeight=480\nMaximized=0\n"
            << QSize(760, 480) << false << QPoint();
        // With only Top stored, the window is centred across: on a 1920-wide area, (1920 - 760) /
        // 2 = 580, at y 40.
        QTest::newRow("Top alone is applied")
            << "Left=-1\nTop=40\nWidth=760\nHeight=480\nMaximized=0\n"
            << QSize(760, 480) << true << QPoint((screen.width() - 760) / 2, 40);
        // A width and height of 2147483647 are cut to the screen's available size, and the 0, 0
        // place is applied.
        QTest::newRow("a huge size becomes the screen's")
            << "Left=0\nTop=0\nWidth=2147483647\nHeight=2147483647\nMaximized=0\n"
            << screen << true << QPoint(0, 0);
    }

    void TheStoredPlaceIsKeptOnTheScreen() {
        QFETCH(QString, settings);
        QFETCH(QSize, size);
        QFETCH(bool, moved);
        QFETCH(QPoint, position);
        TWindowTestWorld world;
        world.WriteSettings("[Window]\n" + settings.toStdString());
        TMosaroMain window;
        QCOMPARE(window.size(), size);
        // Qt sets WA_Moved when a widget is given an explicit position, so it shows whether the
        // stored place was applied.
        QCOMPARE(window.testAttribute(Qt::WA_Moved), moved);
        if (moved) {
            QCOMPARE(window.pos(), position);
        }
    }

    void AltXClosesAndStoresTheWindowSettings() {
        TWindowTestWorld world;
        world.WriteSettings("[Window]\nLeft=0\nTop=0\nWidth=760\nHeight=480\nMaximized=0\n");
        TMosaroMain window;
        window.show();
        // The window must be active so the Alt+X key press reaches it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.resize(720, 470);
        auto* folder = Control<QLineEdit>(window, "edtOutputFolder");
        folder->setText(QStringLiteral("/tmp/typed"));
        // The file is rewritten after the field was set, so finding /tmp/typed at the end can only
        // come from a write made while the window closed.
        world.WriteSettings("[Output]\nFolder=/elsewhere\n");

        // Alt+X closes the window, as the checks below show.
        QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);

        QVERIFY(!window.isVisible());
        TMosaroSettings stored(world.SettingsFile());
        QCOMPARE(stored.WindowWidth(), 720);
        QCOMPARE(stored.WindowHeight(), 470);
        QVERIFY(!stored.WindowMaximized());
        // The folder field is stored once more when the window goes.
        QCOMPARE(stored.OutputFolder(), std::string("/tmp/typed"));
    }

    void ASettingsFileThatCannotBeWrittenIsReported() {
        TWindowTestWorld world;
        TMosaroMain window;
        // A folder where the settings file should be: every write fails.
        std::filesystem::remove(world.SettingsFile());
        std::filesystem::create_directories(world.SettingsFile());
        // This change tries to store the margin at once, so exactly one error message follows it.
        Control<QSpinBox>(window, "edtTopMargin")->setValue(5);
        QCOMPARE(world.Messages().size(), std::size_t{1});
        QCOMPARE(world.Messages()[0].Kind, mosaro::TMessageKind::Error);
        QCOMPARE(world.Messages()[0].Text,
                 QString::fromStdString("Unable to write to " + world.SettingsFile() + "."));
        std::filesystem::remove(world.SettingsFile());
    }

    void ASettingsFileTooLargeToBeOneIsNamedOnceAndLeftAsItIs() {
        TWindowTestWorld world;
        const std::string start = "[Offset]\nLeft=40\n";
        world.WriteSettings(start);
        // 200 << 30 bytes is 200 GiB (214,748,364,800 bytes).
        const std::uintmax_t size = std::uintmax_t{200} << 30;
        std::error_code error;
        // The file is extended with zeros after the text. Where the file system refuses a file
        // that large, the test is skipped.
        std::filesystem::resize_file(world.SettingsFile(), size, error);
        if (error) {
            QSKIP("no sparse files here");
        }
        {
            TMosaroMain window;
            // The oversized file is reported once, while the window is built, and none of it is
            // read, so the margins show their defaults.
            QCOMPARE(world.Messages().size(), std::size_t{1});
            QCOMPARE(world.Messages()[0].Kind, mosaro::TMessageKind::Error);
            QVERIFY(world.Messages()[0].Text.startsWith(QString::fromStdString(
                "The settings file " + world.SettingsFile() + " is not read")));
            // The defaults, and changes kept for this run only.
            QCOMPARE(Control<QSpinBox>(window, "edtLeftMargin")->value(), 0);
            Control<QSpinBox>(window, "edtTopMargin")->setValue(5);
            window.close();
        }
        // Still one message after the change and the close, so neither of them wrote to the file
        // or reported again.
        QCOMPARE(world.Messages().size(), std::size_t{1});
        // The file keeps its size and its first bytes are still the original text, so it was left
        // as it was.
        QCOMPARE(std::filesystem::file_size(world.SettingsFile()), size);
        std::ifstream file(world.SettingsFile(), std::ios::binary);
        std::string head(start.size(), '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        QCOMPARE(head, start);
    }
};

QTEST_MAIN(MainWindowOptionsTest)
#include "MainWindowOptionsTest.moc"
