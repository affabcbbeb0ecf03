// File names that are not UTF-8: the window shows them with replacement marks but keeps and
// hands on the bytes they are, from the settings file, the command line and a drop.

#include "core/ImageList.h"
#include "tests/support/FileContents.h"
#include "tests/support/PdfReaders.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/ImageListModel.h"
#include "ui/MosaroMain.h"
#include "ui/MosaroStatusBar.h"
#include "ui/StartupFiles.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <sstream>

using mosaro::TMosaroMain;
using mosaro::test::Action;
using mosaro::test::FileNames;
using mosaro::test::GoIdle;
using mosaro::test::TWindowTestWorld;

namespace {

// Bytes no UTF-8 decoder accepts.
const std::string NotUtf8 = "\xff\xfe";
// Qt puts U+FFFD in place of bytes it cannot decode, so finding this character in a displayed name
// shows that the name was decoded only for display.
const QChar Replacement(0xfffd);

// The spy spins an event loop until JobFinished is emitted or 60 seconds pass, and returns false
// on timeout, so a stuck job fails the QVERIFY instead of hanging the test.
bool WaitForJob(TMosaroMain& window) {
    QSignalSpy finished(&window, &TMosaroMain::JobFinished);
    return finished.wait(60000);
}

// The std::string goes into a filesystem path without any text decoding, so the check looks up the
// very bytes the caller holds.
bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::path(path));
}

// A project file without its column widths (the window stores those of its view).
std::string EntryLines(const std::string& project) {
    // getline strips each newline and the loop adds one back, so the result always ends in a
    // newline. Two reads therefore compare equal whenever their non-"cw " lines match.
    std::istringstream in(mosaro::test::ReadText(project));
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("cw ")) {
            lines += line + "\n";
        }
    }
    return lines;
}

} // namespace

