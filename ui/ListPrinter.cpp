#include "ui/ListPrinter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace mosaro {

namespace {

constexpr qreal PrintPointSize = 10.0;
constexpr qreal DefaultMarginMm = 15.0;

// One table row as it goes onto paper: the lines of both cells.
struct TPrintedRow {
    QStringList NameLines;
    QStringList FolderLines;
    qsizetype LineCount() const { return std::max(NameLines.size(), FolderLines.size()); }
};

// The pieces of a page, measured in the printer's device pixels.
struct TPageMetrics {
    qreal Width = 0;
    qreal Height = 0;
    qreal LineHeight = 0;
    qreal Ascent = 0;
    qreal RowGap = 0;
    qreal ColumnGap = 0;
    qreal NameWidth = 0;
    qreal FolderLeft = 0;
    qreal FolderWidth = 0;
    qreal TableTop = 0; // where the first row of a page starts, under the headings
};

// Breaks a text into lines no wider than width, at word boundaries (a '/' counts) where
// possible, anywhere otherwise. A cell may use at most maxLines lines; what does not fit is
// taken out of the middle of the last one, so both ends stay readable.
QStringList WrapCell(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
                     qsizetype maxLines) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    qsizetype consumed = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size()) {
        const QFontMetricsF metrics(font, device);
        lines << metrics.elidedText(text.mid(consumed), Qt::ElideMiddle, width);
    }
    if (lines.isEmpty()) {
        lines << QString();
    }
    return lines;
}

// The text of a name or folder as printed: a control character (a file name may hold a line
// feed) shows as a replacement mark instead of breaking the row or vanishing.
QString PrintedText(const std::string& text) {
    QString printed = QString::fromStdString(text);
    for (QChar& character : printed) {
        if (character.category() == QChar::Other_Control) {
            character = QChar::ReplacementCharacter;
        }
    }
    return printed;
}

qreal WidestText(const QFontMetricsF& metrics, const std::vector<TImageListEntry>& entries,
                 std::string TImageListEntry::*field) {
    qreal widest = 0;
    for (const TImageListEntry& entry : entries) {
        widest = std::max(widest, metrics.horizontalAdvance(PrintedText(entry.*field)));
    }
    return widest;
}

} // namespace

EPrintError::EPrintError(const std::string& message) : EMosaroError(message) {}

QFont ImageListPrintFont() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
        font = QFont(QStringLiteral("Tahoma"));
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(PrintPointSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

void ApplyListPrintDefaults(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(
        QMarginsF(DefaultMarginMm, DefaultMarginMm, DefaultMarginMm, DefaultMarginMm),
        QPageLayout::Millimeter);
}

void PrintImageList(QPrinter& printer, const std::vector<TImageListEntry>& entries) {
    const std::string target =
        (printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName())
            .toStdString();
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw EPrintError("Cannot print the images list on \"" + target +
                          "\": the printer could not be started");
    }

    const QFont font = ImageListPrintFont();
    QFont headingFont = font;
    headingFont.setBold(true);
    const QFontMetricsF metrics(font, &printer);
    const QFontMetricsF headingMetrics(headingFont, &printer);
    const QString nameHeading = QStringLiteral("File name");
    const QString folderHeading = QStringLiteral("File location");

    // Painting starts at the top-left corner of the printable area.
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    TPageMetrics page;
    page.Width = area.width();
    page.Height = area.height();
    page.LineHeight = std::max(metrics.lineSpacing(), headingMetrics.lineSpacing());
    page.Ascent = std::max(metrics.ascent(), headingMetrics.ascent());
    page.RowGap = std::round(page.LineHeight / 4);
    page.ColumnGap = std::round(printer.resolution() / 4.0);
    // Page number, a blank line, the headings and a gap.
    page.TableTop = 3 * page.LineHeight + page.RowGap;

    // Names get what they need unless that squeezes the folders below two thirds of the
    // rest; folders take all that is left and wrap inside it.
    const qreal naturalName = std::max(WidestText(metrics, entries, &TImageListEntry::FileName),
                                       headingMetrics.horizontalAdvance(nameHeading));
    const qreal naturalFolder = std::max(WidestText(metrics, entries, &TImageListEntry::Folder),
                                         headingMetrics.horizontalAdvance(folderHeading));
    const qreal text = page.Width - page.ColumnGap;
    page.NameWidth =
        std::ceil(naturalName) + page.ColumnGap + std::ceil(naturalFolder) <= page.Width
            ? std::ceil(naturalName)
            : std::min(std::ceil(naturalName), std::max(text / 3, text - naturalFolder));
    page.FolderLeft = page.NameWidth + page.ColumnGap;
    page.FolderWidth = page.Width - page.FolderLeft;

    const auto maxLines = std::max<qsizetype>(
        1, static_cast<qsizetype>((page.Height - page.TableTop) / page.LineHeight));
    std::vector<TPrintedRow> rows;
    rows.reserve(entries.size());
    for (const TImageListEntry& entry : entries) {
        rows.push_back(
            {WrapCell(PrintedText(entry.FileName), font, &printer, page.NameWidth, maxLines),
             WrapCell(PrintedText(entry.Folder), font, &printer, page.FolderWidth, maxLines)});
    }

    // Page breaks first, so that every page can say how many there are.
    std::vector<std::size_t> pageStarts{0};
    qreal y = page.TableTop;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qreal height = static_cast<qreal>(rows[i].LineCount()) * page.LineHeight;
        if (y + height > page.Height && i != pageStarts.back()) {
            pageStarts.push_back(i);
            y = page.TableTop;
        }
        y += height + page.RowGap;
    }
    pageStarts.push_back(rows.size());
    const std::size_t pageCount = pageStarts.size() - 1;

    painter.setPen(Qt::black);
    for (std::size_t pageIndex = 0; pageIndex < pageCount; ++pageIndex) {
        if (pageIndex > 0) {
            printer.newPage();
        }
        painter.setFont(font);
        const QString number = QStringLiteral("Page %1 of %2").arg(pageIndex + 1).arg(pageCount);
        painter.drawText(QPointF((page.Width - metrics.horizontalAdvance(number)) / 2, page.Ascent),
                         number);

        painter.setFont(headingFont);
        const qreal headingBaseline = 2 * page.LineHeight + page.Ascent;
        painter.drawText(QPointF(0, headingBaseline), nameHeading);
        painter.drawText(QPointF(page.FolderLeft, headingBaseline), folderHeading);

        painter.setFont(font);
        qreal top = page.TableTop;
        for (std::size_t i = pageStarts[pageIndex]; i < pageStarts[pageIndex + 1]; ++i) {
            const TPrintedRow& row = rows[i];
            for (qsizetype line = 0; line < row.LineCount(); ++line) {
                const qreal baseline =
                    top + static_cast<qreal>(line) * page.LineHeight + page.Ascent;
                if (line < row.NameLines.size()) {
                    painter.drawText(QPointF(0, baseline), row.NameLines[line]);
                }
                if (line < row.FolderLines.size()) {
                    painter.drawText(QPointF(page.FolderLeft, baseline), row.FolderLines[line]);
                }
            }
            top += static_cast<qreal>(row.LineCount()) * page.LineHeight + page.RowGap;
        }
    }
    if (!painter.end()) {
        throw EPrintError("The images list could not be printed completely on \"" + target + "\"");
    }
}

} // namespace mosaro
