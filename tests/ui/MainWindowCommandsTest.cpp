// The window's commands: the list (drops, dragging, moving, removing), the projects, the
// shortcuts, the enablement rules, the status bar and the error box.

#include "core/ImageList.h"
#include "tests/support/ProgramRun.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/FilesListView.h"
#include "ui/HelpWindow.h"
#include "ui/ImageListModel.h"
#include "ui/MosaroMain.h"
#include "ui/MosaroStatusBar.h"
#include "ui/RichHint.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

using mosaro::TMosaroMain;
using mosaro::test::Action;
using mosaro::test::FileNames;
using mosaro::test::GoIdle;
using mosaro::test::TWindowTestWorld;

namespace {

// Builds drag data with one file URL per path, in the given order. The caller owns it and must
// keep it alive while the events that point at it are sent.
std::unique_ptr<QMimeData> UrlsOf(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    data->setUrls(urls);
    return data;
}

// Creates the file, or overwrites it, with the single character "x".
void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

// How many pixels across the middle of the view's viewport are not its background: text
// drawn centred shows there.
int InkAcrossTheMiddle(QAbstractItemView& view) {
    // The viewport is grabbed as rendered. The pixel at (1, 1) is taken as the background colour.
    const QImage image = view.viewport()->grab().toImage();
    const QRgb background = image.pixel(1, 1);
    int ink = 0;
    // Scans the 17 rows from 8 above to 8 below the middle, across the full width. For example, a
    // viewport 400 pixels high is scanned from row 192 to row 208.
    for (int y = image.height() / 2 - 8; y <= image.height() / 2 + 8; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return ink;
}

} // namespace

class MainWindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void AMixedDropAddsInTheGivenOrder() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("drop");
        world.WritePhotos(folder, 2, "b");
        const std::string loose = world.MakeFolder("loose");
        const std::vector<std::string> photo = world.WritePhotos(loose, 1, "a");
        Touch(loose + "/notes.txt");
        TMosaroMain window;

        // Dropped onto the window: a folder, an image and a file of another type.
        const auto data = UrlsOf({folder, photo[0], loose + "/notes.txt"});
        // The drag must be accepted on entry; a widget that refuses it is never sent the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        // The drop reuses the same drag data that the entry event carried.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        // notes.txt is not an image, so it is left out. The folder was dropped first, yet the
        // three entries come out sorted by name.
        QCOMPARE(FileNames(window),
                 QStringList({"a00.jpg", "b00.jpg", "b01.jpg"})); // sorted on adding

