#include "ui/MosaroStatusBar.h"

#include "ui/HintTexts.h"
#include "ui/QtChild.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace mosaro {

namespace {

constexpr int HintWidth = 180;
constexpr int IdleProgressWidth = 50;
const QString Dots = QStringLiteral("...");

} // namespace

QString ElideWithDots(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // The longest beginning that fits with the dots, found by halving.
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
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

TMosaroStatusBar::TMosaroStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    StatusPanel0 = MakeChild<QLabel>(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(HintWidth);
    addWidget(StatusPanel0);
    ShowHint(tr("Save All"));

    StatusPanel1 = MakeChild<QLabel>(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setText(QStringLiteral("<a href=\"help:\">%1</a>").arg(HomeLinkText()));
    StatusPanel1->setTextFormat(Qt::RichText);
    StatusPanel1->setOpenExternalLinks(false);
    StatusPanel1->setAccessibleName(HomeLinkText());
    StatusPanel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    connect(StatusPanel1, &QLabel::linkActivated, this, &TMosaroStatusBar::HomeRequested);
    addWidget(StatusPanel1);

    ProgressBar = MakeChild<QProgressBar>(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(tr("Work progress"));
    ProgressBar->setMaximumHeight(18);
    addWidget(ProgressBar);
    ShowJobRunning(false);

    Result = MakeChild<QLabel>(this);
    Result->setObjectName(QStringLiteral("ResultPanel"));
    Result->setTextFormat(Qt::RichText);
    Result->setOpenExternalLinks(false);
    Result->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A long path never widens the window: the text is cut at the right, the tool tip has it.
    Result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(Result, &QLabel::linkActivated, this, [this] { emit ShowResultRequested(ResultPath); });
    // The result takes the rest of the width, so the three panels keep their places.
    addWidget(Result, 1);
}

void TMosaroStatusBar::ShowHint(const QString& hint) {
    const QString shown =
        ElideWithDots(hint, StatusPanel0->fontMetrics(), StatusPanel0->contentsRect().width());
    StatusPanel0->setText(shown);
    StatusPanel0->setToolTip(shown == hint ? QString() : hint);
    StatusPanel0->setAccessibleName(hint);
}

void TMosaroStatusBar::ShowJobRunning(bool running) {
    ProgressBar->setTextVisible(running);
    if (running) {
        ProgressBar->setFormat(QString());
        const int textWidth = ProgressBar->fontMetrics().horizontalAdvance(
            tr("image %1 of %2").arg(99999).arg(99999));
        ProgressBar->setFixedWidth(std::max(IdleProgressWidth, textWidth + 16));
    } else {
        ProgressBar->setFixedWidth(IdleProgressWidth);
    }
}

void TMosaroStatusBar::ShowImage(int number, int count) {
    const QString text = tr("image %1 of %2").arg(number).arg(count);
    ProgressBar->setFormat(text);
    ProgressBar->setAccessibleDescription(text);
}

void TMosaroStatusBar::ShowResult(const QString& message, const QString& linkText,
                                  const QString& path) {
    ResultPath = path;
    QString text = message.toHtmlEscaped();
    if (!linkText.isEmpty()) {
        text += QStringLiteral(" <a href=\"show:\">%1</a>").arg(linkText.toHtmlEscaped());
    }
    Result->setText(text);
    const QString whole = message + (linkText.isEmpty() ? QString() : QLatin1Char(' ') + linkText);
    Result->setAccessibleName(whole);
    Result->setToolTip(whole);
}

void TMosaroStatusBar::ClearResult() {
    ResultPath.clear();
    Result->clear();
    Result->setAccessibleName(QString());
    Result->setToolTip(QString());
}

} // namespace mosaro
