#include "ui/PagePreview.h"

#include "codec/GdiPlusPicture.h"
#include "codec/PictureTransform.h"
#include "core/OptionCheck.h"
#include "core/PageDescription.h"
#include "core/PictureGeometry.h"
#include "core/Thumbnail.h"
#include "ui/QtChild.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace mosaro {

namespace {

// The small copy's longest side in pixels: a pane's width on a dense screen. A 4000-pixel
// JPEG decodes at a quarter of its size, which its DCT scaling does without reading the rest.
constexpr int CopyPixels = 1000;
// Room around the page inside the canvas, in pixels.
constexpr int PageSpacing = 12;
constexpr int MinimumCanvas = 120;

// A picture of the project's decoders as a Qt image of its own.
QImage QtImageOf(const TDecodedImage& picture) {
    // Blue, green, red, alpha bytes are Qt's ARGB32 on a little-endian machine.
    const QImage view(picture.Bgra.data(), picture.Width, picture.Height, picture.Width * 4,
                      QImage::Format_ARGB32);
    return view.copy();
}

// A small copy of the picture as stored (not turned), read as the job with this JPEG quality
// reads the file: by the route it takes and with the project's own decoders, so that the
// preview never shows a file the job refuses, nor refuses one it takes. A picture decoded
// already for its size is only scaled down (the job decodes those formats the same way).
// False when the job cannot read the file; true with an empty copy when the job takes it but
// its pixels cannot be shown (a JPEG embedded unchanged whose data does not decode).
bool ReadSmallCopy(const std::string& path, int jpegQuality,
                   std::unique_ptr<TGdiPlusPicture> decoded, QImage& copy) {
    if (decoded) {
        copy = QtImageOf(ShrinkToFit(decoded->Pixels(), CopyPixels));
        return true;
    }
    try {
        const TThumbnail read =
            MakeThumbnail(path, CopyPixels, {.JpegQuality = jpegQuality, .AutoRotate = false});
        if (read.State != TPreparedSource::TState::Ready) {
            return false;
        }
        if (read.Picture.Width > 0) {
            copy = QtImageOf(read.Picture);
        }
        return true;
    } catch (const EMosaroError&) {
        // No temporary file for a TIFF file's pages: the job could not read it either.
        return false;
    }
}

// The picture as shown for an Exif orientation (1 to 8).
QImage TurnedUpright(const QImage& stored, int orientation) {
    QTransform turn;
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5: // the stored rows become the shown columns
        return stored.transformed(turn.rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(turn.rotate(90));
    case 7:
        return stored.transformed(turn.rotate(90)).mirrored(false, true);
    case 8:
        return stored.transformed(turn.rotate(270));
    default:
        return stored;
    }
}

} // namespace

// What a worker read of a picture file: its geometry with the orientation it records, and a
// small copy; none of either when the file cannot be read as a picture.
struct TPagePreview::TLoaded {
    std::optional<TPictureGeometry> Geometry;
    // The job takes the file (even when its copy is empty).
    bool Readable = false;
    QImage Copy;
};

// The page drawn to scale in the middle of the canvas.
class TPagePreview::TCanvas : public QWidget {
public:
    explicit TCanvas(TPagePreview& preview) : Preview(preview) {
        setMinimumSize(MinimumCanvas, MinimumCanvas);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        std::optional<QRectF> picture;
        const std::optional<TPageLayout>& layout = Preview.Layout;
        if (layout && layout->PageWidth > 0 && layout->PageHeight > 0) {
            picture = PaintPage(painter, *layout);
        }
        Preview.Painted(picture);
    }

private:
    // Paints the page and its picture; gives the picture's place in page points, y up.
    std::optional<QRectF> PaintPage(QPainter& painter, const TPageLayout& layout) {
        const auto pageWidth = static_cast<double>(layout.PageWidth);
        const auto pageHeight = static_cast<double>(layout.PageHeight);
        const QRectF room =
            QRectF(rect()).adjusted(PageSpacing, PageSpacing, -PageSpacing, -PageSpacing);
        const double scale = std::min(room.width() / pageWidth, room.height() / pageHeight);
        if (!(scale > 0)) {
            return std::nullopt;
        }
        const QSizeF size(pageWidth * scale, pageHeight * scale);
        const QRectF page(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
        // A rectangle of the page in points (lower-left corner, y up) on the canvas.
        const auto onCanvas = [&](double x, double y, double width, double height) {
            return QRectF(page.left() + x * scale, page.top() + (pageHeight - y - height) * scale,
                          width * scale, height * scale);
        };

        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(page, Qt::white);
        painter.setPen(QColor(0x90, 0x90, 0x90));
        painter.drawRect(page);
        if (layout.AreaWidth > 0 && layout.AreaHeight > 0 &&
            (layout.AreaWidth < layout.PageWidth || layout.AreaHeight < layout.PageHeight)) {
            painter.setPen(QPen(QColor(0x9d, 0xb8, 0xd9), 1, Qt::DashLine));
            painter.drawRect(onCanvas(
                static_cast<double>(layout.AreaLeft), static_cast<double>(layout.AreaBottom),
                static_cast<double>(layout.AreaWidth), static_cast<double>(layout.AreaHeight)));
        }
        if (layout.Width <= 0 || layout.Height <= 0 || Preview.Upright.isNull()) {
            return std::nullopt;
        }
        const QRectF target =
            onCanvas(static_cast<double>(layout.X), static_cast<double>(layout.Y),
                     static_cast<double>(layout.Width), static_cast<double>(layout.Height));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, Preview.Upright);
        // Back from the canvas to points, as the picture was actually placed.
        return QRectF((target.left() - page.left()) / scale,
                      pageHeight - (target.bottom() - page.top()) / scale, target.width() / scale,
                      target.height() / scale);
    }

