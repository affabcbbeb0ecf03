/*
 * Shows the image list as a wrapping grid of equal cells. A delegate paints each cell with the
 * entry's thumbnail from the store, or a placeholder or a mark, and the elided file name below.
 * Painting is what asks the store for a missing thumbnail, through Find. Both rows dragged within
 * the list and URLs dropped from outside go straight to the model's dropMimeData, at a row chosen
 * by the pointer's horizontal position. The whole viewport is redrawn when the store signals a
 * change with an empty path.
 */
#include "ui/ThumbnailsView.h"

#include "ui/FilesListView.h"
#include "ui/ImageListModel.h"
#include "ui/ListArea.h"
#include "ui/ListPrinter.h"
#include "ui/QtChild.h"
#include "ui/ThumbnailStore.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace mosaro {

namespace {

constexpr int Margin = 8;
constexpr int NameGap = 4;

// A thumbnail's cell: the picture's square, the file name below it.
class TThumbnailDelegate : public QStyledItemDelegate {
public:
    TThumbnailDelegate(TThumbnailStore& store, QObject* parent)
        : QStyledItemDelegate(parent), Store(store) {}

    QSize sizeHint(const QStyleOptionViewItem& option,
                   const QModelIndex& /*index*/) const override {
        // With Side 128 and Margin 8 the cell is 144 pixels wide and 128 + 16 + 4 + font height
        // tall, e.g. 162 for a 14-pixel font. The size is the same for every index, which
        // setUniformItemSizes relies on.
        return {TThumbnailStore::Side + 2 * Margin,
                TThumbnailStore::Side + 2 * Margin + NameGap + option.fontMetrics.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The selected cell filled as the list's selected rows are; the current one framed
        // while the grid has the keyboard.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect.adjusted(1, 1, -1, -1),
                              option.palette.brush(group, QPalette::Highlight));
        }
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies only the QStyleOption part of the option: state, palette, rect, direction and
            // font metrics.
            focus.QStyleOption::operator=(option);
            focus.rect = option.rect.adjusted(1, 1, -1, -1);
            focus.backgroundColor = option.palette.color(group, QPalette::Highlight);
            const QStyle* style =
                option.widget != nullptr ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }

        // Centred horizontally; in a 144-pixel cell the square starts 8 pixels in.
        const QRect square(option.rect.left() + (option.rect.width() - TThumbnailStore::Side) / 2,
                           option.rect.top() + Margin, TThumbnailStore::Side,
                           TThumbnailStore::Side);
        // Reads the entry straight from the TImageListModel the view shows, by row.
        const auto* model = static_cast<const TImageListModel*>(index.model());
        const std::string path =
            EntryPath(model->Images().Entry(static_cast<std::size_t>(index.row())));
        // Find also queues a high-priority request when no thumbnail is cached, so painting drives
        // the loading of visible cells.
        const std::shared_ptr<const TThumbnail> thumbnail = Store.Find(path);
        // save and restore keep the render hints, pens and fonts of the drawing helpers from
        // reaching the name and the next cell.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (thumbnail == nullptr) {
            DrawPlaceholder(*painter, square, option.palette);
        } else if (thumbnail->State != TPreparedSource::TState::Ready) {
            DrawMark(*painter, square,
                     thumbnail->State == TPreparedSource::TState::NoFile
                         ? TThumbnailsView::tr("File not found")
                         : TThumbnailsView::tr("Cannot be read"));
        } else if (thumbnail->Picture.Width > 0) {
            DrawPicture(*painter, square, thumbnail->Picture);
        } else {
            // A Ready thumbnail with zero width has no picture, so the placeholder carries the
            // words instead.
            DrawPlaceholder(*painter, square, option.palette, TThumbnailsView::tr("No preview"));
        }
        painter->restore();

        // The name below, cut short with an ellipsis when it is wider than the cell.
        const QRect nameRect(option.rect.left() + 2, square.bottom() + 1 + NameGap,
                             option.rect.width() - 4, option.fontMetrics.height());
        // Eliding in the middle keeps both the start of the name and its extension visible.
        const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle,
                                                           nameRect.width());
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop, name);
        painter->restore();
    }

