#pragma once

#include "ui/Ribbon.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;
class QToolButton;

namespace mosaro {

class TMosaroSettings;

// The ribbon page "Options": margins, output mode, quality and stretching, page layout and
// paper size. Each control stores its option in the settings the moment it changes; an error
// while storing is shown in the "Mosaro" box.
class TOptionsPage : public TRibbonPage {
    Q_OBJECT
public:
    TOptionsPage(TMosaroSettings& settings, QWidget* parent);

    // Shows every stored option in its control, as the window does at start-up: the output
    // boxes are set without their handlers, a margin or quality value the control changes is
    // written back (a stored 150 becomes 100, a quality of 75 becomes 70).
    void LoadFromSettings();

private:
    void CreateMargins();
    void CreateOutput();
    void CreateQuality();
    void CreatePageLayout();

    void edtLeftMarginChange(int value);
    void edtRightMarginChange(int value);
    void edtTopMarginChange(int value);
    void edtBottomMarginChange(int value);
    void edtSeparateImagesClick(bool ticked);
    void edtSameFolderClick(bool ticked);
    void edtStretchClick(bool ticked);
    void edtAutoRotateClick(bool ticked);
    void TrackBarQualityChange(int position);
    void btnPortaitClick(bool down);
    void btnLandscapeClick(bool down);
    void cmbPaperSizeChange(int index);

    TMosaroSettings& Settings;
    QSpinBox* edtLeftMargin = nullptr;
    QSpinBox* edtRightMargin = nullptr;
    QSpinBox* edtTopMargin = nullptr;
    QSpinBox* edtBottomMargin = nullptr;
    QCheckBox* edtSeparateImages = nullptr;
    QCheckBox* edtSameFolder = nullptr;
    QCheckBox* edtAutoRotate = nullptr;
    QSlider* TrackBarQuality = nullptr;
    QCheckBox* edtStretch = nullptr;
    QToolButton* btnPortait = nullptr;
    QToolButton* btnLandscape = nullptr;
    QComboBox* cmbPaperSize = nullptr;
};

} // namespace mosaro