class MainWindowFileNamesTest : public QObject {
    Q_OBJECT

private slots:
    // The folder in the settings holds bytes that are not UTF-8. The field may show them with a
    // replacement mark, but the PDF, the opener and the status link must all use the real bytes.
    void AnOutputFolderFromTheSettingsIsUsedAsItsBytes() {
        TWindowTestWorld world;
        const std::string photos = world.MakeFolder("photos");
        world.WritePhotos(photos, 2);
        const std::string out = world.MakeFolder("out" + NotUtf8);
        // The settings file gets the raw 0xff 0xfe bytes inside the folder path.
        world.WriteSettings("[Output]\nFolder=" + out + "\n");
        TMosaroMain window;
        std::vector<std::string> opened;
        // Opened files are collected here rather than launched, so the test can check the exact
        // path that was handed on.
        window.SetOpener([&](const std::string& path) { opened.push_back(path); });
        window.OpenPaths({QString::fromStdString(photos)});
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("edtOutputFolder"));
        // The edit field shows "out" followed by a replacement mark, which proves the display text
        // is lossy.
        QVERIFY(field->text().contains(QStringLiteral("out") + Replacement));
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));

        // The ternary reads entry 0 only when the list is not empty, so a passing run never
        // indexes an empty vector.
        QVERIFY2(world.Messages().empty(),
                 qPrintable(world.Messages().empty() ? QString() : world.Messages()[0].Text));
        const std::string pdf = out + "/Document.pdf";
        QCOMPARE(mosaro::test::PageCount(pdf), 2);
        // Exactly one file is opened, and its path uses the folder's original bytes.
        QCOMPARE(opened, std::vector<std::string>({pdf}));
        // The status bar's link shows the file that was written.
        std::vector<std::string> shown;
        window.SetFileManager([&](const std::string& path) { shown.push_back(path); });
        // Emitting linkActivated with "show:" stands in for a click on the result link in the
        // status bar.
        emit window.Status()->ResultPanel()->linkActivated(QStringLiteral("show:"));
        QCOMPARE(shown, std::vector<std::string>({pdf}));
    }

    // A settings value that is not UTF-8 must survive loading and saving unchanged, even when the
    // user never touched it.
    void OpeningAndClosingKeepsTheStoredFolderByteForByte() {
        TWindowTestWorld world;
        const std::string out = world.MakeFolder("out" + NotUtf8);
        const std::string folderLine = "Folder=" + out + "\n";
        world.WriteSettings("[Output]\n" + folderLine + "[Window]\nMaximized=0\n");
        {
            // The inner block destroys the window before the settings file is read below.
            TMosaroMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.close();
        }
        // The search includes the trailing newline, so a longer or altered folder value does not
        // match.
        QVERIFY(world.ReadSettings().find(folderLine) != std::string::npos);
        QVERIFY(world.Messages().empty());
    }

    void AnEditedFolderKeepsTheBytesOfItsUntouchedPart() {
        TWindowTestWorld world;
        const std::string out = world.MakeFolder("out" + NotUtf8);
        std::filesystem::create_directories(out + "/sub");
        world.WriteSettings("[Output]\nFolder=" + out + "\n");
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("edtOutputFolder"));
        field->setFocus();
        // end(false) moves the cursor to the end without selecting, so the typed text is appended
        // to the decoded folder.
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("/sub"));
        // The settings are read while the window is still open. Only the typed part is new, and
        // the original bytes must remain in front of it.
        QVERIFY(world.ReadSettings().find("Folder=" + out + "/sub\n") != std::string::npos);
    }

    void NamesFromTheCommandLineAreListedAndConverted() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("start");
        const auto photos = world.WritePhotos(folder, 2);
        const std::string bad = folder + "/bad" + NotUtf8 + "name.jpg";
        std::filesystem::rename(photos[0], bad);
        const std::string& good = photos[1];
        const std::string out = world.MakeFolder("out");
        world.WriteSettings("[Output]\nFolder=" + out + "\n");

        // As the program receives them: the bytes, and the arguments as Qt decoded them.
        std::string program = "mosaro";
        std::string separator = "--";
        std::string first = bad;
        std::string second = good;
        // This builds argv as main would receive it, ending in a null pointer; argc 4 counts every
        // entry except that null.
        char* argv[] = {program.data(), separator.data(), first.data(), second.data(), nullptr};
        // These are the lossy QString forms Qt's parser would return; fromLocal8Bit cannot
        // round-trip the 0xff 0xfe bytes.
        const QStringList positional{QString::fromLocal8Bit(bad.c_str()),
                                     QString::fromLocal8Bit(good.c_str())};
        // StartPaths must give back the raw argv bytes for the positional names, without "mosaro"
        // or "--", in their original order.
        const std::vector<std::string> paths = mosaro::StartPaths(positional, 4, argv);
        QCOMPARE(paths, std::vector<std::string>({bad, good}));
        QVERIFY(mosaro::UnusableStartPaths(paths).isEmpty());

        TMosaroMain window;
        window.SetOpener([](const std::string&) {});
        window.OpenPaths(paths);
        QCOMPARE(FileNames(window).size(), 2);
        // Row 0 holds the bad name, and its displayed text contains a replacement mark.
        QVERIFY(FileNames(window).at(0).contains(Replacement));
        QCOMPARE(window.Images().EntryPaths(), paths);
        GoIdle();
        Action(window, "actRun")->trigger();
        QVERIFY(WaitForJob(window));
        QVERIFY(world.Messages().empty());
        QCOMPARE(mosaro::test::PageCount(out + "/Document.pdf"), 2);
    }

    void AProjectOfSuchNamesIsSavedAsItWasRead() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("project" + NotUtf8);
        const auto photos = world.WritePhotos(folder, 1);
        const std::string bad = folder + "/bad" + NotUtf8 + ".jpg";
        std::filesystem::rename(photos[0], bad);
        const std::string project = folder + "/album" + NotUtf8 + ".list";
        mosaro::TImageList saved;
        QVERIFY(saved.AddImageFile(bad));
        // The reference file is written by TImageList alone, so "before" does not depend on the
        // window.
        saved.SaveProjectAs(project);
        const std::string before = EntryLines(project);

        TMosaroMain window;
        window.OpenPaths(std::vector<std::string>{project});
        QCOMPARE(window.Images().EntryPaths(), std::vector<std::string>({bad}));
        // Saving writes back over the project file that was just opened.
        Action(window, "actSave")->trigger();
        QVERIFY(world.Messages().empty());
        QCOMPARE(EntryLines(project), before);
    }

    void ADroppedFileKeepsItsBytes() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("drop");
        const auto photos = world.WritePhotos(folder, 1);
        const std::string bad = folder + "/bad" + NotUtf8 + ".jpg";
        std::filesystem::rename(photos[0], bad);
        // A file manager sends the name's bytes percent-encoded.
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     "file://" + QByteArray::fromStdString(bad).toPercentEncoding("/") + "\r\n");
        TMosaroMain window;
        // Row and column -1 with an invalid parent mean the drop is not aimed at any existing row.
        QVERIFY(window.Model()->dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
        QCOMPARE(window.Images().EntryPaths(), std::vector<std::string>({bad}));
        // This existence check proves the stored path names the real file on disk, not a decoded
        // copy of its name.
        QVERIFY(Exists(window.Images().EntryPaths().front()));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MainWindowFileNamesTest)
#include "MainWindowFileNamesTest.moc"
