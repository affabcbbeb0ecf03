// The page preview beside the list: it places the picture where the job's PDF does, follows
// the selection and the options at once, and is shown or hidden as the settings remember.

#include "core/ConversionJob.h"
#include "core/MosaroSettings.h"
#include "core/ProgressSink.h"
#include "core/Thumbnail.h"
#include "tests/support/ExifFixtures.h"
#include "tests/support/FileContents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PdfPlacement.h"
#include "tests/ui/WindowTestWorld.h"
#include "ui/FilesListView.h"
#include "ui/MosaroMain.h"
#include "ui/PagePreview.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <optional>
#include <string>
#include <zlib.h>

using mosaro::TConversionOptions;
using mosaro::TMosaroMain;
using mosaro::TMosaroSettings;
using mosaro::TPagePreview;
using mosaro::test::TWindowTestWorld;

namespace {

// A progress sink that ignores every report, so the conversion job can run here with no window to
// show progress in.
class TQuietSink : public mosaro::TProgressSink {
public:
    void ShowProgress(int) override {}
};

// A JPEG photo whose Exif block states a resolution per inch (none: no resolution) and an
// orientation.
std::string WritePhoto(const TWindowTestWorld& world, const std::string& name, int width,
                       int height, std::optional<std::uint32_t> dpiX,
                       std::optional<std::uint32_t> dpiY, std::optional<int> orientation) {
    // The photo is one solid green colour, so the picture's place on the page is the only thing
    // the preview and the PDF can disagree on.
    const auto jpeg =
        mosaro::test::EncodeJpeg({.Width = width, .Height = height},
                                 mosaro::test::SolidPixels(width, height, mosaro::test::Green));
    // ResolutionUnit is set to 2, the Exif code for inches, only when dpiX is given; a dpiY passed
    // without a dpiX would get no unit.
    const auto tagged = mosaro::test::WithExifSegment(
        jpeg,
        mosaro::test::ExifBlock({.Orientation = orientation,
                                 .DateTaken = std::nullopt,
                                 .XResolution = dpiX,
                                 .YResolution = dpiY,
                                 .ResolutionUnit = dpiX ? std::optional<int>(2) : std::nullopt}));
    // The path that WriteFile returns is what the tests pass to the job and to the preview.
    return world.Folder().WriteFile(name, tagged);
}

// The four margins come from one number so that each side differs; with integer division, 36 gives
// left 36, right 18, top 72, bottom 12, and 20 gives 20, 10, 40, 6. A preview that swapped two
// sides would then not match the PDF.
TConversionOptions Options(const std::string& paper, bool portrait, int margin, bool stretch,
                           int imageSize, bool autoRotate = true) {
    TConversionOptions options;
    options.Paper = paper;
    options.Portrait = portrait;
    options.LeftOffset = margin;
    options.RightOffset = margin / 2;
    options.TopOffset = margin * 2;
    options.BottomOffset = margin / 3;
    options.Stretch = stretch;
    options.ImageSize = imageSize;
    options.AutoRotate = autoRotate;
    options.OpenResult = false;
    options.Workers = 1;
    return options;
}

// The PNG with a chunk put in right after its header; with a wrong check sum when asked.
std::vector<std::uint8_t> WithChunk(const std::vector<std::uint8_t>& png, const char* type,
                                    const std::vector<std::uint8_t>& data, bool damaged = false) {
    // Writes a value as four bytes, most significant first, as PNG requires; 3, the length of the
    // tEXt data below, becomes 00 00 00 03.
    const auto big = [](std::uint32_t value) {
        return std::vector<std::uint8_t>{
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    };
    // PNG chunk layout: length, four-letter type, data, then the check sum.
    std::vector<std::uint8_t> chunk = big(static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The PNG check sum covers the type and the data but not the length, hence the first four
    // bytes are skipped.
    const auto sum = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, chunk.size() - 4));
    // Flipping every bit guarantees that the stored sum differs from the real one.
    const std::vector<std::uint8_t> check = big(damaged ? ~sum : sum);
    chunk.insert(chunk.end(), check.begin(), check.end());
    // Eight signature bytes, then the header chunk: 4 for its length, 4 for its type, 13 of data
    // and 4 of check sum make 25, so the new chunk lands directly after the header.
    constexpr std::ptrdiff_t AfterHeader = 8 + 25;
    std::vector<std::uint8_t> file(png.begin(), png.begin() + AfterHeader);
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), png.begin() + AfterHeader, png.end());
    return file;
}