        // Dropped onto the list itself.
        const auto again = UrlsOf({photo[0]});
        // Row and column -1 with no parent mean a drop on the empty area. The added entry is
        // sorted in beside the existing a00.jpg.
        QVERIFY(window.Model()->dropMimeData(again.get(), Qt::CopyAction, -1, -1, {}));
        QCOMPARE(FileNames(window), QStringList({"a00.jpg", "a00.jpg", "b00.jpg", "b01.jpg"}));
        // Column 1 holds the entry's folder, ending in a slash.
        QCOMPARE(window.FilesList()->model()->index(0, 1).data().toString().toStdString(),
                 loose + "/");
    }

    void DraggingARowMovesIt() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 4, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        mosaro::TImageListModel* model = window.Model();

        // The first row dropped between the third and the fourth.
        std::unique_ptr<QMimeData> first(model->mimeData({model->index(0, 0)}));
        // Row 3 under the root is the gap before p03. Once p00 is taken out, that gap is index 2,
        // so the list becomes p01, p02, p00, p03 and the selection follows the moved entry.
        QVERIFY(model->dropMimeData(first.get(), Qt::MoveAction, 3, 0, {}));
        QCOMPARE(FileNames(window), QStringList({"p01.jpg", "p02.jpg", "p00.jpg", "p03.jpg"}));
        QCOMPARE(window.FilesList()->SelectedRow(), 2);

        // The last row dropped onto the first one goes before it.
        std::unique_ptr<QMimeData> last(model->mimeData({model->index(3, 0)}));
        QVERIFY(model->dropMimeData(last.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
        QCOMPARE(FileNames(window), QStringList({"p03.jpg", "p01.jpg", "p02.jpg", "p00.jpg"}));
        QCOMPARE(window.FilesList()->SelectedRow(), 0);

        // Dropped below the last row: to the end. The list is not sorted by a move.
        std::unique_ptr<QMimeData> second(model->mimeData({model->index(1, 0)}));
        // A move never adds or drops entries, so the count stays at 4.
        QVERIFY(model->dropMimeData(second.get(), Qt::MoveAction, -1, -1, {}));
        QCOMPARE(FileNames(window), QStringList({"p03.jpg", "p02.jpg", "p00.jpg", "p01.jpg"}));
        QCOMPARE(window.Images().Count(), std::size_t{4});

        // Several rows dragged at once go together in their order and stay selected.
        std::unique_ptr<QMimeData> two(model->mimeData({model->index(3, 0), model->index(0, 0)}));
        QVERIFY(model->dropMimeData(two.get(), Qt::MoveAction, 2, 0, {}));
        QCOMPARE(FileNames(window), QStringList({"p02.jpg", "p03.jpg", "p01.jpg", "p00.jpg"}));
        QItemSelectionModel* selection = window.FilesList()->selectionModel();
        QCOMPARE(selection->selectedRows().size(), 2);
        // The two moved entries now sit at rows 1 and 2, and both remain selected.
        QVERIFY(selection->isRowSelected(1, {}) && selection->isRowSelected(2, {}));
    }

    void MovingKeepsTheEntrySelected() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 3, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        mosaro::TFilesListView* list = window.FilesList();

        // Selects p01, which Move Up then takes to row 0, the selection following it.
        list->SelectRow(1);
        Action(window, "actMoveUp")->trigger();
        QCOMPARE(FileNames(window), QStringList({"p01.jpg", "p00.jpg", "p02.jpg"}));
        QCOMPARE(list->SelectedRow(), 0);
        Action(window, "actMoveUp")->trigger(); // first: nothing happens
        QCOMPARE(FileNames(window), QStringList({"p01.jpg", "p00.jpg", "p02.jpg"}));
        QCOMPARE(list->SelectedRow(), 0);
        // Two steps down take p01 from row 0 to row 2: p00, p01, p02, then p00, p02, p01.
        Action(window, "actMoveDown")->trigger();
        Action(window, "actMoveDown")->trigger();
        QCOMPARE(FileNames(window), QStringList({"p00.jpg", "p02.jpg", "p01.jpg"}));
        QCOMPARE(list->SelectedRow(), 2);
        Action(window, "actMoveDown")->trigger(); // last: nothing happens
        QCOMPARE(list->SelectedRow(), 2);

        // Removes the selected p01.
        Action(window, "actRemove")->trigger();
        QCOMPARE(FileNames(window), QStringList({"p00.jpg", "p02.jpg"}));
        list->clearSelection();
        Action(window, "actRemove")->trigger(); // no selection: nothing happens
        Action(window, "actMoveUp")->trigger();
        // With nothing selected, neither Remove nor Move Up changes the list.
        QCOMPARE(FileNames(window), QStringList({"p00.jpg", "p02.jpg"}));
        Action(window, "actClear")->trigger();
        QVERIFY(FileNames(window).isEmpty());
        // None of these commands, the no-ops included, raised a message.
        QVERIFY(world.Messages().empty());
    }

    void SeveralEntriesAreSelectedMovedAndRemovedTogether() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 6, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        // The window must be shown and active because the steps below use real mouse clicks and
        // key presses on the list.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        mosaro::TFilesListView* list = window.FilesList();
        auto enabled = [&](const char* name) { return Action(window, name)->isEnabled(); };
        // Sorted so that the comparison does not depend on the order in which rows were picked.
        auto selected = [&] {
            QList<int> rows;
            for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
                rows << index.row();
            }
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
            // Clicks the centre of the row's first cell, in viewport coordinates.
            const QRect at = list->visualRect(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at.center());
        };

        // Click, Shift-click and Ctrl-click pick a block and a loose entry.
        click(1, Qt::NoModifier);
        click(2, Qt::ShiftModifier);
        click(4, Qt::ControlModifier);
        QCOMPARE(selected(), QList<int>({1, 2, 4}));
        QCOMPARE(list->SelectedRow(), 4); // the one clicked last is the one previewed
        QVERIFY(enabled("actMoveUp"));
        QVERIFY(enabled("actMoveDown"));

        // Moved as one, order and gap kept, the entries still selected; stopped at the top.
        Action(window, "actMoveUp")->trigger();
        QCOMPARE(FileNames(window),
                 QStringList({"p01.jpg", "p02.jpg", "p00.jpg", "p04.jpg", "p03.jpg", "p05.jpg"}));
        QCOMPARE(selected(), QList<int>({0, 1, 3}));
        QVERIFY(!enabled("actMoveUp"));
        Action(window, "actMoveUp")->trigger();
        QCOMPARE(selected(), QList<int>({0, 1, 3}));
        QCOMPARE(FileNames(window).first(), QStringLiteral("p01.jpg"));
        // Down to the bottom with Ctrl+Down from the list, then stopped there.
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        }
        QCOMPARE(FileNames(window),
                 QStringList({"p00.jpg", "p03.jpg", "p01.jpg", "p02.jpg", "p05.jpg", "p04.jpg"}));
        QCOMPARE(selected(), QList<int>({2, 3, 5}));
        QVERIFY(!enabled("actMoveDown"));
        QVERIFY(enabled("actMoveUp"));
        // One step up and back down again restores the same selection.
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(selected(), QList<int>({1, 2, 4}));
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(selected(), QList<int>({2, 3, 5}));
        // The buttons' hints name the keys.
        auto* moveUp = window.findChild<QWidget*>(QStringLiteral("btnMoveUp"));
        QCOMPARE(window.RichHints().RichHintFor(moveUp).Title,
                 QStringLiteral("Move image up (Ctrl+Up)"));

        // The Delete key removes the selection; the entry after it is selected next.
        click(1, Qt::NoModifier);
        click(3, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(FileNames(window), QStringList({"p00.jpg", "p01.jpg", "p05.jpg", "p04.jpg"}));
        QCOMPARE(selected(), QList<int>({1}));

        // Ctrl+A selects everything, in the thumbnails too (one selection for both).
        Action(window, "actThumbnails")->setChecked(true);
        auto* grid = window.findChild<QWidget*>(QStringLiteral("ThumbnailsList"));
        QVERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        // With the first and the last entry both selected, neither move is possible.
        QCOMPARE(selected(), QList<int>({0, 1, 2, 3}));
        QVERIFY(!enabled("actMoveUp"));
        QVERIFY(!enabled("actMoveDown"));
        QTest::keyClick(grid, Qt::Key_Delete);
        QVERIFY(FileNames(window).isEmpty());
        // Enablement is refreshed when the application goes idle, so Remove turns off only after
        // GoIdle.
        GoIdle();
        QVERIFY(!enabled("actRemove"));
        QVERIFY(world.Messages().empty());
    }

    void AnEmptyListSaysWhatToDoAndTheStatusBarCountsTheImages() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 3, "p");
        TMosaroMain window;
        // A fixed size keeps the middle band well inside the viewport.
        window.resize(800, 600);
        window.show();
        // Exposed, so that grabbing the viewport returns painted pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        mosaro::TFilesListView* list = window.FilesList();
        auto* grid = window.findChild<QAbstractItemView*>(QStringLiteral("ThumbnailsList"));
        QLabel* count = window.Status()->ImageCountPanel();
        const QString empty = QStringLiteral("Add pictures or drop them here");

        // Empty: both views say it, drawn in their middle and to a screen reader; no count.
        QVERIFY(InkAcrossTheMiddle(*list) > 0);
        QCOMPARE(list->accessibleDescription(), empty);
        QVERIFY(!count->isVisible());
        Action(window, "actThumbnails")->setChecked(true);
        QVERIFY(InkAcrossTheMiddle(*grid) > 0);
        QCOMPARE(grid->accessibleDescription(), empty);
        Action(window, "actThumbnails")->setChecked(false);

        window.OpenPaths({QString::fromStdString(folder)});
        // The three short rows are drawn at the top, so the middle band shows no ink once the list
        // has entries.
        QCOMPARE(InkAcrossTheMiddle(*list), 0);
        QVERIFY(list->accessibleDescription().isEmpty());
        QVERIFY(grid->accessibleDescription().isEmpty());
        QVERIFY(count->isVisible());
        // The count panel reappears with the plural form for three images.
        QCOMPARE(count->text(), QStringLiteral("3 images"));
        list->SelectRow(0);
        // Shift+Down extends the selection to rows 0 and 1, so Delete leaves one image and the
        // singular form.
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(count->text(), QStringLiteral("1 image"));
        Action(window, "actClear")->trigger();
        QVERIFY(!count->isVisible());
        QCOMPARE(list->accessibleDescription(), empty);
        QVERIFY(InkAcrossTheMiddle(*list) > 0);
    }

    void ProjectsOpenFromTheCommandLineAndReportErrors() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 2, "p");
        const std::string project = world.Folder() / "trip.list";
        {
            mosaro::TImageList list;
            list.AddImageFolder(folder);
            list.MoveDown(0);
            list.SaveProjectAs(project);
        }
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(project)});
        QCOMPARE(FileNames(window), QStringList({"p01.jpg", "p00.jpg"}));
        // The window remembers which project file it opened; New clears the list and that name.
        QCOMPARE(window.Images().ProjectFileName(), project);
        Action(window, "actNew")->trigger();
        QVERIFY(FileNames(window).isEmpty());
        QVERIFY(window.Images().ProjectFileName().empty());

        // An empty project file: the error box names it, with a full stop after the message.
        const std::string empty = world.Folder() / "empty.list";
        Touch(empty);
        // Touch writes one character, so the file is truncated to zero bytes.
        std::filesystem::resize_file(empty, 0);
        window.OpenPaths({QString::fromStdString(empty)});
        QCOMPARE(world.Messages().size(), std::size_t{1});
        QCOMPARE(world.Messages()[0].Kind, mosaro::TMessageKind::Error);
        QCOMPARE(world.Messages()[0].Text,
                 QString::fromStdString("File contains no data or corrupt file " + empty + "."));

        // A sparse 100 GB list is refused by its size, naming it; a name of ten megabytes is
        // no path at all and is left out.
        world.ClearMessages();
        const std::string huge = world.Folder() / "huge.list";
        Touch(huge);
        std::error_code error;
        // 100 << 30 bytes is 100 GiB. The error_code overload lets the check be skipped where the
        // file system cannot make such a file.
        std::filesystem::resize_file(huge, std::uintmax_t{100} << 30, error);
        if (!error) {
            window.OpenPaths({QString::fromStdString(huge)});
            QCOMPARE(world.Messages().size(), std::size_t{1});
            QVERIFY(world.Messages()[0].Text.startsWith(
                QString::fromStdString("File " + huge + " is larger than 256 MiB")));
        }
        const std::string named = world.Folder() / "long.list";
        {
            // Binary mode keeps the \r\n pairs exactly as written. The block closes the stream, so
            // the file is complete before the window reads it.
            std::ofstream(named, std::ios::binary)
                << "2,2\r\n0,0,0," << std::string(10'000'000, 'n') << "\r\n1,0,-1," << folder
                << "\r\n0,1,0,p00.jpg\r\n1,1,-1," << folder << "\r\n";
        }
        world.ClearMessages();
        window.OpenPaths({QString::fromStdString(named)});
        // Only the readable entry is loaded; the project still opens, with a warning rather than
        // an error.
        QCOMPARE(FileNames(window), QStringList({"p00.jpg"}));
        QCOMPARE(world.Messages().size(), std::size_t{1});
        QCOMPARE(world.Messages()[0].Kind, mosaro::TMessageKind::Warning);
        QVERIFY(world.Messages()[0].Text.contains(QString::fromStdString(named)));
        QVERIFY(world.Messages()[0].Text.endsWith(QStringLiteral(": 1.")));
    }

    // Letters and digits at the end get a full stop. An existing full stop, exclamation mark or
    // closing bracket is kept as it is, and an empty message stays empty.
    void TheErrorBoxEndsSentencesWithAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File x not found"
                                << "File x not found.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("closing bracket") << "(a)"
                                         << "(a)";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("empty") << ""
                               << "";
    }

    void TheErrorBoxEndsSentencesWithAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(mosaro::ErrorBoxText(message.toStdString()), shown);
    }

    void EveryShortcutTriggersItsAction_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("New") << "actNew" << QKeySequence(QStringLiteral("Ctrl+N"));
        QTest::newRow("Open") << "actOpen" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("Save") << "actSave" << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("Save As") << "actSaveAs" << QKeySequence(QStringLiteral("Ctrl+Alt+S"));
        QTest::newRow("Print") << "actPrint" << QKeySequence(QStringLiteral("Ctrl+P"));
        QTest::newRow("Stop") << "actStop" << QKeySequence(QStringLiteral("Esc"));
        QTest::newRow("Options") << "actOptions" << QKeySequence(QStringLiteral("Ctrl+Alt+O"));
        QTest::newRow("Run") << "actRun" << QKeySequence(QStringLiteral("Ctrl+F9"));
        QTest::newRow("Remove") << "actRemove" << QKeySequence(QStringLiteral("Ctrl+Alt+R"));
        QTest::newRow("Move Up") << "actMoveUp" << QKeySequence(QStringLiteral("Ctrl+Up"));
        QTest::newRow("Move Down") << "actMoveDown" << QKeySequence(QStringLiteral("Ctrl+Down"));
        QTest::newRow("Clear") << "actClear" << QKeySequence(QStringLiteral("Ctrl+Alt+C"));
        QTest::newRow("Insert Image")
            << "actInsertImage" << QKeySequence(QStringLiteral("Ctrl+Alt+I"));
        QTest::newRow("Insert Folder")
            << "actInsertFolder" << QKeySequence(QStringLiteral("Ctrl+Alt+F"));
        QTest::newRow("Exit") << "actExit" << QKeySequence(QStringLiteral("Alt+X"));
    }

    void EveryShortcutTriggersItsAction() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 3, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Row 1 of 3 can move both up and down, so every command on the selection is enabled.
        window.FilesList()->SelectRow(1); // for the commands on the selection
        QAction* target = Action(window, action.toLatin1().constData());
        QCOMPARE(target->shortcut(), keys);
        // Called directly so that enablement is current without waiting for idle.
        window.UpdateActions();
        QSignalSpy triggered(target, &QAction::triggered);
        // A dialog the command opens is cancelled as soon as it shows.
        QTimer closer;
        // Polls every 20 ms. The timer keeps firing inside a dialog's own event loop, so a modal
        // dialog opened by the command is closed and the key press returns.
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->close();
            }
        });
        closer.start(20);
        // Stop is only enabled while a job runs, so a run is started first. The opener does
        // nothing, so the finished PDF is not opened.
        if (action == QStringLiteral("actStop")) {
            window.SetOpener([](const std::string&) {});
            Action(window, "actRun")->trigger(); // Stop is on while a job runs
        }
        QTest::keySequence(&window, keys);
        // QTRY keeps processing events until the trigger has arrived.
        QTRY_COMPARE(triggered.count(), 1);
        closer.stop();
        // A job started here is waited out before the window and the test folder are destroyed.
        if (window.Running()) {
            QSignalSpy finished(&window, &TMosaroMain::JobFinished);
            QVERIFY(finished.wait(20000));
        }
    }

    // Each action's caption and status tip are checked; an empty hint means the action has no
    // status tip.
    void TheActionsCarryTheirTexts() {
        TWindowTestWorld world;
        TMosaroMain window;
        struct TExpected {
            const char* Name;
            const char* Caption;
            const char* Hint;
        };
        const TExpected expected[] = {
            {"actNew", "New Project", "Create new project"},
            {"actOpen", "Open Project...", "Open existing project"},
            {"actSave", "Save", "Save the project to the file"},
            {"actSaveAs", "Save Project As...", "Save the project with the different name"},
            {"actPrintSetup", "Printer Setup", "Configure printer"},
            {"actPrint", "Print...", "Print the images list"},
            {"actExit", "Close Mosaro", "Close Mosaro"},
            {"actOptions", "Options", ""},
            {"actRun", "Run", ""},
            {"actMoveUp", "Move Image Up", ""},
            {"actMoveDown", "Move Image Down", ""},
            {"actRemove", "Remove Image", "Remove the image from the project"},
            {"actClear", "Clear Images List", "Clear images list"},
            {"actInsertImage", "Insert Image", "Add an image to the project"},
            {"actInsertFolder", "Insert Folder", "Add images from the folder to the project"},
            {"actPreviewImage", "Preview Image", ""},
        };
        for (const TExpected& item : expected) {
            QAction* action = Action(window, item.Name);
            QCOMPARE(action->text(), QString::fromLatin1(item.Caption));
            QCOMPARE(action->statusTip(), QString::fromLatin1(item.Hint));
        }
        // The ribbon shows some of them under captions of its own.
        auto* open = window.findChild<QToolButton*>(QStringLiteral("btnOpen"));
        // The accessible name is one line while the visible text breaks over two.
        QCOMPARE(open->accessibleName(), QStringLiteral("Open Project"));
        QCOMPARE(open->text(), QStringLiteral("Open\nProject"));
        QCOMPARE(window.findChild<QToolButton*>(QStringLiteral("btnRun"))->accessibleName(),
                 QStringLiteral("Make PDF"));
    }

    void EnablementFollowsTheState() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 30, "p");
        // Points the output folder at the test world's documents folder, so Run has somewhere to
        // write.
        world.WriteSettings("[Output]\nFolder=" + world.Documents() + "\n");
        TMosaroMain window;
        // The opener does nothing, so a finished job opens no file.
        window.SetOpener([](const std::string&) {});
        auto enabled = [&](const char* name) { return Action(window, name)->isEnabled(); };

        window.UpdateActions();
        // With an empty list there is nothing to run or preview, and no job to stop.
        QVERIFY(!enabled("actRun"));
        QVERIFY(!enabled("actPreviewImage"));
        QVERIFY(!enabled("actStop"));
        for (const char* name : {"actNew", "actOpen", "actSave", "actSaveAs", "actClear",
                                 "actPrint", "actInsertImage", "actInsertFolder", "actOptions"}) {
            QVERIFY2(enabled(name), name);
        }
        // Nothing selected: nothing to move or remove.
        for (const char* name : {"actRemove", "actMoveUp", "actMoveDown"}) {
            QVERIFY2(!enabled(name), name);
        }

        window.OpenPaths({QString::fromStdString(folder)});
        QVERIFY(!enabled("actRun")); // until the application goes idle
        GoIdle();
        QVERIFY(enabled("actRun"));
        // Entries are present, but without a selection there is nothing to preview.
        QVERIFY(!enabled("actPreviewImage"));
        window.FilesList()->SelectRow(0);
        GoIdle();
        QVERIFY(enabled("actPreviewImage"));
        QVERIFY(enabled("actRemove"));
        QVERIFY(!enabled("actMoveUp")); // the first entry goes no further up
        QVERIFY(enabled("actMoveDown"));
        // Row 1 is selected so that Move Up is available during the run.
        window.FilesList()->SelectRow(1);

        // While a job runs: no project commands and no second run; the list stays editable.
        Action(window, "actRun")->trigger();
        QVERIFY(window.Running());
        for (const char* name : {"actNew", "actOpen", "actSave", "actSaveAs", "actRun"}) {
            QVERIFY2(!enabled(name), name);
        }
        for (const char* name :
             {"actRemove", "actMoveUp", "actClear", "actPreviewImage", "actStop"}) {
            QVERIFY2(enabled(name), name);
        }
        // Thirty photos may take a while; the wait allows up to 20 seconds.
        QSignalSpy finished(&window, &TMosaroMain::JobFinished);
        QVERIFY(finished.wait(20000));
        // The enablement after the job is checked only once idle has refreshed it.
        GoIdle();
        QVERIFY(enabled("actRun"));
        QVERIFY(enabled("actNew"));
        QVERIFY(!enabled("actStop"));
    }

    void OptionsShowFromAnyPage() {
        TWindowTestWorld world;
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The shortcut must switch the ribbon from any page to index 1.
        window.Ribbon()->setCurrentIndex(2);
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+Alt+O")));
        QCOMPARE(window.Ribbon()->currentIndex(), 1);

        // The "Options" button below the application menu's items.
        window.Ribbon()->setCurrentIndex(0);
        // Pops the application menu up just below the window's top-left corner, in global
        // coordinates.
        window.StartMenu()->popup(window.mapToGlobal(QPoint(0, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(window.StartMenu()));
        auto* button =
            window.StartMenu()->findChild<QPushButton*>(QStringLiteral("btnMenuOptions"));
        QVERIFY(button != nullptr);
        button->click();
        QCOMPARE(window.Ribbon()->currentIndex(), 1);
        // The menu closes asynchronously, so the check retries until it is hidden.
        QTRY_VERIFY(!window.StartMenu()->isVisible());

        // From the keyboard: Up reaches "Options" (its button takes the focus), Return runs
        // it; once more up is "Close Mosaro".
        window.Ribbon()->setCurrentIndex(0);
        window.StartMenu()->popup(window.mapToGlobal(QPoint(0, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(window.StartMenu()));
        QTest::keyClick(window.StartMenu(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(window.StartMenu(), Qt::Key_Return);
        QCOMPARE(window.Ribbon()->currentIndex(), 1);
        QTRY_VERIFY(!window.StartMenu()->isVisible());
        window.StartMenu()->popup(window.mapToGlobal(QPoint(0, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(window.StartMenu()));
        QTest::keyClick(window.StartMenu(), Qt::Key_Up);
        QTest::keyClick(window.StartMenu(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnMenuClose"));
        QTest::keyClick(window.StartMenu(), Qt::Key_Return);
        // The close button ends at the window itself being hidden.
        QTRY_VERIFY(!window.isVisible());
    }

    void TheApplicationMenuHoldsTheCommands() {
        TWindowTestWorld world;
        TMosaroMain window;
        QStringList items;
        for (QAction* item : window.StartMenu()->actions()) {
            // Separators have no text and are skipped.
            if (!item->text().isEmpty()) {
                items << item->text();
            }
        }
        // The two buttons below the items are entries too, so the keys and a screen reader
        // reach them by name.
        QCOMPARE(items, QStringList({"New Project", "Open Project...", "Save Project",
                                     "Print Project List", "About Mosaro", "Close Mosaro",
                                     "Close Mosaro", "Options"}));
        // The last accessible child of the menu is the Options button, reachable by a screen
        // reader.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(window.StartMenu());
        QCOMPARE(menu->child(menu->childCount() - 1)->text(QAccessible::Name),
                 QStringLiteral("Options"));
        // About names the version, the licence, Qt's version and the libraries.
        Action(window, "actAbout")->trigger();
        QCOMPARE(world.Messages().size(), std::size_t{1});
        const QString about = world.Messages().front().Text;
        // MOSARO_VERSION must expand to a string literal, joined to the prefix at compile time.
        for (const QString& part : {QStringLiteral("Mosaro " MOSARO_VERSION), QStringLiteral("MIT"),
                                    QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
                                    QStringLiteral("zlib"), QStringLiteral("libjpeg-turbo"),
                                    QStringLiteral("libpng"), QStringLiteral("libtiff")}) {
            QVERIFY2(about.contains(part), qPrintable(part));
        }
        auto* save = window.findChild<QMenu*>(QStringLiteral("SaveProjectMenu"));
        QVERIFY(save->actions().contains(Action(window, "actSave")));
        QVERIFY(save->actions().contains(Action(window, "actSaveAs")));
        auto* print = window.findChild<QMenu*>(QStringLiteral("PrintProjectListMenu"));
        QVERIFY(print->actions().contains(Action(window, "actPrintSetup")));
        QVERIFY(print->actions().contains(Action(window, "actPrint")));
        QVERIFY(window.StartMenu()->findChild<QPushButton*>(QStringLiteral("btnMenuClose")));
        auto* context = window.findChild<QMenu*>(QStringLiteral("AdvPopupMenu1"));
        QStringList contextItems;
        // Separators are recorded as "-" so that the menu's grouping is part of the comparison.
        for (QAction* item : context->actions()) {
            contextItems << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        QCOMPARE(contextItems,
                 QStringList({"Insert Image", "Insert Folder", "-", "Remove Image",
                              "Clear Images List", "-", "Preview Image", "-", "Sort by Name",
                              "Sort by Date Taken", "Reverse Order"}));
    }

    void RichHintsAreChosenPerControl() {
        TWindowTestWorld world;
        TMosaroMain window;
        const mosaro::TRichHintController& hints = window.RichHints();
        auto widget = [&](const char* name) {
            return window.findChild<QWidget*>(QString::fromLatin1(name));
        };

        const mosaro::TRichHint list = hints.RichHintFor(window.FilesList());
        QCOMPARE(list.Title, QStringLiteral("Images List"));
        QVERIFY(list.Note.contains(QStringLiteral("the file manager")));
        // The list's hint carries a picture as well as its text.
        QVERIFY(!list.Picture.isNull());
        // The slider shows its group's hint; a margin field shows none.
        const mosaro::TRichHint slider = hints.RichHintFor(widget("TrackBarQuality"));
        QCOMPARE(slider.Title, QStringLiteral("PDF quality"));
        QCOMPARE(hints.RichHintFor(widget("ToolbarQuality")).Note, slider.Note);
        QVERIFY(hints.RichHintFor(widget("edtLeftMargin")).IsEmpty());
        // Copies made at start-up: the ribbon's Open button and the menu's close button.
        QCOMPARE(hints.RichHintFor(widget("btnOpen")).Title,
                 QStringLiteral("Open existing project (Ctrl+O)"));
        QCOMPARE(hints.RichHintFor(widget("btnMenuClose")).Title,
                 QStringLiteral("Close Mosaro (Alt+X)"));
        // The action's rich hint has its own title, separate from its status tip.
        QCOMPARE(hints.RichHintFor(Action(window, "actPrint")).Title,
                 QStringLiteral("Print the project"));
        QCOMPARE(hints.RichHintFor(widget("btnRun")).Title,
                 QStringLiteral("Produce PDF document (Ctrl+F9)"));
    }

    void SortingKeepsTheSelectedEntry() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 3, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        window.FilesList()->SelectRow(0);
        // Reversing takes the selected p00 from row 0 to row 2, and the selection follows it.
        Action(window, "actReverseOrder")->trigger();
        QCOMPARE(FileNames(window), QStringList({"p02.jpg", "p01.jpg", "p00.jpg"}));
        QCOMPARE(window.FilesList()->SelectedRow(), 2);
        Action(window, "actSortByName")->trigger();
        QCOMPARE(FileNames(window), QStringList({"p00.jpg", "p01.jpg", "p02.jpg"}));
        QCOMPARE(window.FilesList()->SelectedRow(), 0);
        // Photos written together may share a date, so only the count is checked after sorting by
        // date taken.
        Action(window, "actSortByDate")->trigger();
        QCOMPARE(window.Images().Count(), std::size_t{3});
        QVERIFY(world.Messages().empty());
    }

    void PrintConfirmedInTheDialogPrintsTheList() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 3, "holiday");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        const std::string pdf = world.Folder() / "list.pdf";
        // The window's own list printer is pointed at a PDF in the test folder, so no real printer
        // is used.
        window.ListPrinter().setOutputFormat(QPrinter::PdfFormat);
        window.ListPrinter().setOutputFileName(QString::fromStdString(pdf));
        // The print dialog is confirmed as soon as it shows.
        QTimer confirm;
        connect(&confirm, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->accept();
            }
        });
        confirm.start(20);
        // The trigger blocks in the print dialog. The timer accepts it from inside the dialog's
        // event loop, and printing goes on.
        Action(window, "actPrint")->trigger();
        confirm.stop();

        // No message means the printing raised no error.
        QVERIFY(world.Messages().empty());
        mosaro::test::TProgramRun text = mosaro::test::RunTool({"pdftotext", "-layout", pdf, "-"});
        QCOMPARE(text.ExitCode, 0);
        for (const char* expected :
             {"File name", "File location", "holiday00.jpg", "holiday01.jpg", "holiday02.jpg"}) {
            QVERIFY2(text.Output.find(expected) != std::string::npos, expected);
        }
    }

    void PreviewHandsTheSelectedImageToTheDesktop() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        const std::vector<std::string> photos = world.WritePhotos(folder, 2, "p");
        TMosaroMain window;
        std::vector<std::string> opened;
        // The opener records the paths instead of handing them to the desktop.
        window.SetOpener([&](const std::string& path) { opened.push_back(path); });
        window.OpenPaths({QString::fromStdString(folder)});
        Action(window, "actPreviewImage")->trigger(); // no selection: nothing
        window.FilesList()->SelectRow(1);
        // Preview is enabled only after idle refreshes the actions.
        GoIdle();
        Action(window, "actPreviewImage")->trigger();
        // Exactly one path is handed over: the selected entry's full path.
        QCOMPARE(opened, std::vector<std::string>({photos[1]}));
    }

    void TheStatusBarShowsHintsTheLinkAndTheProgress() {
        TWindowTestWorld world;
        TMosaroMain window;
        // No hint before the mouse rests on something.
        QVERIFY(window.StatusHint()->text().isEmpty());
        QVERIFY(window.StatusHint()->accessibleName().isEmpty());
        // The progress bar has a fixed width of 50 pixels and starts at zero.
        QCOMPARE(window.ProgressBar()->width(), 50);
        QCOMPARE(window.ProgressBar()->value(), 0);
        // The result panel is a stop for Tab only while it holds a link; the splitter's handle
        // tells a screen reader what it divides.
        QLabel* result = window.Status()->ResultPanel();
        QCOMPARE(result->focusPolicy(), Qt::NoFocus);
        // A result with a link target makes the panel a Tab stop. A result without a link, and a
        // cleared panel, take no focus.
        window.Status()->ShowResult(QStringLiteral("Saved 1 page to"), QStringLiteral("a.pdf"),
                                    QStringLiteral("/a.pdf"));
        QVERIFY(result->focusPolicy() & Qt::TabFocus);
        window.Status()->ShowResult(QStringLiteral("No PDF was written."), QString(), QString());
        QCOMPARE(result->focusPolicy(), Qt::NoFocus);
        window.Status()->ClearResult();
        QCOMPARE(result->focusPolicy(), Qt::NoFocus);
        QCOMPARE(
            window.findChild<QWidget*>(QStringLiteral("ListAndPreviewHandle"))->accessibleName(),
            QStringLiteral("Divider between the list and the page preview"));
        auto* link = window.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
        QVERIFY(link->text().contains(QStringLiteral(">Mosaro home</a>")));

        // The link opens the program's own help with the README installed beside it.
        window.SetOpener([](const std::string&) { QFAIL("the help needs no other program"); });
        // Emitting the signal directly stands in for a click on the "help:" link.
        emit link->linkActivated(QStringLiteral("help:"));
        mosaro::THelpWindow* help = window.HelpWindow();
        QVERIFY(help != nullptr && help->isVisible());
        QCOMPARE(help->Source(), mosaro::InstalledReadme());
        QVERIFY(QFileInfo::exists(help->Source()));
        // The README must come from the folder above the executable's directory.
        QVERIFY(help->Source().startsWith(
            QFileInfo(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath()));
        QVERIFY(help->Browser()->toPlainText().contains(
            QStringLiteral("sudo apt install ./build/mosaro_")));
        // The markdown is rendered, so no raw "## " heading markers remain in the shown text.
        QVERIFY(!help->Browser()->toPlainText().contains(QStringLiteral("## ")));
        // Nothing of the README (code lines, tables, the screenshot) is wider than the window:
        // the whole document is laid out (its size) and compared with what the view shows.
        for (const int width : {760, 420}) {
            help->resize(width, 400);
            QCoreApplication::processEvents();
            // At each width the laid-out document must fit the viewport, with one pixel allowed
            // for rounding.
            QVERIFY2(help->Browser()->document()->size().width() <=
                         help->Browser()->viewport()->width() + 1,
                     qPrintable(QString::number(width)));
        }

        // Resting the mouse on a ribbon button shows its command's hint; a screen reader hears
        // the hint as the panel's name.
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = window.findChild<QToolButton*>(QStringLiteral("btnNew"));
        // The hint follows the mouse hover through events, so QTRY waits for it to appear.
        QTest::mouseMove(button, button->rect().center());
        QTRY_COMPARE(window.StatusHint()->text(), QStringLiteral("Create new project"));
        QCOMPARE(window.StatusHint()->accessibleName(), QStringLiteral("Create new project"));
        // A long hint is shown whole where the window has room for it.
        auto* sortByDate = window.findChild<QToolButton*>(QStringLiteral("btnSortByDate"));
        QTest::mouseMove(sortByDate, sortByDate->rect().center());
        const QString whole = QStringLiteral("Sort the images by the date the photos were taken");
        QTRY_COMPARE(window.StatusHint()->accessibleName(), whole);
        QTRY_COMPARE(window.StatusHint()->text(), whole);
        QVERIFY(window.StatusHint()->toolTip().isEmpty());
        // In a status bar too narrow for it, it ends in "..." and the tool tip has it whole;
        // wide again, it is whole again.
        mosaro::TMosaroStatusBar bar(nullptr);
        bar.ShowHint(whole);
        bar.show();
        // 420 is narrow, 1280 wide, and 300 narrow again. The sequence checks that the hint is
        // shortened, shown whole after widening, and shortened again.
        for (const int width : {420, 1280, 300}) {
            bar.resize(width, 24);
            QCoreApplication::processEvents();
            QLabel* hint = bar.HintPanel();
            const QString shown = hint->text();
            QCOMPARE(hint->accessibleName(), whole);
            // The hint panel is never narrower than 180 pixels, and the text shown always fits
            // inside it.
            QVERIFY(hint->width() >= 180);
            QVERIFY(hint->fontMetrics().horizontalAdvance(shown) <= hint->contentsRect().width());
            if (width < 1000) {
                // The shortened text is a prefix of the whole hint followed by "...". For example,
                // "Sort the images by..." fits and starts the whole sentence.
                QVERIFY2(shown.endsWith(QStringLiteral("...")) &&
                             whole.startsWith(shown.chopped(3)),
                         qPrintable(shown));
                QCOMPARE(hint->toolTip(), whole);
            } else {
                QCOMPARE(shown, whole);
                QVERIFY(hint->toolTip().isEmpty());
            }
        }
    }

    void TheListTakesTheKeyboardAndShowsDesignedRows() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("home/Pictures/Holiday");
        world.WritePhotos(folder, 2, "p");
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(folder)});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        mosaro::TFilesListView* list = window.FilesList();
        QCOMPARE(list->font().pointSize(), 10);
        // A 10-point font in rows 20 pixels high.
        QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 20);
        // A folder in the home folder is shown from "~"; the tool tip has the whole path.
        const QModelIndex location = list->model()->index(0, 1);
        QCOMPARE(location.data().toString(), QStringLiteral("~/Pictures/Holiday/"));
        // The tool tip on the folder cell gives the file's full path, not just its folder.
        QCOMPARE(location.data(Qt::ToolTipRole).toString().toStdString(), folder + "/p00.jpg");

        // Shift+F10 opens the context menu, as the Menu key does.
        list->SelectRow(1);
        auto* context = window.findChild<QMenu*>(QStringLiteral("AdvPopupMenu1"));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        // The menu opens through events, so the check retries until it is visible.
        QTRY_VERIFY(context->isVisible());
        context->close();
    }

    void AProjectThatCannotBeOpenedIsReportedOverTheShownWindow() {
        TWindowTestWorld world;
        const std::string missing = world.Folder() / "missing.list";
        TMosaroMain window;
        // The opening waits for the window to be shown, so nothing is reported while it is hidden,
        // even after idle.
        window.OpenPathsWhenShown({QString::fromStdString(missing)});
        GoIdle();
        QVERIFY(world.Messages().empty());
        window.show();
        QTRY_COMPARE(world.Messages().size(), std::size_t{1});
        // The message is flagged to appear over the visible window.
        QVERIFY(world.Messages()[0].OverShownWindow);
        QCOMPARE(world.Messages()[0].Text,
                 QString::fromStdString("File " + missing + " not found."));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The class is declared
// in this .cpp file, so the moc output must be included here.
QTEST_MAIN(MainWindowCommandsTest)
#include "MainWindowCommandsTest.moc"
