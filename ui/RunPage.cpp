/*
 * Builds the Run page of the ribbon: the output folder field with its browse button, the output
 * file name field, a note on fields the current options leave unused, and the run and stop
 * commands. The folder is kept in OutputFolder apart from the field's display text. User edits
 * flow through edtOutputFolderChange into the settings, while ShowOutputFolder fills the field
 * without writing back. FollowOptions enables only the fields the conversion options use.
 */
#include "ui/RunPage.h"

#include "core/ConversionJob.h"
#include "core/ConversionOptions.h"
#include "core/MosaroSettings.h"
#include "core/MosaroUtils.h"
#include "ui/CommandTable.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainActions.h"
#include "ui/QtChild.h"
#include "ui/RibbonIcons.h"
#include "ui/ShownPath.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace mosaro {

TRunPage::TRunPage(TMosaroSettings& settings, const TMainActions& actions, QWidget* parent)
    : TRibbonPage(parent), Settings(settings) {
    setObjectName(QStringLiteral("PageRun"));
    setStatusTip(tr("Make PDF file(s)"));

    TRibbonGroup* run = AddGroup(tr("Run"));
    run->setObjectName(QStringLiteral("ToolBarRun"));
    // Row 0 holds the folder field and browse button, row 1 the file name, row 2 the note across
    // the field and button columns; the stretch on row 3 keeps these rows at the top.
    auto* fields = MakeChild<QGridLayout>(run->Content());
    fields->setHorizontalSpacing(6);
    auto* folderLabel = MakeChild<QLabel>(run, tr("Output folder"));
    edtOutputFolder = MakeChild<QLineEdit>(run);
    edtOutputFolder->setObjectName(QStringLiteral("edtOutputFolder"));
    edtOutputFolder->setAccessibleName(tr("Output folder"));
    edtOutputFolder->setMinimumWidth(280);
    folderLabel->setBuddy(edtOutputFolder);
    auto* browse = BrowseButton = MakeChild<QToolButton>(run);
    browse->setObjectName(QStringLiteral("btnBrowseOutputFolder"));
    browse->setIcon(RibbonIcon(TRibbonIcon::Browse));
    browse->setToolTip(tr("Select Directory"));
    browse->setAccessibleName(tr("Select Directory"));
    browse->setStatusTip(tr("Select Directory"));
    connect(browse, &QToolButton::clicked, this,
            [this] { Guarded(this, [this] { BrowseOutputFolder(); }); });
    auto* nameLabel = MakeChild<QLabel>(run, tr("Output file name"));
    edtFileName = MakeChild<QLineEdit>(run);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setAccessibleName(tr("Output file name"));
    nameLabel->setBuddy(edtFileName);
    fields->addWidget(folderLabel, 0, 0);
    fields->addWidget(edtOutputFolder, 0, 1);
    fields->addWidget(browse, 0, 2);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(edtFileName, 1, 1);
    UnusedFieldsNote = MakeChild<QLabel>(run);
    UnusedFieldsNote->setObjectName(QStringLiteral("lblUnusedOutputFields"));
    UnusedFieldsNote->setWordWrap(true);
    UnusedFieldsNote->hide();
    fields->addWidget(UnusedFieldsNote, 2, 1, 1, 2);
    fields->setRowStretch(3, 1);
    // textChanged fires for programmatic setText as well, which is why ShowOutputFolder raises a
    // flag around its own update.
    connect(edtOutputFolder, &QLineEdit::textChanged, this, &TRunPage::edtOutputFolderChange);
    run->AddSeparator();
    AddCommandButton(run->Content(), actions, &TMainActions::actRun, true);
    AddCommandButton(run->Content(), actions, &TMainActions::actStop, true);
}

void TRunPage::LoadFromSettings() {
    // An empty setting becomes the documents folder, stored now; a stored one is not rewritten.
    const std::string stored = Settings.OutputFolder();
    ShowOutputFolder(stored.empty() ? GetDocumentsFolder() : stored);
    if (stored.empty()) {
        Guarded(this, [this] { Settings.SetOutputFolder(OutputFolder); });
    }
    // The file name is not read from the settings; each load starts again from this default.
    edtFileName->setText(QStringLiteral("Document.pdf"));
}

void TRunPage::FollowOptions(const TConversionOptions& options) {
    // Example: options without an output folder disable the folder field and browse button and
    // show the first note, whatever the name field's state; with the folder used and the name not,
    // only the name field is disabled, with the second note; with both used the note is empty and
    // hidden.
    const bool folderUsed = UsesOutputFolder(options);
    const bool nameUsed = UsesFileName(options);
    edtOutputFolder->setEnabled(folderUsed);
    BrowseButton->setEnabled(folderUsed);
    edtFileName->setEnabled(nameUsed);
    const QString note = !folderUsed ? tr("Each PDF is saved beside its image, named after it.")
                         : !nameUsed ? tr("Each PDF is named after its image.")
                                     : QString();
    UnusedFieldsNote->setText(note);
    UnusedFieldsNote->setVisible(!note.isEmpty());
    // A screen reader on a disabled field hears why it is disabled.
    edtOutputFolder->setAccessibleDescription(folderUsed ? QString() : note);
    edtFileName->setAccessibleDescription(nameUsed ? QString() : note);
}

// OutputFolder is set before the text so it keeps the exact string given rather than what
// PathBytes would read back from the display; the flag makes the change handler skip this update.
void TRunPage::ShowOutputFolder(const std::string& folder) {
    OutputFolder = folder;
    ShowingOutputFolder = true;
    edtOutputFolder->setText(PathText(folder));
    ShowingOutputFolder = false;
}

// Returns the kept string, not the field's displayed text.
std::string TRunPage::OutputFolderText() const {
    return OutputFolder;
}

std::string TRunPage::FileNameText() const {
    return edtFileName->text().toStdString();
}

void TRunPage::edtOutputFolderChange(const QString& text) {
    if (ShowingOutputFolder) {
        return;
    }
    // Each edit converts the text back and saves it to the settings at once.
    OutputFolder = PathBytes(text);
    Guarded(this, [&] { Settings.SetOutputFolder(OutputFolder); });
}

// An empty result means the dialog was cancelled and the field stays as is; a chosen folder goes
// through setText, so the change handler stores and saves it.
void TRunPage::BrowseOutputFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select Directory"), edtOutputFolder->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        edtOutputFolder->setText(folder);
    }
}

} // namespace mosaro