    TPagePreview& Preview;
};

TPagePreview::TPagePreview(QWidget* parent)
    : QWidget(parent), Latest(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    setObjectName(QStringLiteral("PagePreview"));
    setAccessibleName(tr("Page preview"));
    // One worker: a newer request waits for at most the one file being read.
    Workers.setMaxThreadCount(1);

    auto* column = MakeChild<QVBoxLayout>(this);
    column->setContentsMargins(0, 0, 0, 0);
    Canvas = MakeChild<TCanvas>(column, *this);
    Canvas->setObjectName(QStringLiteral("PageCanvas"));
    Canvas->setAccessibleName(tr("Page"));
    const auto addLabel = [&](const char* name, const QString& accessibleName) {
        auto* label = MakeChild<QLabel>(column);
        label->setObjectName(QString::fromLatin1(name));
        label->setAccessibleName(accessibleName);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    Description = addLabel("PageDescription", tr("Page size and resolution"));
    Warning = addLabel("PageWarning", tr("Page warning"));
    Warning->setStyleSheet(QStringLiteral("color: #a4262c; font-weight: bold;"));
    Hint = addLabel("PageHint", tr("Preview hint"));
    // The page at the top with its words right under it; the room left stays below them.
    column->addStretch(1);
    LayOut();
}

void TPagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitCanvas();
}

void TPagePreview::FitCanvas() {
    // As tall as the page is at the pane's width, within what the words under it leave.
    double proportion = std::sqrt(2.0);
    if (Layout && Layout->PageWidth > 0 && Layout->PageHeight > 0) {
        proportion =
            static_cast<double>(Layout->PageHeight) / static_cast<double>(Layout->PageWidth);
    }
    const int pageWidth = std::max(0, width() - 2 * PageSpacing);
    int words = 0;
    for (const QLabel* label : {Description, Warning, Hint}) {
        if (!label->text().isEmpty()) {
            words += label->heightForWidth(width()) + layout()->spacing();
        }
    }
    const int wanted = static_cast<int>(pageWidth * proportion) + 2 * PageSpacing;
    const int room = std::max(MinimumCanvas, height() - words);
    Canvas->setFixedHeight(std::clamp(wanted, MinimumCanvas, room));
}

TPagePreview::~TPagePreview() {
    // Requests not yet started are dropped; the one running finishes before the pool goes.
    Workers.clear();
    Latest->store(UINT64_MAX);
    Workers.waitForDone();
}

void TPagePreview::ShowPicture(const std::string& path) {
    if (path == Path && (Loading || Loaded)) {
        return;
    }
    Path = path;
    // While the next picture is read the last one stays, so that going through the list does
    // not flash an empty page between pictures.
    if (path.empty()) {
        Loaded.reset();
        Upright = QImage();
        UprightOrientation = 0;
    }
    Load();
}