// Keeps the messages printed while it lives instead of printing them.
class TKeptMessages {
public:
    // The previous handler is kept so it can be put back, and the list is cleared so it holds only
    // messages from this object's lifetime.
    TKeptMessages() : Previous(qInstallMessageHandler(&Keep)) { Kept().clear(); }
    // Restores whatever handler was installed before, even if that was Qt's default.
    ~TKeptMessages() { qInstallMessageHandler(Previous); }
    // Copying is deleted so the handler is installed once and restored once; a copy would
    // reinstall Previous a second time.
    TKeptMessages(const TKeptMessages&) = delete;
    TKeptMessages& operator=(const TKeptMessages&) = delete;

    // Qt takes a plain function as handler, with no object, so the messages go into a
    // function-local static that every instance shares.
    static QStringList& Kept() {
        static QStringList kept;
        return kept;
    }

private:
    // The message type and context are dropped; only the text is kept, which is what the tests
    // filter on.
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        Kept().push_back(message);
    }
    QtMessageHandler Previous;
};

// Waits until the preview has painted the page of its picture.
bool WaitForPicture(QSignalSpy& painted) {
    // The signal may already have fired before the wait; in that case, checking the spy first
    // avoids waiting for a second one that never comes. This gives up after 10 seconds and returns
    // false.
    return !painted.isEmpty() || painted.wait(10000);
}

} // namespace

// Each test slot builds its own TWindowTestWorld, so the files and settings of one slot are not
// seen by another.
class MainWindowPagePreviewTest : public QObject {
    Q_OBJECT

private slots:
    // For each case the real conversion job writes page.pdf from the photo, and the box where the
    // PDF places the picture is read back; the preview then gets the same options and photo, and
    // its painted box must match within 0.01 points on all four values.
    void PicturePlacedWhereThePdfPutsIt() {
        TWindowTestWorld world;
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TPagePreview* preview = window.PagePreview();

        constexpr int Fit = TConversionOptions::FitToPage;
        constexpr int Actual = TConversionOptions::ActualSize;
        struct TCase {
            const char* Name;
            int Width;
            int Height;
            std::optional<std::uint32_t> DotsX;
            std::optional<std::uint32_t> DotsY;
            std::optional<int> Orientation;
            TConversionOptions Options;
        };
        // Between them, the cases vary paper, orientation, margins, stretching, size mode, an Exif
        // resolution (absent, equal or unequal) and an Exif orientation.
        const TCase cases[] = {
            {"A4 fitted", 640, 480, 300, 300, std::nullopt, Options("A4", true, 0, true, Fit)},
            {"Letter landscape with margins", 480, 640, 300, 300, std::nullopt,
             Options("Letter", false, 36, true, Fit)},
            {"small picture not stretched", 200, 150, std::nullopt, std::nullopt, std::nullopt,
             Options("A5", true, 20, false, Fit)},
            {"actual size", 900, 1200, 300, 300, std::nullopt,
             Options("A4", true, 18, true, Actual)},
            {"actual size, unequal resolutions", 600, 300, 300, 150, std::nullopt,
             Options("A3", false, 0, true, Actual)},
            // Pixels twice as tall as wide, as a fax's: a square page's worth of picture.
            {"unequal resolutions fitted", 600, 300, 300, 150, std::nullopt,
             Options("A4", true, 0, true, Fit)},
            {"turned photo", 640, 480, 300, 300, 6, Options("A4", true, 30, true, Fit)},
            {"turned photo at actual size", 600, 300, 300, 150, 8,
             Options("Legal", true, 0, true, Actual)},
            {"turned photo, turning off", 640, 480, 300, 300, 6,
             Options("A4", true, 0, true, Fit, false)},
            {"mirrored and turned photo, custom paper", 500, 300, 96, 96, 5,
             Options("100x150mm", false, 10, true, Fit)},
            {"page fits the picture", 900, 600, 150, 150, 6, Options("image", true, 24, true, Fit)},
        };
        // Numbering the photo names gives each case its own photo file.
        int number = 0;
        for (const TCase& c : cases) {
            const QByteArray name = c.Name;
            const std::string photo =
                WritePhoto(world, "photo" + std::to_string(++number) + ".jpg", c.Width, c.Height,
                           c.DotsX, c.DotsY, c.Orientation);
            // Only this copy gets the output folder; the preview receives the case's options
            // unchanged.
            TConversionOptions options = c.Options;
            options.OutputFolder = world.Folder().Path();
            TQuietSink sink;
            mosaro::RunConversionJob({photo}, "page.pdf", options, sink);
            const std::string pdf = world.Folder() / "page.pdf";
            const auto placed = mosaro::test::PlacedBox(pdf);
            QVERIFY2(placed.has_value(), name);

            // The spy is made before ShowPicture so that a paint which comes at once is still
            // caught.
            QSignalSpy painted(preview, &TPagePreview::PicturePainted);
            preview->SetOptions(c.Options);
            preview->ShowPicture(photo);
            QVERIFY2(WaitForPicture(painted), name);
            const std::optional<QRectF> shown = preview->PaintedPictureInPoints();
            QVERIFY2(shown.has_value(), name);
            const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
            QVERIFY2(near(shown->x(), placed->X) && near(shown->y(), placed->Y) &&
                         near(shown->width(), placed->Width) &&
                         near(shown->height(), placed->Height),
                     qPrintable(QStringLiteral("%1: preview %2 %3 %4 %5, PDF %6")
                                    .arg(name)
                                    .arg(shown->x())
                                    .arg(shown->y())
                                    .arg(shown->width())
                                    .arg(shown->height())
                                    .arg(QString::fromStdString(mosaro::test::PlacementOf(pdf)))));
        }
    }

