#pragma once

#include <QListView>

namespace mosaro {

class TThumbnailStore;

// The image list as a grid of thumbnails, each with its file name below: the same model and
// selection as the columns (one or many entries), rearranged by dragging through the model's drop
// (a row dropped on the left half of an entry goes before it, on the right half after it),
// and taking files and folders dropped from the file manager. A thumbnail still being made
// shows a placeholder; a file a job could not read shows a mark saying so.
class TThumbnailsView : public QListView {
    Q_OBJECT
public:
    TThumbnailsView(TThumbnailStore& store, QWidget* parent = nullptr);

    // The row a drop at this point of the viewport lands before (rowCount() at the end).
    int DropRowAt(const QPoint& position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TThumbnailStore& Store;
};

} // namespace mosaro
