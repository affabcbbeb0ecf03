// "Make PDF" from the window: the job runs on a worker thread while the window goes on
// answering, its progress reaches the status bar, it can be stopped, and what it could not do
// is told to the user.

#include "core/MosaroSettings.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfPlacement.h"
#include "tests/support/PdfReaders.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/FilesListView.h"
#include "ui/MosaroMain.h"
#include "ui/MosaroStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

using mosaro::TMessageKind;
using mosaro::TMosaroMain;
using mosaro::test::Action;
using mosaro::test::FileNames;
using mosaro::test::GoIdle;
using mosaro::test::TWindowTestWorld;

namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Photos that take the job a while: large, and re-encoded at quality 50.
constexpr int SlowPhotoWidth = 1024;
const std::string SlowQuality = "Quality=50\n";

// Runs once, at the first progress the window shows while the job is still running (the
// job's end reaches the window after all of its progress, so the job is still running then).
template <class TAction>
void AtFirstProgress(TMosaroMain& window, TAction action) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(window.ProgressBar(), &QProgressBar::valueChanged, &window,
                     [&window, action, done](int value) {
                         if (*done || value <= 0 || value >= 100) {
                             return;
                         }
                         *done = true;
                         QVERIFY(window.Running());
                         action();
                     });
}

bool WaitForJob(TMosaroMain& window) {
    QSignalSpy finished(&window, &TMosaroMain::JobFinished);
    return finished.wait(60000);
}

} // namespace