    // The four file names start a- to d-, and rows 0 to 3 are selected expecting that order in the
    // list.
    void FollowsTheSelectionAndTheOptions() {
        TWindowTestWorld world;
        const std::string folder = world.MakeFolder("pictures");
        // The numbers below match a fitted page with no margins: 4000 pixels over A4 portrait's
        // 8.27-inch width gives 484 dpi. In landscape, the 3000 pixels over the 8.27-inch height
        // give 363. The 240 pixels of the small photo give 29.
        WritePhoto(world, "pictures/a-photo.jpg", 4000, 3000, 300, 300, std::nullopt);
        WritePhoto(world, "pictures/b-small.jpg", 320, 240, std::nullopt, std::nullopt,
                   std::nullopt);
        // Text behind a .jpg name, so nothing can decode it.
        mosaro::test::WriteText(folder + "/c-damaged.jpg", "no picture in here");
        // A format the window's own image readers do not know.
        std::filesystem::copy_file(MOSARO_SOURCE_DIR "/tests/fuzz/corpus/webp/lossy.webp",
                                   folder + "/d-lossy.webp");
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.OpenPaths({QString::fromStdString(folder)});
        TPagePreview* preview = window.PagePreview();
        QVERIFY(preview->isVisible());

        // Nothing selected: the empty page and how to see one.
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 portrait"));
        QVERIFY(preview->HintText().contains(QStringLiteral("Select an image")));

        QSignalSpy painted(preview, &TPagePreview::PicturePainted);
        window.FilesList()->SelectRow(0);
        QVERIFY(WaitForPicture(painted));
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 portrait, 484 dpi"));
        QVERIFY(preview->WarningText().isEmpty());
        QVERIFY(preview->HintText().isEmpty());

        // An option changed on its page shows at once, without reading the file again.
        painted.clear();
        // The description is compared straight after the click with no wait, so it must change
        // without a new paint.
        window.findChild<QToolButton*>(QStringLiteral("btnLandscape"))->click();
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 landscape, 363 dpi"));

        window.FilesList()->SelectRow(1);
        QVERIFY(WaitForPicture(painted));
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 landscape, 29 dpi"));
        QCOMPARE(preview->WarningText(),
                 QStringLiteral("Enlarged to 29 dpi: the page may look blurred"));
        // Not stretched, the picture without a resolution keeps a pixel a point: nothing was
        // enlarged, so nothing is said of it.
        auto* stretch = window.findChild<QCheckBox*>(QStringLiteral("edtStretch"));
        // This click turns stretching off; the second click turns it back on, and the warning must
        // come back.
        stretch->click();
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 landscape, 72 dpi"));
        QVERIFY2(preview->WarningText().isEmpty(), qPrintable(preview->WarningText()));
        stretch->click();
        QVERIFY(!preview->WarningText().isEmpty());

        // A file the job cannot read gets no page, and the preview says so.
        painted.clear();
        // Even an unreadable file must still emit PicturePainted, with no box and no dpi in the
        // description.
        window.FilesList()->SelectRow(2);
        QVERIFY(WaitForPicture(painted));
        QVERIFY(preview->HintText().contains(QStringLiteral("cannot be read")));
        QVERIFY(!preview->PaintedPictureInPoints().has_value());
        QCOMPARE(preview->DescriptionText(), QStringLiteral("A4 landscape"));

        painted.clear();
        // The webp file is expected to get a painted picture and no hint.
        window.FilesList()->SelectRow(3);
        QVERIFY(WaitForPicture(painted));
        QVERIFY(preview->HintText().isEmpty());
        QVERIFY(preview->PaintedPictureInPoints().has_value());

        // Removing the selected entry leaves nothing selected.
        window.actClearExecute();
        QVERIFY(preview->HintText().contains(QStringLiteral("Select an image")));
    }

