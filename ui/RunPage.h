#pragma once

#include "ui/Ribbon.h"

#include <string>

class QLabel;
class QLineEdit;
class QToolButton;

namespace mosaro {

struct TConversionOptions;
class TMosaroSettings;
struct TMainActions;

// The ribbon page "Make PDF": the output folder (stored at every change, typed or chosen with
// the browse button), the output file name (never stored) and the buttons Make PDF and Stop.
// The folder is kept as the bytes it is; the field shows it as text (PathText), and only an
// edit of that text makes a new folder of it (PathBytes).
class TRunPage : public TRibbonPage {
    Q_OBJECT
public:
    TRunPage(TMosaroSettings& settings, const TMainActions& actions, QWidget* parent);

    // The stored output folder, or the documents folder (stored then) when none is; the file
    // name "Document.pdf".
    void LoadFromSettings();
    std::string OutputFolderText() const;
    std::string FileNameText() const;
    // Fields the options leave unused (separate mode names each PDF after its image, and
    // with the same folder puts it beside it) are disabled, with a note that says why.
    void FollowOptions(const TConversionOptions& options);

private:
    void edtOutputFolderChange(const QString& text);
    void BrowseOutputFolder();
    // Shows the folder without taking the field's text for a change.
    void ShowOutputFolder(const std::string& folder);

    TMosaroSettings& Settings;
    std::string OutputFolder;
    bool ShowingOutputFolder = false;
    QLineEdit* edtOutputFolder = nullptr;
    QLineEdit* edtFileName = nullptr;
    QToolButton* BrowseButton = nullptr;
    QLabel* UnusedFieldsNote = nullptr;
};

} // namespace mosaro
