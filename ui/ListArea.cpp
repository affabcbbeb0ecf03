/*
 * Builds the list area's two views on one model and keeps them in step. The grid is handed the
 * columns view's selection model, so the selection, the current row and SelectedRows read from
 * ColumnsView hold for whichever view is shown; only the scroll position differs, which is why the
 * selecting methods scroll both. Model signals drive the rest: moved rows are reselected, and an
 * insert, removal or reset refreshes the screen-reader description. Context menu requests from
 * either view and from Shift+F10 leave as one ContextMenuRequested in screen coordinates.
 */
#include "ui/ListArea.h"

#include "ui/FilesListView.h"
#include "ui/ImageListModel.h"
#include "ui/QtChild.h"
#include "ui/ThumbnailStore.h"
#include "ui/ThumbnailsView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <algorithm>

namespace mosaro {

QString EmptyListText() {
    // Looked up in TListArea's translation context, so the drawn text and the screen reader's
    // description are one string.
    return QCoreApplication::translate("mosaro::TListArea", "Add pictures or drop them here");
}

void DrawEmptyListText(QAbstractItemView& view) {
    // A view with no model, or with any row at all, keeps its normal look.
    if (view.model() == nullptr || view.model()->rowCount() > 0) {
        return;
    }
    QPainter painter(view.viewport());
    painter.setPen(view.palette().color(QPalette::PlaceholderText));
    painter.drawText(view.viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, EmptyListText());
}

TListArea::TListArea(TImageListModel* model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListArea"));
    // The store comes first because the grid view is built on a reference to it.
    Store = MakeChild<TThumbnailStore>(this, model);
    Stack = MakeChild<QStackedLayout>(this);
    ColumnsView = MakeChild<TFilesListView>(this);
    ColumnsView->setModel(model);
    GridView = MakeChild<TThumbnailsView>(this, *Store);
    GridView->setObjectName(QStringLiteral("ThumbnailsList"));
    GridView->setAccessibleName(tr("Images list as thumbnails"));
    GridView->setStatusTip(tr("Images list"));
    // setModel gives the grid a selection model of its own, so the shared one can only be set
    // after it.
    GridView->setModel(model);
    // One selection for both: whatever is selected in one is selected in the other.
    QItemSelectionModel* own = GridView->selectionModel();
    GridView->setSelectionModel(ColumnsView->selectionModel());
    // Qt does not delete a replaced selection model; this one is freed once control returns to the
    // event loop.
    own->deleteLater();
    // The first widget added becomes the stack's current one, so the columns show until
    // ShowThumbnails switches.
    Stack->addWidget(ColumnsView);
    Stack->addWidget(GridView);
    connect(model, &TImageListModel::RowMoved, this, &TListArea::SelectRow);
    connect(model, &TImageListModel::RowsMoved, this, &TListArea::SelectRows);
    connect(model, &QAbstractItemModel::modelReset, this, &TListArea::DescribeWhenEmpty);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TListArea::DescribeWhenEmpty);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TListArea::DescribeWhenEmpty);
    // No signal fires for the model's state at construction, so the description is set once by
    // hand.
    DescribeWhenEmpty();
    connect(Store, &TThumbnailStore::Changed, model,
            [model](const std::string& path) { model->DescriptionChanged(path); });

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ColumnsView),
                                    static_cast<QAbstractItemView*>(GridView)}) {
        // An item view reports the position in its viewport's coordinates, hence the mapping from
        // the viewport.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            emit ContextMenuRequested(view->viewport()->mapToGlobal(at));
        });
    }
    // Shift+F10 opens the menu from the keyboard, as the Menu key does, at the current entry.
    auto* menuKey = MakeChild<QShortcut>(this, QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QAbstractItemView* view = ShownView();
        const QModelIndex current = view->currentIndex();
        // visualRect is in viewport coordinates as well; with no current entry the menu goes to
        // the viewport's top-left corner.
        const QPoint at = current.isValid() ? view->visualRect(current).center() : QPoint(0, 0);
        // Emitting the view's own signal sends the keyboard request through the same mapping as a
        // right click.
        emit view->customContextMenuRequested(at);
    });
    auto* deleteKey = MakeChild<QShortcut>(this, QKeySequence(Qt::Key_Delete), this);
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, &TListArea::RemoveRequested);
}

void TListArea::DescribeWhenEmpty() {
    const QString description = ColumnsView->model()->rowCount() == 0 ? EmptyListText() : QString();
    ColumnsView->setAccessibleDescription(description);
    GridView->setAccessibleDescription(description);
}

QAbstractItemView* TListArea::ShownView() const {
    return ThumbnailsShown() ? static_cast<QAbstractItemView*>(GridView)
                             : static_cast<QAbstractItemView*>(ColumnsView);
}

bool TListArea::ThumbnailsShown() const {
    return Stack->currentWidget() == GridView;
}

void TListArea::ShowThumbnails(bool shown) {
    // The focus is read before the switch, while ShownView still names the view being hidden.
    const bool hadFocus = ShownView()->hasFocus();
    Stack->setCurrentWidget(shown ? static_cast<QWidget*>(GridView)
                                  : static_cast<QWidget*>(ColumnsView));
    Store->SetActive(shown);
    QAbstractItemView* view = ShownView();
    // Both views share the current index but not the scroll position, so the newly shown one is
    // brought to it.
    if (view->currentIndex().isValid()) {
        view->scrollTo(view->currentIndex());
    }
    if (hadFocus) {
        view->setFocus();
    }
}

int TListArea::SelectedRow() const {
    return ColumnsView->SelectedRow();
}

std::vector<int> TListArea::SelectedRows() const {
    std::vector<int> rows;
    // selectedRows gives one index per fully selected row in selection order, so picking rows 5
    // then 2 yields {2, 5} after the sort.
    for (const QModelIndex& index : ColumnsView->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListArea::SelectRows(const std::vector<int>& rows) {
    QAbstractItemModel* model = ColumnsView->model();
    QItemSelection selection;
    for (const int row : rows) {
        // Rows outside the model are dropped: with five rows, {3, 9} selects row 3 only, and if
        // none remain the selection stays as it was.
        if (row >= 0 && row < model->rowCount()) {
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        }
    }
    if (selection.isEmpty()) {
        return;
    }
    const QModelIndex first = selection.first().topLeft();
    QItemSelectionModel* selected = ColumnsView->selectionModel();
    // NoUpdate makes the row current without touching the selection, which ClearAndSelect then
    // replaces in one step.
    selected->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selected->select(selection, QItemSelectionModel::ClearAndSelect);
    ColumnsView->scrollTo(first);
    GridView->scrollTo(first);
    ShownView()->setFocus();
}

void TListArea::SelectRow(int row) {
    QAbstractItemModel* model = ColumnsView->model();
    // A row out of range, as -1 is for an empty list, changes nothing.
    if (model == nullptr || row < 0 || row >= model->rowCount()) {
        return;
    }
    const QModelIndex index = model->index(row, 0);
    // ClearAndSelect with Rows makes the row current and the only selected one, across every
    // column.
    ColumnsView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    ColumnsView->scrollTo(index);
    GridView->scrollTo(index);
    ShownView()->setFocus();
}

} // namespace mosaro