class MainWindowRunTest : public QObject {
    Q_OBJECT

private slots:
    void ARunWritesIntoTheTypedFolderWhileTheWindowAnswers() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 40);
        const std::string typed = world.MakeFolder("typed out");
        TMosaroMain window;
        std::vector<std::string> opened;
        window.SetOpener([&](const std::string& path) { opened.push_back(path); });
        window.OpenPaths({QString::fromStdString(photos)});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* folder = window.findChild<QLineEdit*>(QStringLiteral("edtOutputFolder"));
        folder->selectAll();
        QTest::keyClicks(folder, QString::fromStdString(typed));

        // While the job runs the window handles a click: the list stays editable, and the job
        // goes on with the copy it took at its start.
        bool movedWhileRunning = false;
        QString progressText;
        bool barDrawsText = true;
        bool textFits = false;
        AtFirstProgress(window, [&] {
            // The words stand beside the bar, whole, where its fill cannot cover them.
            QLabel* words = window.Status()->ProgressText();
            progressText = words->text();
            barDrawsText = window.ProgressBar()->isTextVisible();
            textFits = words->isVisible() &&
                       words->fontMetrics().horizontalAdvance(progressText) <= words->width();
            window.FilesList()->SelectRow(0);
            auto* moveDown = window.findChild<QToolButton*>(QStringLiteral("btnMoveDown"));
            QTest::mouseClick(moveDown, Qt::LeftButton);
            movedWhileRunning = FileNames(window).at(1) == QStringLiteral("photo00.jpg");
        });
        QSignalSpy progress(window.ProgressBar(), &QProgressBar::valueChanged);
        GoIdle();
        QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("btnRun")), Qt::LeftButton);
        QVERIFY(window.Running());
        QVERIFY(WaitForJob(window));
        QVERIFY(!window.Running());
        QVERIFY(movedWhileRunning);

        const std::string pdf = typed + "/Document.pdf";
        QVERIFY(mosaro::test::PassesQpdfCheck(pdf));
        QCOMPARE(mosaro::test::PageCount(pdf), 40);
        QCOMPARE(opened, std::vector<std::string>({pdf}));
        QVERIFY(world.Messages().empty());
        // Progress climbed in steps, stands at 100 at the end and is cleared a second later.
        QVERIFY(progress.count() >= 10);
        QCOMPARE(window.ProgressBar()->value(), 100);
        QTRY_COMPARE_WITH_TIMEOUT(window.ProgressBar()->value(), 0, 5000);
        // While the job ran the bar said which image it was at; the status bar says where the
        // result went, and its link shows the file in the file manager.
        QVERIFY2(QRegularExpression(QStringLiteral("^image [1-9][0-9]? of 40$"))
                     .match(progressText)
                     .hasMatch(),
                 qPrintable(progressText));
        QVERIFY(!barDrawsText);
        QVERIFY(textFits);
        // Idle, the bar describes no image any more.
        QVERIFY(!window.Status()->ProgressText()->isVisible());
        QVERIFY(window.ProgressBar()->accessibleDescription().isEmpty());
        QLabel* result = window.Status()->ResultPanel();
        QVERIFY2(result->text().startsWith(QStringLiteral("Saved 40 pages to <a ")),
                 qPrintable(result->text()));
        QVERIFY(result->text().contains(QString::fromStdString(pdf).toHtmlEscaped() + "</a>"));
        std::vector<std::string> shown;
        window.SetFileManager([&](const std::string& path) { shown.push_back(path); });
        emit result->linkActivated(QStringLiteral("show:"));
        QCOMPARE(shown, std::vector<std::string>({pdf}));
    }

    void TheResultInTheHomeFolderIsNamedFromHome() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 2);
        world.WriteSettings("[Output]\nSeparateImages=1\nSameFolder=0\n");
        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths({QString::fromStdString(photos)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));
        // The documents folder stands in for the output folder.
        QCOMPARE(window.Status()->ResultPanel()->accessibleName(),
                 QStringLiteral("Saved 2 PDF files to ~/Documents"));
    }

    void AResultNoProgramCanOpenIsSaidInTheStatusBar() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 1);
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\n");
        // The desktop's opener is nowhere to be found: the window's own opener is used.
        const mosaro::test::TEnvironmentOverride path("PATH", world.MakeFolder("no-programs"));
        TMosaroMain window;
        window.OpenPaths({QString::fromStdString(photos)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));
        // The PDF was made, so no box says the job failed; the status bar says what did.
        QVERIFY(world.Messages().empty());
        const QString said = window.Status()->ResultPanel()->accessibleName();
        QVERIFY2(
            said.startsWith(QStringLiteral("Saved 1 page to ")) &&
                said.endsWith(QStringLiteral("/Document.pdf No program to open it was found.")),
            qPrintable(said));
        QVERIFY(window.Status()->ResultPanel()->text().endsWith(
            QStringLiteral("</a> No program to open it was found.")));
    }

    void EscapeStopsTheJobAndLeavesNoFile() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 12, "photo", SlowPhotoWidth);
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\n" + SlowQuality);
        TMosaroMain window;
        window.SetOpener([](const std::string&) { QFAIL("nothing is opened"); });
        window.OpenPaths({QString::fromStdString(photos)});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AtFirstProgress(window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));

        QVERIFY(NamesIn(out).empty());
        QCOMPARE(world.Messages().size(), std::size_t{1});
        QCOMPARE(world.Messages()[0].Kind, TMessageKind::Information);
        QVERIFY(world.Messages()[0].Text.contains(QStringLiteral("stopped")));
        QCOMPARE(window.ProgressBar()->value(), 0);
    }

    void ClosingDuringAJobStopsItAndWaits() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 12, "photo", SlowPhotoWidth);
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\n" + SlowQuality +
                            "[Window]\nMaximized=0\n");
        {
            TMosaroMain window;
            window.OpenPaths({QString::fromStdString(photos)});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            bool closed = false;
            AtFirstProgress(window, [&] {
                closed = window.close();
                QVERIFY(!window.Running());
            });
            GoIdle();
            Action(window, "actRun")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(closed, 60000);
        }
        QVERIFY(NamesIn(out).empty());
        QVERIFY(mosaro::TMosaroSettings(world.SettingsFile()).WindowWidth() > 0);
        QVERIFY(world.Messages().empty());
    }

    void AFailedJobIsReportedAndKeepsItsProgress() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 4);
        // The output folder is a file: no PDF can be written. In separate mode that is found
        // at each picture's PDF, so the job has made progress when it fails. (A single
        // document is refused before its first picture.)
        const std::string notAFolder = world.Folder() / "plain file";
        std::ofstream(notAFolder) << "x";
        world.WriteSettings("[Output]\nFolder=" + notAFolder +
                            "\nSeparateImages=1\nSameFolder=0\n");
        TMosaroMain window;
        window.SetOpener([](const std::string&) { QFAIL("nothing is opened"); });
        window.OpenPaths({QString::fromStdString(photos)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));

        QCOMPARE(world.Messages().size(), std::size_t{1});
        const auto& message = world.Messages()[0];
        QCOMPARE(message.Kind, TMessageKind::Error);
        QVERIFY2(message.Text.contains(QString::fromStdString(notAFolder)),
                 qPrintable(message.Text));
        QVERIFY(message.Text.endsWith(QLatin1Char('.')));
        const int kept = window.ProgressBar()->value();
        QVERIFY(kept > 0);
        QTest::qWait(1500);
        QCOMPARE(window.ProgressBar()->value(), kept);
        QVERIFY(!window.Running());
    }

    void UnreadableImagesAndCollisionsAreListedAtTheEnd() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 2, "a");
        const std::string other = world.MakeFolder("other");
        world.WritePhotos(other, 1, "a"); // a00.jpg again, in another folder
        std::ofstream(photos + "/broken.jpg") << "not a picture";
        // A bitmap cut short in its last twelve rows, named with where its data ends.
        std::vector<std::uint8_t> cut =
            mosaro::test::EncodeBmp24(40, 30, mosaro::test::SolidPixels(40, 30, mosaro::test::Red));
        cut.resize(cut.size() - 40 * 3 * 12);
        std::ofstream(photos + "/cut.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(cut.data()),
                   static_cast<std::streamsize>(cut.size()));
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\nSeparateImages=1\nSameFolder=0\n");
        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths({QString::fromStdString(photos), QString::fromStdString(other)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));

        QCOMPARE(world.Messages().size(), std::size_t{1});
        const auto& notice = world.Messages()[0];
        QCOMPARE(notice.Kind, TMessageKind::Warning);
        QVERIFY2(notice.Text.contains(QString::fromStdString(photos + "/broken.jpg") +
                                      QStringLiteral(": not a readable image")),
                 qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(QString::fromStdString(photos + "/cut.bmp") +
                                      QStringLiteral(": damaged: data ends at row 19 of 30")),
                 qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(QString::fromStdString(out + "/a00.pdf")),
                 qPrintable(notice.Text));
        QCOMPARE(NamesIn(out), std::vector<std::string>({"a00.pdf", "a01.pdf"}));
        QCOMPARE(window.ProgressBar()->value(), 100);
        QCOMPARE(window.Status()->ResultPanel()->accessibleName(),
                 QString::fromStdString("Saved 2 PDF files to " + out));
    }

    // A page written without its text is told as the command-line tool tells it, not passed
    // over as a plain success.
    void PagesWithoutTextAreNamedAtTheEnd() {
        TWindowTestWorld world;
        const std::string pictures = world.MakeFolder("pictures");
        // Longer than text can be read from.
        mosaro::test::WriteSolidPng(pictures + "/wide.png", 40000, 8, mosaro::test::Red);
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\nSearchable=1\nTextLanguages=eng\n");
        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths({QString::fromStdString(pictures)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));
        QCOMPARE(mosaro::test::PageCount(out + "/Document.pdf"), 1);
        QCOMPARE(world.Messages().size(), std::size_t{1});
        const auto& notice = world.Messages()[0];
        QCOMPARE(notice.Kind, TMessageKind::Warning);
        QVERIFY2(notice.Text.contains(QStringLiteral("not searchable")), qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(QString::fromStdString(pictures + "/wide.png")),
                 qPrintable(notice.Text));
    }

    // Separate mode: a PDF that cannot be written is the error, the others are still written
    // and shown, and a picture too long for a PDF page is named with its fitted page.
    void UnwrittenPdfsAndFittedPagesAreNamedAndTheRestWritten() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 2, "a");
        mosaro::test::WriteSolidPng(photos + "/tall.png", 1, 20000, mosaro::test::Blue);
        const std::string out = world.MakeFolder("out");
        std::filesystem::create_directories(out + "/a01.pdf");
        world.WriteSettings("[Output]\nFolder=" + out +
                            "\nSeparateImages=1\nSameFolder=0\n[Page]\nPaper=image\n");
        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths({QString::fromStdString(photos)});
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));

        QCOMPARE(world.Messages().size(), std::size_t{2});
        const auto& error = world.Messages()[0];
        QCOMPARE(error.Kind, TMessageKind::Error);
        QVERIFY2(error.Text.contains(QString::fromStdString(out + "/a01.pdf")),
                 qPrintable(error.Text));
        const auto& notice = world.Messages()[1];
        QVERIFY2(notice.Text.contains(QString::fromStdString(photos + "/tall.png")) &&
                     notice.Text.contains(QStringLiteral("fitted")),
                 qPrintable(notice.Text));
        QCOMPARE(mosaro::test::PageSize(out + "/tall.pdf"), std::string("3 x 14400"));
        QCOMPARE(window.Status()->ResultPanel()->accessibleName(),
                 QString::fromStdString("Saved 2 PDF files to " + out));
    }

    void OptionsChangedDuringAJobApplyToTheNext() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 8, "photo", SlowPhotoWidth);
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\nSeparateImages=0\n" + SlowQuality);
        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths({QString::fromStdString(photos)});
        AtFirstProgress(window, [&] {
            window.findChild<QCheckBox*>(QStringLiteral("edtSeparateImages"))->setChecked(true);
        });
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));
        QCOMPARE(NamesIn(out), std::vector<std::string>({"Document.pdf"}));
        QCOMPARE(mosaro::test::PageCount(out + "/Document.pdf"), 8);
    }
};

QTEST_MAIN(MainWindowRunTest)
#include "MainWindowRunTest.moc"
