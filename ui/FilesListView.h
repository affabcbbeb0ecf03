#pragma once

#include <QTreeView>

namespace mosaro {

// Starts dragging the view's selected rows as the model's data: a drop within the list moves
// them through the model's drop, and the source rows are not removed afterwards as a plain
// item view would do for a move.
void DragSelectedRows(QAbstractItemView& view);

// The image list on screen: a table of "File name" and "File location" with whole-row selection
// of one or many entries (Ctrl/Shift-click, Ctrl+A), read-only, whose rows are rearranged by
// dragging and which takes files and folders dropped from the file manager.
class TFilesListView : public QTreeView {
    Q_OBJECT
public:
    explicit TFilesListView(QWidget* parent = nullptr);

    // The selected row (of several, the current one), or -1.
    int SelectedRow() const;
    void SelectRow(int row);

protected:
    // A drag within the list moves the entry through the model's drop; the dragged row is
    // not removed afterwards as a plain item view would do for a move.
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

} // namespace mosaro
