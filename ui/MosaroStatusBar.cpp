#include "ui/MosaroStatusBar.h"

#include "ui/ElidedLabel.h"
#include "ui/HintTexts.h"
#include "ui/QtChild.h"

#include <QLabel>
#include <QProgressBar>

namespace mosaro {

namespace {

constexpr int HintWidth = 180;
constexpr int IdleProgressWidth = 50;

} // namespace

TMosaroStatusBar::TMosaroStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    // The hint panel starts empty: a hint is only shown for what the mouse is over.
    StatusPanel0 = MakeChild<TElidedLabel>(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(HintWidth);
    addWidget(StatusPanel0, 1);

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
    // The bar draws no text: on some styles its fill covers the first letters. The words stand
    // beside it instead.
    ProgressBar->setTextVisible(false);
    addWidget(ProgressBar);
    ImageText = MakeChild<QLabel>(this);
    ImageText->setObjectName(QStringLiteral("ProgressText"));
    ImageText->setTextFormat(Qt::PlainText);
    addWidget(ImageText);
    // An idle, empty bar is no panel of its own: it shows while a job runs and until its full
    // bar is cleared after the job.
    connect(ProgressBar, &QProgressBar::valueChanged, this,
            [this](int value) { ProgressBar->setVisible(value > 0 || !ImageText->isHidden()); });
    ShowJobRunning(false);

    Result = MakeChild<QLabel>(this);
    Result->setObjectName(QStringLiteral("ResultPanel"));
    Result->setTextFormat(Qt::RichText);
    Result->setOpenExternalLinks(false);
    // A long path never widens the window: the text is cut at the right, the tool tip has it.
    Result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(Result, &QLabel::linkActivated, this, [this] { emit ShowResultRequested(ResultPath); });
    // The hint and the result share the rest of the width, the result the larger part while it
    // says something; without a result the hint has it all.
    addWidget(Result, 3);
    Result->hide();

    ImageCount = MakeChild<QLabel>(this);
    ImageCount->setObjectName(QStringLiteral("ImageCount"));
    ImageCount->setTextFormat(Qt::PlainText);
    addPermanentWidget(ImageCount);
    ShowImageCount(0);
}

void TMosaroStatusBar::ShowImageCount(std::size_t count) {
    ImageCount->setText(count == 1 ? tr("1 image") : tr("%1 images").arg(count));
    ImageCount->setVisible(count > 0);
}

QLabel* TMosaroStatusBar::HintPanel() const {
    return StatusPanel0;
}

void TMosaroStatusBar::ShowHint(const QString& hint) {
    StatusPanel0->SetWholeText(hint);
}

void TMosaroStatusBar::ShowJobRunning(bool running) {
    ProgressBar->setFixedWidth(IdleProgressWidth);
    if (running) {
        // Wide enough for the largest count, so the bar does not move while the job runs.
        ImageText->setMinimumWidth(
            ImageText->fontMetrics().horizontalAdvance(tr("image %1 of %2").arg(99999).arg(99999)));
    } else {
        // An idle bar describes no image: a screen reader would hear the last job's.
        ImageText->clear();
        ImageText->setMinimumWidth(0);
        ProgressBar->setAccessibleDescription(QString());
    }
    ImageText->setVisible(running);
    ProgressBar->setVisible(running || ProgressBar->value() > 0);
}

void TMosaroStatusBar::ShowImage(int number, int count) {
    const QString text = tr("image %1 of %2").arg(number).arg(count);
    ImageText->setText(text);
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
    Result->show();
    FollowResultLink(!linkText.isEmpty());
    const QString whole = message + (linkText.isEmpty() ? QString() : QLatin1Char(' ') + linkText);
    Result->setAccessibleName(whole);
    Result->setToolTip(whole);
}

void TMosaroStatusBar::AddResultNote(const QString& note) {
    Result->setText(Result->text() + QLatin1Char(' ') + note.toHtmlEscaped());
    const QString whole = Result->accessibleName() + QLatin1Char(' ') + note;
    Result->setAccessibleName(whole);
    Result->setToolTip(whole);
}

void TMosaroStatusBar::FollowResultLink(bool linked) {
    // Only a link takes the keyboard: an empty or plain panel is no stop on the way by Tab.
    Result->setTextInteractionFlags(linked
                                        ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                        : Qt::NoTextInteraction);
    Result->setFocusPolicy(linked ? Qt::StrongFocus : Qt::NoFocus);
}

void TMosaroStatusBar::ClearResult() {
    ResultPath.clear();
    Result->clear();
    Result->hide();
    FollowResultLink(false);
    Result->setAccessibleName(QString());
    Result->setToolTip(QString());
}

} // namespace mosaro
