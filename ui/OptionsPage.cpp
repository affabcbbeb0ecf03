#include "ui/OptionsPage.h"

#include "core/MosaroSettings.h"
#include "ui/ErrorDisplay.h"
#include "ui/QtChild.h"
#include "ui/RibbonIcons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mosaro {

namespace {

QSpinBox* MakeMarginField(QWidget* owner, const char* name, const QString& caption) {
    auto* field = MakeChild<QSpinBox>(owner);
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(0, 100);
    field->setAccessibleName(caption);
    field->setMinimumWidth(50);
    return field;
}

QCheckBox* MakeCheckBox(QObject* owner, const char* name, const QString& caption) {
    auto* box = MakeChild<QCheckBox>(owner, caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(caption);
    return box;
}

} // namespace

TOptionsPage::TOptionsPage(TMosaroSettings& settings, QWidget* parent)
    : TRibbonPage(parent), Settings(settings) {
    setObjectName(QStringLiteral("PageOptions"));
    setStatusTip(tr("Output options"));
    CreateMargins();
    CreateOutput();
    CreateQuality();
    CreatePageLayout();
}

void TOptionsPage::CreateMargins() {
    TRibbonGroup* margins = AddGroup(tr("Margins"));
    margins->setObjectName(QStringLiteral("ToolBarMargins"));
    auto* marginGrid = MakeChild<QGridLayout>(margins->Content());
    marginGrid->setHorizontalSpacing(10);
    marginGrid->setVerticalSpacing(0);
    edtLeftMargin = MakeMarginField(margins, "edtLeftMargin", tr("Left Margin"));
    edtRightMargin = MakeMarginField(margins, "edtRightMargin", tr("Right Margin"));
    edtTopMargin = MakeMarginField(margins, "edtTopMargin", tr("Top Margin"));
    edtBottomMargin = MakeMarginField(margins, "edtBottomMargin", tr("Bottom Margin"));
    // Each caption above its field, Left and Right in the first column, Top and Bottom in the
    // second, so the group stays narrow.
    int cell = 0;
    for (QSpinBox* field : {edtLeftMargin, edtRightMargin, edtTopMargin, edtBottomMargin}) {
        auto* label = MakeChild<QLabel>(margins, field->accessibleName());
        label->setBuddy(field);
        const int row = (cell % 2) * 2;
        const int column = cell / 2;
        marginGrid->addWidget(label, row, column);
        marginGrid->addWidget(field, row + 1, column);
        ++cell;
    }
    connect(edtLeftMargin, &QSpinBox::valueChanged, this, &TOptionsPage::edtLeftMarginChange);
    connect(edtRightMargin, &QSpinBox::valueChanged, this, &TOptionsPage::edtRightMarginChange);
    connect(edtTopMargin, &QSpinBox::valueChanged, this, &TOptionsPage::edtTopMarginChange);
    connect(edtBottomMargin, &QSpinBox::valueChanged, this, &TOptionsPage::edtBottomMarginChange);
}

void TOptionsPage::CreateOutput() {
    TRibbonGroup* output = AddGroup(tr("Output"));
    output->setObjectName(QStringLiteral("ToolBarOutput"));
    auto* outputColumn = MakeChild<QVBoxLayout>(output->Content());
    outputColumn->setSpacing(2);
    edtSeparateImages = MakeCheckBox(outputColumn, "edtSeparateImages",
                                     tr("Save every image to separate PDF file"));
    edtSameFolder = MakeCheckBox(outputColumn, "edtSameFolder", tr("Save to the same folder"));
    edtAutoRotate = MakeCheckBox(outputColumn, "edtAutoRotate", tr("Turn photos upright"));
    edtAutoRotate->setStatusTip(tr("Show photos upright as the camera recorded how it was held"));
    outputColumn->addStretch(1);
    connect(edtSeparateImages, &QCheckBox::toggled, this, &TOptionsPage::edtSeparateImagesClick);
    connect(edtSameFolder, &QCheckBox::toggled, this, &TOptionsPage::edtSameFolderClick);
    connect(edtAutoRotate, &QCheckBox::toggled, this, &TOptionsPage::edtAutoRotateClick);
}

void TOptionsPage::CreateQuality() {
    TRibbonGroup* quality = AddGroup(tr("Quality"));
    quality->setObjectName(QStringLiteral("ToolbarQuality"));
    auto* qualityColumn = MakeChild<QVBoxLayout>(quality->Content());
    auto* qualityLabel = MakeChild<QLabel>(qualityColumn, tr("PDF document quality"));
    TrackBarQuality = MakeChild<QSlider>(qualityColumn, Qt::Horizontal);
    TrackBarQuality->setObjectName(QStringLiteral("TrackBarQuality"));
    TrackBarQuality->setRange(0, 10);
    TrackBarQuality->setPageStep(1);
    TrackBarQuality->setTickPosition(QSlider::TicksBelow);
    TrackBarQuality->setTickInterval(1);
    TrackBarQuality->setMinimumWidth(120);
    TrackBarQuality->setStatusTip(tr("PDF document quality"));
    TrackBarQuality->setAccessibleName(tr("PDF document quality"));
    qualityLabel->setBuddy(TrackBarQuality);
    edtStretch = MakeCheckBox(qualityColumn, "edtStretch", tr("Stretch small images"));
    qualityColumn->addStretch(1);
    connect(TrackBarQuality, &QSlider::valueChanged, this, &TOptionsPage::TrackBarQualityChange);
    connect(edtStretch, &QCheckBox::toggled, this, &TOptionsPage::edtStretchClick);
}

void TOptionsPage::CreatePageLayout() {
    TRibbonGroup* layout = AddGroup(tr("Page Layout"));
    layout->setObjectName(QStringLiteral("ToolBarPageLayout"));
    auto* orientationColumn = MakeChild<QVBoxLayout>(layout->Content());
    orientationColumn->setSpacing(1);
    auto makeToggle = [orientationColumn](const char* name, const QString& caption,
                                          TRibbonIcon icon) {
        auto* button = MakeChild<QToolButton>(orientationColumn);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setIcon(RibbonIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return button;
    };
    btnPortait = makeToggle("btnPortait", tr("Portrait"), TRibbonIcon::Portrait);
    btnLandscape = makeToggle("btnLandscape", tr("Landscape"), TRibbonIcon::Landscape);
    orientationColumn->addStretch(1);
    auto* orientation = MakeChild<QButtonGroup>(this);
    orientation->setExclusive(true);
    orientation->addButton(btnPortait);
    orientation->addButton(btnLandscape);
    connect(btnPortait, &QToolButton::toggled, this, &TOptionsPage::btnPortaitClick);
    connect(btnLandscape, &QToolButton::toggled, this, &TOptionsPage::btnLandscapeClick);

    // Beside the orientation: the paper size of the pages.
    auto* paperColumn = MakeChild<QVBoxLayout>(layout->Content());
    auto* paperLabel = MakeChild<QLabel>(paperColumn, tr("Paper size"));
    cmbPaperSize = MakeChild<QComboBox>(paperColumn);
    cmbPaperSize->setObjectName(QStringLiteral("cmbPaperSize"));
    cmbPaperSize->setAccessibleName(tr("Paper size"));
    cmbPaperSize->setStatusTip(tr("The size of the PDF pages"));
    cmbPaperSize->addItems({tr("A4"), tr("A5"), tr("A3"), tr("Letter"), tr("Legal")});
    paperLabel->setBuddy(cmbPaperSize);
    paperColumn->addStretch(1);
    connect(cmbPaperSize, &QComboBox::currentIndexChanged, this, &TOptionsPage::cmbPaperSizeChange);
}

void TOptionsPage::LoadFromSettings() {
    {
        // Setting the boxes runs no handler: both stay enabled at start-up.
        const QSignalBlocker sameBlock(edtSameFolder);
        const QSignalBlocker separateBlock(edtSeparateImages);
        edtSameFolder->setChecked(Settings.SameFolder());
        edtSeparateImages->setChecked(Settings.SeparateImages());
    }
    {
        const QSignalBlocker portraitBlock(btnPortait);
        const QSignalBlocker landscapeBlock(btnLandscape);
        (Settings.Portrait() ? btnPortait : btnLandscape)->setChecked(true);
    }
    // A value the field limits is written back by its handler.
    edtLeftMargin->setValue(Settings.LeftOffset());
    edtRightMargin->setValue(Settings.RightOffset());
    edtTopMargin->setValue(Settings.TopOffset());
    edtBottomMargin->setValue(Settings.BottomOffset());
    {
        const QSignalBlocker stretchBlock(edtStretch);
        edtStretch->setChecked(Settings.Stretch());
    }
    {
        const QSignalBlocker rotateBlock(edtAutoRotate);
        edtAutoRotate->setChecked(Settings.AutoRotate());
    }
    {
        const QSignalBlocker paperBlock(cmbPaperSize);
        cmbPaperSize->setCurrentIndex(Settings.PaperSize());
    }
    // Moving the slider from 0 stores its position x 10: a stored 75 becomes 70.
    TrackBarQuality->setValue(std::clamp(Settings.Quality() / 10, 0, 10));
}

void TOptionsPage::edtLeftMarginChange(int value) {
    Guarded(this, [&] { Settings.SetLeftOffset(value); });
}

void TOptionsPage::edtRightMarginChange(int value) {
    Guarded(this, [&] { Settings.SetRightOffset(value); });
}

void TOptionsPage::edtTopMarginChange(int value) {
    Guarded(this, [&] { Settings.SetTopOffset(value); });
}

void TOptionsPage::edtBottomMarginChange(int value) {
    Guarded(this, [&] { Settings.SetBottomOffset(value); });
}

void TOptionsPage::edtSeparateImagesClick(bool ticked) {
    Guarded(this, [&] {
        Settings.SetSeparateImages(ticked);
        if (ticked) {
            edtSameFolder->setEnabled(true);
        } else {
            {
                const QSignalBlocker block(edtSameFolder);
                edtSameFolder->setChecked(false);
            }
            Settings.SetSameFolder(false);
            edtSameFolder->setEnabled(false);
        }
    });
}

void TOptionsPage::edtSameFolderClick(bool ticked) {
    Guarded(this, [&] { Settings.SetSameFolder(ticked); });
}

void TOptionsPage::edtStretchClick(bool ticked) {
    Guarded(this, [&] { Settings.SetStretch(ticked); });
}

void TOptionsPage::edtAutoRotateClick(bool ticked) {
    Guarded(this, [&] { Settings.SetAutoRotate(ticked); });
}

void TOptionsPage::TrackBarQualityChange(int position) {
    Guarded(this, [&] { Settings.SetQuality(position * 10); });
}

void TOptionsPage::btnPortaitClick(bool down) {
    if (down) {
        Guarded(this, [&] { Settings.SetPortrait(true); });
    }
}

void TOptionsPage::btnLandscapeClick(bool down) {
    if (down) {
        Guarded(this, [&] { Settings.SetPortrait(false); });
    }
}

void TOptionsPage::cmbPaperSizeChange(int index) {
    if (index >= 0) {
        Guarded(this, [&] { Settings.SetPaperSize(index); });
    }
}

} // namespace mosaro