void TPagePreview::Load() {
    Workers.clear();
    const std::uint64_t request = ++*Latest;
    Loading = !Path.empty();
    Reported = false;
    LoadedQuality = JobJpegQuality(Options.Quality);
    if (Loading) {
        // The worker reports to the window's thread, where the preview may be gone by then.
        Workers.start([path = Path, quality = LoadedQuality, request, latest = Latest,
                       receiver = QPointer<TPagePreview>(this)] {
            if (latest->load() != request) {
                return;
            }
            auto loaded = std::make_shared<TLoaded>();
            // A picture decoded for its size (WebP, HEIF, GIF) is not decoded again.
            std::unique_ptr<TGdiPlusPicture> decoded;
            loaded->Geometry = ReadPictureGeometry(path, true, &decoded);
            if (loaded->Geometry && latest->load() == request) {
                loaded->Readable = ReadSmallCopy(path, quality, std::move(decoded), loaded->Copy);
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, request, loaded] {
                    if (receiver) {
                        receiver->Receive(request, loaded);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    LayOut();
}

void TPagePreview::SetPreferredWidth(int width) {
    PreferredWidth = width;
    updateGeometry();
}

QSize TPagePreview::sizeHint() const {
    // Unless widened or narrowed by hand: a third of the window, so that on a small screen the
    // list keeps most of it and on a large one the page is worth looking at.
    constexpr int NarrowestDefault = 280;
    constexpr int WidestDefault = 480;
    const int width = PreferredWidth > 0
                          ? PreferredWidth
                          : std::clamp(window()->width() / 3, NarrowestDefault, WidestDefault);
    return {width, QWidget::sizeHint().height()};
}

void TPagePreview::SetOptions(const TConversionOptions& options) {
    Options = options;
    // Whether JPEG files are embedded as they are decides how the job reads a file, and so
    // whether it can: the picture is read again when that changes.
    if (!Path.empty() && (JobJpegQuality(Options.Quality) == 0) != (LoadedQuality == 0)) {
        Load();
    }
    LayOut();
}

void TPagePreview::Receive(std::uint64_t request, const std::shared_ptr<TLoaded>& loaded) {
    if (request != Latest->load()) {
        return;
    }
    Loading = false;
    Loaded = loaded;
    UprightOrientation = 0;
    Reported = false;
    LayOut();
}

void TPagePreview::LayOut() {
    // The job's check of the options comes first: what it refuses makes no page.
    TConversionOptions options = Options;
    QString refusal;
    try {
        NormaliseOptions(options);
    } catch (const EUsageError& error) {
        refusal = QString::fromStdString(error.what());
    }
    const bool readable = Loaded && Loaded->Geometry && Loaded->Readable;
    std::optional<TPictureGeometry> picture;
    if (readable) {
        picture = Loaded->Geometry;
        // The job turns a photo only when asked to.
        if (!options.AutoRotate) {
            picture->Orientation = 1;
        }
        if (UprightOrientation != picture->Orientation) {
            Upright = TurnedUpright(Loaded->Copy, picture->Orientation);
            UprightOrientation = picture->Orientation;
        }
    }
    const TPageDescription description = DescribePage(options, picture);
    Layout = picture ? LayOutPage(options, *picture) : LayOutEmptyPage(options);

    Description->setText(PageText(description));
    Warning->setText(
        !refusal.isEmpty() ? refusal
        : description.Blurred
            ? tr("Enlarged to %1 dpi: the page may look blurred").arg(description.DotsPerInch)
            : QString());
    Warning->setVisible(!Warning->text().isEmpty());
    if (Path.empty()) {
        Hint->setText(tr("Select an image in the list to see its page."));
    } else if (!readable && !Loading) {
        Hint->setText(tr("This file cannot be read as an image: it will get no page."));
    } else {
        Hint->clear();
    }
    Hint->setVisible(!Hint->text().isEmpty());
    FitCanvas();
    // A screen reader hears the page as its words.
    Canvas->setAccessibleDescription(Description->text());
    Canvas->update();
}

QString TPagePreview::PageText(const TPageDescription& description) const {
    // Millimetres with at most one decimal, as the user's language writes them.
    const auto millimetres = [this](double value) {
        return locale().toString(std::round(value * 10) / 10, 'g', 6);
    };
    QString page;
    switch (description.Paper) {
    case TPageDescription::TPaper::Named:
        page = description.Portrait
                   ? tr("%1 portrait").arg(QString::fromStdString(description.PaperName))
                   : tr("%1 landscape").arg(QString::fromStdString(description.PaperName));
        break;
    case TPageDescription::TPaper::Custom:
        page = description.Portrait ? tr("%1 x %2 mm portrait") : tr("%1 x %2 mm landscape");
        page = page.arg(millimetres(description.WidthMm), millimetres(description.HeightMm));
        break;
    case TPageDescription::TPaper::FitPicture:
        page = tr("Fits the picture: %1 x %2 mm")
                   .arg(millimetres(description.WidthMm), millimetres(description.HeightMm));
        break;
    case TPageDescription::TPaper::EachPicture:
        page = tr("Each page the size of its picture");
        break;
    }
    return description.DotsPerInch > 0 ? tr("%1, %2 dpi").arg(page).arg(description.DotsPerInch)
                                       : page;
}

void TPagePreview::Painted(const std::optional<QRectF>& picture) {
    PaintedPicture = picture;
    if (!Reported && !Loading && !Path.empty()) {
        Reported = true;
        emit PicturePainted();
    }
}

QString TPagePreview::DescriptionText() const {
    return Description->text();
}

QString TPagePreview::WarningText() const {
    return Warning->text();
}

QString TPagePreview::HintText() const {
    return Hint->text();
}

} // namespace mosaro
