/*
 * Shortens a label's text with trailing dots to the width its layout gives it, fitting it again on
 * each text change and each resize; ElideWithDots does the measuring with a binary search over
 * prefix lengths.
 */
#include "ui/ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace mosaro {

namespace {

const QString Dots = QStringLiteral("...");

} // namespace

QString ElideWithDots(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // The longest beginning that fits with the dots, found by halving.
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    // tooLong starts at the full length, which does not fit, and fits at 0; each step halves the
    // gap, so a 10-character text takes about four measurements (5, then 2 or 7, and so on).
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(text.left(middle).trimmed() + Dots) <= width) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    return text.left(fits).trimmed() + Dots;
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored horizontally: the whole text's size hint never widens the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetWholeText(const QString& text) {
    Whole = text;
    setAccessibleName(text);
    ShowFitting();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowFitting();
}

void TElidedLabel::ShowFitting() {
    const QString shown =
        ElideWithDots(Whole, fontMetrics(), contentsRect().width() - 2 * margin());
    if (shown != text()) {
        setText(shown);
    }
    setToolTip(shown == Whole ? QString() : Whole);
}

} // namespace mosaro
