/*
 * Shows the installed README as rendered Markdown in a top-level window. Load reads the file and
 * points relative pictures and links at its folder. It then adjusts the document: non-breakable
 * blocks are allowed to wrap, top-level tables take the full width, and pictures are fitted.
 * FitPictures runs again on each resize; it shrinks wide pictures to the view and restores their
 * own size when there is room.
 */
#include "ui/HelpWindow.h"

#include "ui/QtChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace mosaro {

QString InstalledReadme() {
    // MOSARO_DOC_DIR_FROM_BIN is joined as a path relative to the program's folder, and
    // absoluteFilePath makes the result absolute.
    return QFileInfo(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                     QStringLiteral(MOSARO_DOC_DIR_FROM_BIN) + QStringLiteral("/README.md"))
        .absoluteFilePath();
}

// Qt::Window makes this a separate window even though it has a parent.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Mosaro Help"));
    auto* layout = MakeChild<QVBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    View = MakeChild<QTextBrowser>(layout);
    View->setObjectName(QStringLiteral("HelpText"));
    View->setAccessibleName(tr("Mosaro Help"));
    View->setOpenExternalLinks(true);
    // No larger than the screen the program is on.
    const QSize designed(760, 560);
    // An available area of 1366x700 gives 760x560, and one of 640x480 gives 640x480; with no
    // screen known, the designed size is kept.
    resize(screen() != nullptr ? designed.boundedTo(screen()->availableGeometry().size())
                               : designed);
}

void THelpWindow::Load(const QString& path) {
    // Stored even when opening fails, so Source still names the file that was asked for.
    SourcePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        View->setPlainText(tr("The help file was not found beside the program: %1").arg(path));
        return;
    }
    // Pictures and links of the README are relative to its folder.
    const QString folder = QFileInfo(path).absolutePath();
    View->setSearchPaths({folder});
    View->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    View->setMarkdown(QString::fromUtf8(file.readAll()));
    // Code lines wrap like the prose, so the help never needs scrolling sideways.
    View->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor cursor(View->document());
    // Each block with non-breakable lines has that flag cleared, using one reused cursor.
    for (QTextBlock block = View->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines()) {
            QTextBlockFormat format = block.blockFormat();
            format.setNonBreakableLines(false);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    // Tables take the window's width and wrap their cells, rather than their widest lines.
    for (QTextFrame* frame : View->document()->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }
    FitPictures();
}

void THelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitPictures();
}

void THelpWindow::FitPictures() {
    QTextDocument* text = View->document();
    // The minimum of 1 keeps the room positive for a view that has no width yet.
    const int room =
        std::max(1, View->viewport()->width() - 2 * static_cast<int>(text->documentMargin()));
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment fragment = part.fragment();
            QTextImageFormat picture = fragment.charFormat().toImageFormat();
            if (!fragment.isValid() || !picture.isValid()) {
                continue;
            }
            const QVariant stored =
                text->resource(QTextDocument::ImageResource, QUrl(picture.name()));
            const int natural =
                stored.canConvert<QImage>() ? qvariant_cast<QImage>(stored).width() : 0;
            // Example: with room 792, a 1200-pixel picture gets width 792 and a 500-pixel one gets
            // 0, meaning its own size. A picture with no width set reports 0, so a small picture
            // left alone is skipped, and natural is 0 when no image is stored under that name.
            const double width = natural > room ? room : 0;
            if (natural == 0 || picture.width() == width) {
                continue;
            }
            // Without a width the picture shows at its own size.
            if (width > 0) {
                picture.setWidth(width);
            } else {
                picture.clearProperty(QTextFormat::ImageWidth);
            }
            QTextCursor cursor(text);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // The whole fragment is selected and given the new format, which makes the document
            // lay the picture out again.
            cursor.setCharFormat(picture);
        }
    }
}

} // namespace mosaro