    // The job's own reader, through MakeThumbnail, decides what the preview must show. The preview
    // paints a box exactly when the thumbnail is Ready, and the green of its centre pixel must be
    // within 2 of the job's. No libpng message may be printed meanwhile.
    void ReadsPicturesAsTheJobDoesWithoutOtherDecoders() {
        TWindowTestWorld world;
        const auto grey = mosaro::test::EncodePngRgb(
            16, 16, mosaro::test::SolidPixels(16, 16, mosaro::test::TRgb{128, 128, 128}));
        // In linear light (gamma 1.0).
        const std::string linear =
            world.Folder().WriteFile("linear.png", WithChunk(grey, "gAMA", {0, 1, 0x86, 0xA0}));
        // A text chunk whose check sum is wrong, which libpng warns about.
        const std::string text = world.Folder().WriteFile(
            "text.png", WithChunk(grey, "tEXt", {'a', 0, 'b'}, /*damaged=*/true));
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TPagePreview* preview = window.PagePreview();
        preview->SetOptions(Options("A4", true, 0, true, TConversionOptions::FitToPage));

        // Messages are kept from here until the slot ends, covering both the job's and the
        // preview's reads of the two files.
        const TKeptMessages messages;
        for (const std::string& path : {linear, text}) {
            const QByteArray name = QByteArray::fromStdString(path);
            const mosaro::TThumbnail job = mosaro::MakeThumbnail(path, 100, {});
            QSignalSpy painted(preview, &TPagePreview::PicturePainted);
            preview->ShowPicture(path);
            QVERIFY2(WaitForPicture(painted), name);
            const bool jobReads = job.State == mosaro::TPreparedSource::TState::Ready;
            QCOMPARE(preview->PaintedPictureInPoints().has_value(), jobReads);
            if (jobReads) {
                const QImage& shown = preview->ShownPicture();
                const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
                // Bgra holds four bytes a pixel, row after row, in blue, green, red, alpha order.
                // So the centre pixel starts at 4 × (width × (height / 2) + width / 2), and its
                // green is one byte later. For 16 by 16 that is byte 544, with green at 545.
                const std::size_t at =
                    4 * (job.Picture.Width * (job.Picture.Height / 2) + job.Picture.Width / 2);
                QVERIFY2(std::abs(qGreen(centre) - job.Picture.Bgra[at + 1]) <= 2,
                         qPrintable(QStringLiteral("%1: preview %2, job %3")
                                        .arg(QString::fromUtf8(name))
                                        .arg(qGreen(centre))
                                        .arg(job.Picture.Bgra[at + 1])));
            }
        }
        // Any kept message containing "libpng" fails the test, and the failure prints every kept
        // message.
        QVERIFY2(TKeptMessages::Kept().filter(QStringLiteral("libpng")).isEmpty(),
                 qPrintable(TKeptMessages::Kept().join(QLatin1Char('\n'))));
    }

    // Both windows read and write the settings file of the one world: the first checks what
    // toggling stores, and the second checks what it starts from.
    void HiddenAndShownAsTheSettingsRemember() {
        TWindowTestWorld world;
        {
            TMosaroMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QAction* toggle = window.PagePreviewAction();
            // In a fresh world the action starts checkable and checked, and the preview is shown.
            QVERIFY(toggle->isCheckable() && toggle->isChecked());
            auto* button = window.findChild<QToolButton*>(QStringLiteral("btnPagePreview"));
            QVERIFY(button != nullptr && !button->accessibleName().isEmpty());
            // What a screen reader's toggle does: the action toggles, nothing is clicked.
            toggle->toggle();
            QVERIFY(!window.PagePreview()->isVisible());
            // The setting is read back from the file while the window is still open, so hiding
            // must be stored at once, not only on close.
            QVERIFY(!TMosaroSettings(world.SettingsFile()).PreviewShown());
            toggle->toggle();
            QVERIFY(window.PagePreview()->isVisible());
            // The preview is given a width before closing; the stored width is then expected to be
            // positive.
            window.PagePreview()->resize(260, window.PagePreview()->height());
            // Closing, and then leaving the scope, ends the first window before its stored
            // settings are read.
            window.close();
        }
        TMosaroSettings stored(world.SettingsFile());
        QVERIFY(stored.PreviewShown());
        QVERIFY(stored.PreviewWidth() > 0);
        // The next window must then start with its action unchecked and the preview hidden.
        stored.SetPreviewShown(false);
        TMosaroMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.PagePreviewAction()->isChecked());
        QVERIFY(!window.PagePreview()->isVisible());
    }
};

// QTEST_MAIN makes the application and runs each private slot. The moc file is included because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MainWindowPagePreviewTest)
#include "MainWindowPagePreviewTest.moc"
