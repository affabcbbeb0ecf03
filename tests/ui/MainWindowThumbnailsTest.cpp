// The list as thumbnails: the toggle, one order and one selection in both views, drops
// through the model, the context menu, the mark of a file a job could not read, and which
// thumbnail a file rewritten in place shows.

#include "core/Thumbnail.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/FilesListView.h"
#include "ui/ImageListModel.h"
#include "ui/ListArea.h"
#include "ui/MosaroMain.h"
#include "ui/Ribbon.h"
#include "ui/ThumbnailStore.h"
#include "ui/ThumbnailsView.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using mosaro::TListArea;
using mosaro::TMosaroMain;
using mosaro::TThumbnailStore;
using mosaro::TThumbnailsView;
using mosaro::test::Action;
using mosaro::test::FileNames;
using mosaro::test::ReadBytes;
using mosaro::test::TWindowTestWorld;
using mosaro::test::WriteBytes;
using mosaro::test::WriteSolidBmp;

namespace {

// The names a view shows, in the order a reader meets them: top to bottom, left to right.
QStringList ShownNames(QAbstractItemView& view) {
    std::vector<std::pair<QPoint, QString>> items;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect rect = view.visualRect(index);
        items.emplace_back(QPoint(rect.left(), rect.top()), index.data().toString());
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList names;
    for (const auto& item : items) {
        names << item.second;
    }
    return names;
}

// A drag entering the view's viewport, moving to a point and dropped there.
void DropAt(QAbstractItemView& view, const QPoint& at, const QMimeData& data,
            Qt::DropAction action) {
    QDragEnterEvent enter(at, action, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, action, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(QPointF(at), action, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
}

// Pixels of the grid's picture inside the rectangle that are the mark's red.
int MarkPixels(const QImage& image, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += std::abs(colour.red() - 200) < 20 && colour.green() < 60 && colour.blue() < 60
                         ? 1
                         : 0;
        }
    }
    return count;
}

// The colour of a thumbnail's first pixel.
QColor FirstPixel(const mosaro::TThumbnail& thumbnail) {
    const auto& bgra = thumbnail.Picture.Bgra;
    return {bgra[2], bgra[1], bgra[0]};
}

// Runs a step once, just before the first queued call reaches the watched object (a worker's
// answer to the thumbnail store, say).
class TBeforeFirstQueuedCall : public QObject {
public:
    TBeforeFirstQueuedCall(QObject* watched, std::function<void()> step) : Step(std::move(step)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MetaCall && Step) {
            std::exchange(Step, {})();
        }
        return false;
    }

private:
    std::function<void()> Step;
};

} // namespace

class MainWindowThumbnailsTest : public QObject {
    Q_OBJECT

private slots:
    void BothViewsShowTheSameOrderAfterADrag() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        world.WritePhotos(folder, 4, "p");
        TMosaroMain window;
        window.resize(900, 620);
        window.OpenPaths({QString::fromStdString(folder)});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TListArea* area = window.List();
        TThumbnailsView* grid = area->Grid();
        mosaro::TFilesListView* columns = area->Columns();

        // A screen reader's toggle of the Home page's button shows the grid and is stored.
        auto* button = window.findChild<mosaro::TRibbonButton*>(QStringLiteral("btnThumbnails"));
        QVERIFY(button != nullptr);
        QVERIFY(!button->accessibleName().isEmpty());
        button->toggle();
        QVERIFY(Action(window, "actThumbnails")->isChecked());
        QVERIFY(area->ThumbnailsShown());
        QVERIFY(world.ReadSettings().find("Thumbnails=1") != std::string::npos);
        QCOMPARE(grid->selectionModel(), columns->selectionModel());

        // p00 dragged onto the right half of p02 lands after it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(area->SelectedRow(), 0);
        const QRect target = grid->visualRect(grid->model()->index(2, 0));
        std::unique_ptr<QMimeData> dragged(window.Model()->mimeData({window.Model()->index(0, 0)}));
        DropAt(*grid, target.center() + QPoint(target.width() / 4, 0), *dragged, Qt::MoveAction);
        const QStringList moved({"p01.jpg", "p02.jpg", "p00.jpg", "p03.jpg"});
        QCOMPARE(FileNames(window), moved);
        QCOMPARE(ShownNames(*grid), moved);
        QCOMPARE(ShownNames(*columns), moved);
        // The moved entry stays selected, in both views.
        QCOMPARE(area->SelectedRow(), 2);
        QVERIFY(grid->selectionModel()->isRowSelected(2, {}));
        // On the left half of the first entry: to the front.
        std::unique_ptr<QMimeData> last(window.Model()->mimeData({window.Model()->index(3, 0)}));
        DropAt(*grid, grid->visualRect(grid->model()->index(0, 0)).topLeft() + QPoint(3, 3), *last,
               Qt::MoveAction);
        QCOMPARE(ShownNames(*grid), QStringList({"p03.jpg", "p01.jpg", "p02.jpg", "p00.jpg"}));
        QCOMPARE(area->SelectedRow(), 0);

