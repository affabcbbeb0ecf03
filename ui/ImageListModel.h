#pragma once

#include "core/ImageList.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mosaro {

// Owns the image list and shows it in two columns, "File name" and "File location" (a folder
// in the home folder written from "~"). Every edit goes through the model, so the view is told
// about each change; others read the list through Images(). Rows dragged within the view are
// moved (several together, in their order); files and folders dropped from the file manager are
// added in the order given.
class TImageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* RowMimeType = "application/x-mosaro-list-row";

    explicit TImageListModel(QObject* parent = nullptr);

    const TImageList& Images() const { return List; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Each path in order: a folder adds its images, a file is added when it is an image.
    // Returns how many entries were added.
    std::size_t AddPaths(const std::vector<std::string>& paths);
    std::size_t AddFolder(const std::string& folder);
    // The selected rows moved one place as a block (see TImageList); the rows they are at
    // afterwards, ascending.
    bool CanMoveUp(const std::vector<int>& rows) const;
    bool CanMoveDown(const std::vector<int>& rows) const;
    std::vector<int> MoveUp(const std::vector<int>& rows);
    std::vector<int> MoveDown(const std::vector<int>& rows);
    // Takes the entry at from out and inserts it before the entry that was at row before
    // (row == rowCount() appends); returns where it went.
    int MoveBefore(int from, int row);
    void Remove(const std::vector<int>& rows);
    void Clear();
    void New();
    // What the project file keeps besides the entries; the rows stay as they are.
    void SetColumnWidth(int column, int width) { List.SetColumnWidth(column, width); }
    void SetProjectFileName(const std::string& path) { List.SetProjectFileName(path); }
    // What a screen reader hears about an entry besides its name (its thumbnail's state), by
    // its path; the views are told of a change with DescriptionChanged.
    using TDescriber = std::function<QString(const std::string& path)>;
    void SetDescriber(TDescriber describer) { Describer = std::move(describer); }
    void DescriptionChanged(const std::string& path);
    // Runs a change of the whole list (a sort, for example) and shows the result.
    template <class TChange>
    void Change(TChange change) {
        beginResetModel();
        try {
            change(List);
        } catch (...) {
            endResetModel();
            throw;
        }
        endResetModel();
    }

signals:
    // A dragged row landed at this row (the view selects it).
    void RowMoved(int row);
    // Several dragged rows landed at these rows.
    void RowsMoved(const std::vector<int>& rows);

private:
    TImageList List;
    TDescriber Describer;
};

// The local paths of a drop from the file manager, in the order given, as the bytes they are.
std::vector<std::string> LocalPathsOf(const QMimeData& data);

} // namespace mosaro