private:
    static void DrawPicture(QPainter& painter, const QRect& square, const TDecodedImage& picture) {
        // The pixels are blue, green, red, alpha in memory: Qt's 32-bit ARGB on this machine.
        const QImage image(picture.Bgra.data(), picture.Width, picture.Height, picture.Width * 4,
                           picture.HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // Shrinks to fit but never enlarges: a 60×40 picture stays 60×40, while a 256×128 one
        // becomes 128×64 and is centred 32 pixels below the square's top.
        const QSize shown =
            image.size().scaled(square.size(), Qt::KeepAspectRatio).boundedTo(image.size());
        const QRect target(square.left() + (square.width() - shown.width()) / 2,
                           square.top() + (square.height() - shown.height()) / 2, shown.width(),
                           shown.height());
        if (picture.HasAlpha) {
            // Transparent parts show on white, not on the selection colour.
            painter.fillRect(target, Qt::white);
        }
        painter.drawImage(target, image);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel line on pixel centres, exactly along the picture's
        // edge.
        painter.drawRect(QRectF(target).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // A picture still being made: a pale frame with a small picture sign.
    static void DrawPlaceholder(QPainter& painter, const QRect& square, const QPalette& palette,
                                const QString& text = QString()) {
        // With Side 128 the frame is 103×87, a landscape shape. The .5 offsets keep the 1-pixel
        // dashed line sharp.
        const QRectF frame = QRectF(square).adjusted(12.5, 20.5, -12.5, -20.5);
        painter.setPen(QPen(QColor(170, 180, 195), 1, Qt::DashLine));
        painter.setBrush(QColor(240, 243, 247));
        painter.drawRoundedRect(frame, 6, 6);
        // A hill and a sun, pale.
        QPainterPath hill;
        const QPointF centre = frame.center();
        // The sign's points are fixed offsets from the frame's centre, so it keeps its size in any
        // cell.
        hill.moveTo(centre + QPointF(-28, 14));
        hill.lineTo(centre + QPointF(-8, -8));
        hill.lineTo(centre + QPointF(6, 6));
        hill.lineTo(centre + QPointF(14, -2));
        hill.lineTo(centre + QPointF(28, 14));
        hill.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 210, 222));
        painter.drawPath(hill);
        painter.drawEllipse(centre + QPointF(16, -16), 6, 6);
        if (!text.isEmpty()) {
            painter.setPen(palette.color(QPalette::PlaceholderText));
            // The words sit at the frame's bottom, 6 pixels above its edge.
            painter.drawText(frame.adjusted(4, 0, -4, -6), Qt::AlignHCenter | Qt::AlignBottom,
                             text);
        }
    }

    // A file a job cannot read: a red frame, a crossed-out picture and the words.
    static void DrawMark(QPainter& painter, const QRect& square, const QString& text) {
        const QColor red(200, 40, 40);
        // A larger frame than the placeholder's: 115×99 with Side 128.
        const QRectF frame = QRectF(square).adjusted(6.5, 14.5, -6.5, -14.5);
        painter.setPen(QPen(red, 2));
        painter.setBrush(QColor(253, 236, 236));
        painter.drawRoundedRect(frame, 6, 6);
        // A circle centred 26 pixels below the frame's top, with radius 20, spans 6 to 46 pixels
        // down. The text area starting 44 down therefore just meets it.
        const QPointF centre(frame.center().x(), frame.top() + 26);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 20, 20);
        painter.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + QPointF(-9, -9), centre + QPointF(9, 9));
        painter.drawLine(centre + QPointF(9, -9), centre + QPointF(-9, 9));
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(red.darker(120));
        // On two lines when one is too narrow for the words.
        painter.drawText(frame.adjusted(6, 44, -6, -4),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }

    TThumbnailStore& Store;
};

bool IsListRowDrag(const QMimeData* data) {
    // Only rows dragged out of the list model carry RowMimeType.
    return data != nullptr && data->hasFormat(QString::fromLatin1(TImageListModel::RowMimeType));
}

} // namespace

TThumbnailsView::TThumbnailsView(TThumbnailStore& store, QWidget* parent)
    : QListView(parent), Store(store) {
    setFont(ImageListPrintFont());
    setItemDelegate(MakeChild<TThumbnailDelegate>(this, store, this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Adjust lays the grid out again on every resize, so the cells rewrap to the new width.
    setResizeMode(QListView::Adjust);
    // The grid is the list's order: entries are never placed freely.
    setMovement(QListView::Static);
    // Lets the view size every cell from one size hint instead of asking for each.
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    // A list view with fixed places refuses drops on its viewport; this one takes them.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Rows dragged within the list are moved, not copied.
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A thumbnail that came is drawn through the model's change of its row; a change of every
    // thumbnail (another way of reading the files) redraws them all.
    connect(&store, &TThumbnailStore::Changed, viewport(), [this](const std::string& path) {
        if (path.empty()) {
            viewport()->update();
        }
    });
}

int TThumbnailsView::DropRowAt(const QPoint& position) const {
    const QModelIndex under = indexAt(position);
    if (!under.isValid()) {
        // A point over no cell, such as the gaps or the space after the last cell, appends at the
        // end.
        return model()->rowCount();
    }
    const QRect rect = visualRect(under);
    // For a cell of row 5 spanning x 0 to 143 (centre 71), x 40 gives row 5 and x 100 gives row 6.
    return position.x() < rect.center().x() ? under.row() : under.row() + 1;
}

void TThumbnailsView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // Drawn after the base paint so the empty-list text sits over the viewport.
    DrawEmptyListText(*this);
}

void TThumbnailsView::startDrag(Qt::DropActions /*supportedActions*/) {
    // The supported actions are ignored; DragSelectedRows decides the drag.
    DragSelectedRows(*this);
}

void TThumbnailsView::dragEnterEvent(QDragEnterEvent* event) {
    // URL drops copy files in and row drags move rows. Anything else is left to the base class.
    if (IsListRowDrag(event->mimeData()) || event->mimeData()->hasUrls()) {
        event->setDropAction(event->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    QListView::dragEnterEvent(event);
}

void TThumbnailsView::dragMoveEvent(QDragMoveEvent* event) {
    // The base class draws the drop indicator and scrolls near the edges.
    QListView::dragMoveEvent(event);
    // Set after the base call, so the action and acceptance chosen here replace whatever the base
    // decided for these two kinds.
    if (IsListRowDrag(event->mimeData()) || event->mimeData()->hasUrls()) {
        event->setDropAction(event->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
}

void TThumbnailsView::dropEvent(QDropEvent* event) {
    // Straight to the model's drop, as the columns' view does: an icon view would otherwise
    // try to move rows itself.
    const Qt::DropAction action = event->mimeData()->hasUrls() ? Qt::CopyAction : Qt::MoveAction;
    // The row comes from DropRowAt, not from the base class's drop indicator.
    const int row = DropRowAt(event->position().toPoint());
    // Column 0 under an invalid parent, because the list model is flat.
    if (model()->dropMimeData(event->mimeData(), action, row, 0, QModelIndex())) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
    // The base dropEvent is never called, so this ends the auto-scroll and drag state that
    // dragMoveEvent started. The update then clears the drop indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

} // namespace mosaro
