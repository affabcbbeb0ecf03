#include "ui/ListArea.h"

#include "ui/FilesListView.h"
#include "ui/ImageListModel.h"
#include "ui/QtChild.h"
#include "ui/ThumbnailStore.h"
#include "ui/ThumbnailsView.h"

#include <QShortcut>
#include <QStackedLayout>

namespace mosaro {

TListArea::TListArea(TImageListModel* model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListArea"));
    Store = MakeChild<TThumbnailStore>(this, model);
    Stack = MakeChild<QStackedLayout>(this);
    ColumnsView = MakeChild<TFilesListView>(this);
    ColumnsView->setModel(model);
    GridView = MakeChild<TThumbnailsView>(this, *Store);
    GridView->setObjectName(QStringLiteral("ThumbnailsList"));
    GridView->setAccessibleName(tr("Images list as thumbnails"));
    GridView->setStatusTip(tr("Images list"));
    GridView->setModel(model);
    // One selection for both: whatever is selected in one is selected in the other.
    QItemSelectionModel* own = GridView->selectionModel();
    GridView->setSelectionModel(ColumnsView->selectionModel());
    own->deleteLater();
    Stack->addWidget(ColumnsView);
    Stack->addWidget(GridView);
    connect(model, &TImageListModel::RowMoved, this, &TListArea::SelectRow);
    connect(Store, &TThumbnailStore::Changed, model,
            [model](const std::string& path) { model->DescriptionChanged(path); });

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ColumnsView),
                                    static_cast<QAbstractItemView*>(GridView)}) {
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
        const QPoint at = current.isValid() ? view->visualRect(current).center() : QPoint(0, 0);
        emit view->customContextMenuRequested(at);
    });
}

QAbstractItemView* TListArea::ShownView() const {
    return ThumbnailsShown() ? static_cast<QAbstractItemView*>(GridView)
                             : static_cast<QAbstractItemView*>(ColumnsView);
}

bool TListArea::ThumbnailsShown() const {
    return Stack->currentWidget() == GridView;
}

void TListArea::ShowThumbnails(bool shown) {
    const bool hadFocus = ShownView()->hasFocus();
    Stack->setCurrentWidget(shown ? static_cast<QWidget*>(GridView)
                                  : static_cast<QWidget*>(ColumnsView));
    Store->SetActive(shown);
    QAbstractItemView* view = ShownView();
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

void TListArea::SelectRow(int row) {
    QAbstractItemModel* model = ColumnsView->model();
    if (model == nullptr || row < 0 || row >= model->rowCount()) {
        return;
    }
    const QModelIndex index = model->index(row, 0);
    ColumnsView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    ColumnsView->scrollTo(index);
    GridView->scrollTo(index);
    ShownView()->setFocus();
}

} // namespace mosaro
