#pragma once

#include <QWidget>
#include <vector>

class QAbstractItemView;
class QStackedLayout;

namespace mosaro {

class TFilesListView;
class TImageListModel;
class TThumbnailStore;
class TThumbnailsView;

// What an empty list says, in the middle of either view and to a screen reader: how to
// fill it.
QString EmptyListText();
// Draws EmptyListText in the middle of the view's viewport while its list is empty; the
// views call it after drawing themselves.
void DrawEmptyListText(QAbstractItemView& view);

// Where the image list is shown: in two columns or as a grid of thumbnails, one of them at a
// time, both on the one model and the one selection, so every command works alike in both.
// The context menu is asked for from either (right click, the Menu key or Shift+F10).
class TListArea : public QWidget {
    Q_OBJECT
public:
    TListArea(TImageListModel* model, QWidget* parent = nullptr);

    TFilesListView* Columns() const { return ColumnsView; }
    TThumbnailsView* Grid() const { return GridView; }
    TThumbnailStore* Thumbnails() const { return Store; }
    QAbstractItemView* ShownView() const;

    bool ThumbnailsShown() const;
    // Shows the grid (and makes the thumbnails) or the columns; the focus goes along.
    void ShowThumbnails(bool shown);

    // The selected row (of several, the current one), or -1.
    int SelectedRow() const;
    // Selects the row and brings it into view in the list shown, which takes the focus.
    void SelectRow(int row);
    // Every selected row, ascending.
    std::vector<int> SelectedRows() const;
    // Selects exactly these rows, the first of them current and in view, as SelectRow does.
    void SelectRows(const std::vector<int>& rows);

signals:
    // The context menu for the list, at this point of the screen.
    void ContextMenuRequested(const QPoint& globalPosition);
    // The Delete key was pressed in the list: remove the selected entries.
    void RemoveRequested();

private:
    // An empty list tells a screen reader what it shows the eye.
    void DescribeWhenEmpty();

    TThumbnailStore* Store = nullptr;
    TFilesListView* ColumnsView = nullptr;
    TThumbnailsView* GridView = nullptr;
    QStackedLayout* Stack = nullptr;
};

} // namespace mosaro
