/*
 * Carries out the list commands against the model, reading the rows to act on from the list area
 * and handing the model's answer back to it as the new selection. Paths from the file dialogs are
 * turned into byte strings by PathBytes before the model adds them.
 */
#include "ui/ListCommands.h"

#include "core/ImageList.h"
#include "ui/ImageListModel.h"
#include "ui/ListArea.h"
#include "ui/ShownPath.h"

#include <QFileDialog>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace mosaro {

namespace {

// The ;; separates the dialog's choices; the first is the one it opens with, and only the patterns
// in parentheses filter.
const char* const ImageFilter =
    "All Formats (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.webp *.heic *.heif *.gif);;"
    "JPEG Image File (*.jpg *.jpeg);;"
    "PNG Image File (*.png);;"
    "Windows Bitmap (*.bmp);;"
    "TIFF Image File (*.tif *.tiff);;"
    "WebP Image File (*.webp);;"
    "HEIF Image File (*.heic *.heif);;"
    "GIF Image File (*.gif)";

} // namespace

TListCommands::TListCommands(QWidget* window, TImageListModel& model, TListArea& list,
                             TOpener opener)
    : Window(window), Model(model), List(list), Opener(std::move(opener)) {}

void TListCommands::InsertImage() {
    QFileDialog dialog(Window, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr(ImageFilter));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(PathBytes(file));
    }
    Model.AddPaths(paths);
}

void TListCommands::InsertFolder() {
    const QString folder = QFileDialog::getExistingDirectory(Window, tr("Select Images Folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) {
        Model.AddFolder(PathBytes(folder));
    }
}

void TListCommands::MoveUp() {
    // The model returns where the moved entries now stand, and selecting them lets a repeated Move
    // Up carry the same block further.
    List.SelectRows(Model.MoveUp(List.SelectedRows()));
}

void TListCommands::MoveDown() {
    List.SelectRows(Model.MoveDown(List.SelectedRows()));
}

void TListCommands::Remove() {
    const std::vector<int> rows = List.SelectedRows();
    if (rows.empty()) {
        return;
    }
    Model.Remove(rows);
    // The entry after the removed ones takes the selection, so the Delete key can go on.
    List.SelectRow(std::min(rows.front(), Model.rowCount() - 1));
}

void TListCommands::Clear() {
    Model.Clear();
}

void TListCommands::PreviewImage() {
    const int row = List.SelectedRow();
    if (row >= 0) {
        Opener(EntryPath(Model.Images().Entry(static_cast<std::size_t>(row))));
    }
}

// The entry is kept by value because its row changes; after the change the first equal entry is
// selected, and with nothing selected before, nothing is selected after.
void TListCommands::Rearrange(const std::function<void(TImageList&)>& change) {
    const int row = List.SelectedRow();
    std::optional<TImageListEntry> selected;
    if (row >= 0) {
        selected = Model.Images().Entry(static_cast<std::size_t>(row));
    }
    Model.Change(change);
    if (selected) {
        const auto& entries = Model.Images().Entries();
        const auto found = std::find(entries.begin(), entries.end(), *selected);
        if (found != entries.end()) {
            List.SelectRow(static_cast<int>(found - entries.begin()));
        }
    }
}

void TListCommands::SortByName() {
    Rearrange([](TImageList& list) { list.SortByName(); });
}

void TListCommands::SortByDate() {
    Rearrange([](TImageList& list) { list.SortByDateTaken(); });
}

void TListCommands::ReverseOrder() {
    Rearrange([](TImageList& list) { list.ReverseOrder(); });
}

} // namespace mosaro