        // A file dropped from the file manager joins the list at its end.
        const std::string extra = world.WritePhotos(world.MakeFolder("more"), 1, "x").front();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(extra))});
        DropAt(*grid, QPoint(5, grid->viewport()->height() - 5), files, Qt::CopyAction);
        QCOMPARE(ShownNames(*grid).last(), QStringLiteral("x00.jpg"));

        // The commands act on the entry selected in the grid; Shift+F10 asks for the menu.
        area->SelectRow(1);
        Action(window, "actMoveUp")->trigger();
        QCOMPARE(ShownNames(*grid).first(), QStringLiteral("p01.jpg"));
        QSignalSpy menu(area, &TListArea::ContextMenuRequested);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menu.count(), 1);

        // Back to the columns: the same selection, and the setting follows.
        Action(window, "actThumbnails")->setChecked(false);
        QCOMPARE(area->ShownView(), static_cast<QAbstractItemView*>(columns));
        QCOMPARE(columns->SelectedRow(), 0);
        QVERIFY(world.ReadSettings().find("Thumbnails=0") != std::string::npos);
    }

    void ADamagedFileGetsTheMark() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pics");
        const std::vector<std::string> photos = world.WritePhotos(folder, 2, "p", 200);
        // The second photo cut short, and a text file under a picture's name.
        std::vector<std::uint8_t> bytes = ReadBytes(photos[1]);
        bytes.resize(bytes.size() / 2);
        WriteBytes(photos[1], bytes);
        WriteBytes(folder + "/p02.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
        world.WriteSettings("[Window]\nThumbnails=1\n");
        TMosaroMain window;
        window.resize(900, 620);
        window.OpenPaths({QString::fromStdString(folder)});
        window.show();
        TListArea* area = window.List();
        QVERIFY(area->ThumbnailsShown());
        QTRY_VERIFY(area->Thumbnails()->AllReady());

        mosaro::TImageListModel* model = window.Model();
        const auto description = [&](int row) {
            return model->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
        };
        QCOMPARE(description(0), QString());
        // The job's reasons: the cut photo, embedded unchanged, ends before its picture does;
        // for text nothing more precise is known.
        QCOMPARE(
            description(1),
            QStringLiteral("Cannot be read: damaged: data ends before the end of the picture"));
        QCOMPARE(description(2), QStringLiteral("Cannot be read: not a readable image"));
        const auto good = area->Thumbnails()->Find(photos[0]);
        QVERIFY(good != nullptr);
        QCOMPARE(good->Picture.Width, TThumbnailStore::Side);

        // The mark is drawn on the damaged files' cells only.
        TThumbnailsView* grid = area->Grid();
        grid->viewport()->repaint();
        const QImage shown = grid->viewport()->grab().toImage();
        const auto cell = [&](int row) { return grid->visualRect(model->index(row, 0)); };
        // (A photo may have a few pixels of that red.)
        QVERIFY(MarkPixels(shown, cell(0)) < 30);
        QVERIFY(MarkPixels(shown, cell(1)) > 200);
        QVERIFY(MarkPixels(shown, cell(2)) > 200);
    }

    // A file saved again in place with as many bytes is told apart by its modification time:
    // when the thumbnails are shown again it gets a new one, and an untouched file keeps its.
    void AFileRewrittenWithTheSameSizeGetsANewThumbnail() {
        TWindowTestWorld world;
        const std::string path = world.MakeFolder("pics") + "/page.bmp";
        WriteSolidBmp(path, 40, 40, mosaro::test::Red);
        world.WriteSettings("[Window]\nThumbnails=1\n");
        TMosaroMain window;
        window.OpenPaths(std::vector<std::string>{path});
        window.show();
        TThumbnailStore* store = window.List()->Thumbnails();
        QTRY_VERIFY(store->AllReady());
        const auto first = store->Find(path);
        QVERIFY(first != nullptr);
        QCOMPARE(FirstPixel(*first), QColor(220, 30, 30));
        QAction* thumbnails = Action(window, "actThumbnails");
        const auto showAgain = [&] {
            thumbnails->setChecked(false);
            thumbnails->setChecked(true);
            QTRY_VERIFY(store->AllReady());
        };
        showAgain();
        QCOMPARE(store->Find(path), first);

        const auto before = mosaro::ReadFileStamp(path);
        const auto written = std::filesystem::last_write_time(path);
        WriteSolidBmp(path, 40, 40, mosaro::test::Blue);
        std::filesystem::last_write_time(path, written + std::chrono::seconds(10));
        QCOMPARE(mosaro::ReadFileStamp(path)->Size, before->Size);
        showAgain();
        const auto remade = store->Find(path);
        QVERIFY(remade != nullptr);
        QCOMPARE(FirstPixel(*remade), QColor(40, 60, 210));
    }

    // The thumbnail of an entry asked for again while the first answer is on its way (the file
    // changed, and the thumbnails were hidden and shown): the first answer, made from the file
    // as it was, is dropped, and the entry shows the file as it is now.
    void AnAnswerOvertakenByANewRequestIsDropped() {
        TWindowTestWorld world;
        const std::string path = world.MakeFolder("pics") + "/page.bmp";
        WriteSolidBmp(path, 60, 30, mosaro::test::Red);
        world.WriteSettings("[Window]\nThumbnails=1\n");
        TMosaroMain window;
        TThumbnailStore* store = window.List()->Thumbnails();
        QAction* thumbnails = Action(window, "actThumbnails");
        const TBeforeFirstQueuedCall overtake(store, [&] {
            WriteSolidBmp(path, 30, 60, mosaro::test::Blue);
            thumbnails->setChecked(false);
            thumbnails->setChecked(true);
        });
        window.OpenPaths(std::vector<std::string>{path});
        window.show();
        QTRY_VERIFY(store->AllReady());
        const auto shown = store->Find(path);
        QVERIFY(shown != nullptr);
        QCOMPARE(shown->Picture.Width, 30);
        QCOMPARE(shown->Picture.Height, 60);
        QCOMPARE(FirstPixel(*shown), QColor(40, 60, 210));
    }
};

QTEST_MAIN(MainWindowThumbnailsTest)
#include "MainWindowThumbnailsTest.moc"
