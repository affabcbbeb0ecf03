/*
 * Sets up the image list's tree view and its drag and drop. Internal drags go through the model's
 * own mime data and drop, and no source rows are removed afterwards. Drags that carry URLs from
 * outside are accepted as copies. Rows have a fixed height, and selection works on whole rows.
 */
#include "ui/FilesListView.h"

#include "ui/ListArea.h"
#include "ui/ListPrinter.h"
#include "ui/QtChild.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace mosaro {

namespace {

constexpr int RowHeight = 20;

// Every row of the list is RowHeight pixels high.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width still comes from the style; only the height is fixed, which matches
        // setUniformRowHeights below.
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight};
    }
};

} // namespace

void DragSelectedRows(QAbstractItemView& view) {
    const QModelIndexList indexes = view.selectionModel()->selectedRows();
    if (indexes.isEmpty()) {
        return;
    }
    QMimeData* data = view.model()->mimeData(indexes);
    if (data == nullptr) {
        return;
    }
    auto* drag = MakeChild<QDrag>(&view, &view);
    drag->setMimeData(data);
    // Only a move is offered. QDrag::exec blocks until the drop ends, and its result is ignored,
    // so the view removes no rows itself.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

TFilesListView::TFilesListView(QWidget* parent) : QTreeView(parent) {
    // The list's font: 10 point, the face the list prints in.
    setFont(ImageListPrintFont());
    setItemDelegate(MakeChild<TRowHeightDelegate>(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Drops land between rows and never replace the row under the cursor.
    setDragDropOverwriteMode(false);
    // Right-clicks emit customContextMenuRequested for the owner to answer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    QFont headerFont = header()->font();
    headerFont.setBold(true);
    header()->setFont(headerFont);
}

int TFilesListView::SelectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    // Of several selected, the one last clicked or moved to: the preview shows that one.
    const QModelIndex current = selectionModel()->currentIndex();
    // Example: with rows 2 and 5 selected and 5 clicked last, the result is 5. If a Ctrl-click has
    // deselected the current row, the first entry of selectedRows is used instead.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFilesListView::SelectRow(int row) {
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) {
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    // ClearAndSelect with Rows selects that whole row alone and makes it current, so SelectedRow
    // then returns it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
    setFocus();
}

void TFilesListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // Called after the tree's own painting, so its text is drawn on top.
    DrawEmptyListText(*this);
}

void TFilesListView::startDrag(Qt::DropActions /*supportedActions*/) {
    DragSelectedRows(*this);
}

void TFilesListView::dragEnterEvent(QDragEnterEvent* event) {
    QTreeView::dragEnterEvent(event);
    // Whatever the base handling decided, a drag that carries URLs is accepted as a copy, even
    // though the view's default drop action is a move.
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TFilesListView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event);
    // Repeated on every move, because the base handling decides acceptance again for each move
    // event.
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

} // namespace mosaro
