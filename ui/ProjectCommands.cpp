/*
 * Carries out the project-file and list-printing commands for the main window. A dialog picks a
 * path, the model's image list reads or writes the project file, and the column widths of the
 * files view travel with the file in both directions. Before a save, the widths are copied from
 * the view into the model so that they are written. After an open, they are copied back from the
 * model into the view. The printer is made on first use and then kept, so a page set-up carries
 * over to the next print.
 */
#include "ui/ProjectCommands.h"

#include "core/ImageList.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilesListView.h"
#include "ui/ImageListModel.h"
#include "ui/ListPrinter.h"
#include "ui/ShownPath.h"

#include <QFileDialog>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <climits>

namespace mosaro {

namespace {

const char* const ProjectFilter = "Mosaro Project (*.list)";

} // namespace

TProjectCommands::TProjectCommands(QWidget* window, TImageListModel& model, TFilesListView& columns,
                                   QMenu& applicationMenu)
    : Window(window), Model(model), Columns(columns), ApplicationMenu(applicationMenu) {}

TProjectCommands::~TProjectCommands() = default;

void TProjectCommands::CloseApplicationMenu() {
    // The menu vanishes before the dialog shows.
    ApplicationMenu.close();
    // Processing pending events lets the menu's close take effect before a modal dialog starts its
    // own event loop.
    QCoreApplication::processEvents();
}

void TProjectCommands::Open() {
    CloseApplicationMenu();
    QFileDialog dialog(Window, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr(ProjectFilter));
    dialog.setDefaultSuffix(QStringLiteral("list"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    OpenProject(PathBytes(dialog.selectedFiles().first()));
}

void TProjectCommands::OpenProject(const std::string& path) {
    std::size_t leftOut = 0;
    // The lambda writes the number of entries that the list left out back through the captured
    // reference; it stays 0 when none were dropped.
    Model.Change([&](TImageList& list) { leftOut = list.OpenProject(path); });
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        Columns.setColumnWidth(column, Model.Images().ColumnWidth(column));
    }
    // The count is clamped to INT_MAX because tr's plural argument takes an int; a count of 3
    // picks the plural form and fills %n with 3, while %1 names the project file.
    if (leftOut > 0) {
        ShowMessage(
            Window, TMessageKind::Warning,
            tr("Entries of %1 left out because their paths are longer than a path can be: %n.",
               nullptr, static_cast<int>(std::min<std::size_t>(leftOut, INT_MAX)))
                .arg(PathText(path)));
    }
}

void TProjectCommands::StoreColumnWidths() {
    for (int column = 0; column < TImageList::ColumnCount; ++column) {
        Model.SetColumnWidth(column, Columns.columnWidth(column));
    }
}

// The widths go into the model first so that the write includes them; an empty path only clears
// the project file name and writes nothing.
void TProjectCommands::SaveProjectTo(const std::string& path) {
    StoreColumnWidths();
    Model.SetProjectFileName(path);
    if (!path.empty()) {
        Model.Images().SaveProject();
    }
}

void TProjectCommands::Save() {
    StoreColumnWidths();
    // When SaveProject reports false, the user is asked for a file through Save As instead.
    if (!Model.Images().SaveProject()) {
        SaveAs();
    }
}

void TProjectCommands::SaveAs() {
    QFileDialog dialog(Window, tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr(ProjectFilter));
    dialog.setDefaultSuffix(QStringLiteral("list"));
    // With this option the dialog does not ask before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    SaveProjectTo(PathBytes(dialog.selectedFiles().first()));
}

QPrinter& TProjectCommands::Printer() {
    if (!ListPrinter) {
        // The list defaults are applied only when the printer is made, so later changes from
        // Printer Setup are not reset by the next call.
        ListPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ApplyListPrintDefaults(*ListPrinter);
    }
    return *ListPrinter;
}

void TProjectCommands::PrintSetup() {
    CloseApplicationMenu();
    QPageSetupDialog dialog(&Printer(), Window);
    dialog.exec();
}

void TProjectCommands::Print() {
    CloseApplicationMenu();
    QPrintDialog dialog(&Printer(), Window);
    if (dialog.exec() == QDialog::Accepted) {
        // Printer() returns the same object the dialog has just configured, so the chosen printer
        // and pages are used.
        PrintImageList(Printer(), Model.Images().Entries());
    }
}

} // namespace mosaro
