/*
 * Table model over a TImageList it owns, one row per entry, with column 0 for the file name and
 * column 1 for the folder. Whole-list edits run through Change(), which wraps them in a model
 * reset. A single row dropped in the view moves with beginMoveRows/endMoveRows instead. Internal
 * drags carry their rows as qint32 values under RowMimeType, and dropMimeData reads them back and
 * moves them, signalling RowMoved or RowsMoved. A URI list from outside is turned into local byte
 * paths and added through AddPaths. Positions and Rows convert between the view's int rows and the
 * list's size_t positions.
 */
#include "ui/ImageListModel.h"

#include "core/MosaroUtils.h"
#include "ui/ShownPath.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>
#include <optional>

namespace mosaro {

TImageListModel::TImageListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TImageListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell asks for children; answering 0 keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(List.Count());
}

int TImageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TImageList::ColumnCount;
}

QVariant TImageListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes past the end, for example ones a view still holds after rows were removed.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TImageListEntry& entry = List.Entry(static_cast<std::size_t>(index.row()));
    if (role == Qt::DisplayRole && index.column() == 1) {
        // Folders in the home folder start with "~"; the tool tip has the whole path.
        return ShownPath(PathText(entry.Folder));
    }
    // Accessible text reads the folder in full, without the shortened form the display uses.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return PathText(index.column() == 0 ? entry.FileName : entry.Folder);
    }
    if (role == Qt::ToolTipRole) {
        return PathText(EntryPath(entry));
    }
    // Without a describer set, no description is given.
    if (role == Qt::AccessibleDescriptionRole && Describer) {
        return Describer(EntryPath(entry));
    }
    return {};
}

// Scans every row, so each entry with this path is refreshed when the path appears more than once;
// only column 0 is reported.
void TImageListModel::DescriptionChanged(const std::string& path) {
    const std::vector<TImageListEntry>& entries = List.Entries();
    for (std::size_t row = 0; row < entries.size(); ++row) {
        if (EntryPath(entries[row]) == path) {
            const QModelIndex changed = index(static_cast<int>(row), 0);
            emit dataChanged(changed, changed, {Qt::AccessibleDescriptionRole});
        }
    }
}

QVariant TImageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == 0 ? tr("File name") : tr("File location");
    }
    return {};
}

Qt::ItemFlags TImageListModel::flags(const QModelIndex& index) const {
    // The invalid index is the empty area of the view; taking drops there lets items be dropped
    // after the last row.
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions TImageListModel::supportedDropActions() const {
    // Copy and link are accepted too, so outside URI drops offered with those actions are not
    // refused; in-view drags only move.
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

Qt::DropActions TImageListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QStringList TImageListModel::mimeTypes() const {
    return {QString::fromLatin1(RowMimeType), QStringLiteral("text/uri-list")};
}

// indexes can hold a row once for each column; for example rows 4 and 2 of two columns give 4, 4,
// 2, 2, which are written as 2, 4.
QMimeData* TImageListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) {
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    // Every dragged row, in list order; one row is written as it always was.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        stream << static_cast<qint32>(row);
    }
    data->setData(QString::fromLatin1(RowMimeType), encoded);
    return data.release();
}

bool TImageListModel::canDropMimeData(const QMimeData* data, Qt::DropAction /*action*/, int /*row*/,
                                      int /*column*/, const QModelIndex& /*parent*/) const {
    // Neither the action nor the target is checked here; dropMimeData decides.
    return data != nullptr &&
           (data->hasFormat(QString::fromLatin1(RowMimeType)) || data->hasUrls());
}

namespace {

// Rows as the list's positions; a row before the first is left out, one past the end the
// list ignores itself.
std::vector<std::size_t> Positions(const std::vector<int>& rows) {
    std::vector<std::size_t> positions;
    for (const int row : rows) {
        if (row >= 0) {
            positions.push_back(static_cast<std::size_t>(row));
        }
    }
    return positions;
}

std::vector<int> Rows(const std::vector<std::size_t>& positions) {
    return {positions.begin(), positions.end()};
}

} // namespace

namespace {

// Where a drop lands: before the given row, on a row (before it), or after the last one.
int DropRow(int row, const QModelIndex& parent, int count) {
    // Worked cases with count 5: row 7 gives 5 (append); row -1 on the item at row 2 gives 2; row
    // -1 on the empty area gives 5.
    if (row >= 0) {
        return std::min(row, count);
    }
    if (parent.isValid()) {
        return parent.row();
    }
    return count;
}

} // namespace

bool TImageListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int /*column*/, const QModelIndex& parent) {
    if (data == nullptr || action == Qt::IgnoreAction) {
        return false;
    }
    if (data->hasFormat(QString::fromLatin1(RowMimeType))) {
        QByteArray encoded = data->data(QString::fromLatin1(RowMimeType));
        QDataStream stream(&encoded, QIODevice::ReadOnly);
        std::vector<int> rows;
        // Any unreadable or out-of-range value rejects the whole drop before anything moves, so a
        // half-read list never changes the order.
        while (!stream.atEnd()) {
            qint32 from = -1;
            stream >> from;
            if (stream.status() != QDataStream::Ok || from < 0 || from >= rowCount()) {
                return false;
            }
            rows.push_back(from);
        }
        if (rows.empty()) {
            return false;
        }
        const int before = DropRow(row, parent, rowCount());
        // One row takes the move-rows path, so the view keeps its rows and can select the new one.
        if (rows.size() == 1) {
            emit RowMoved(MoveBefore(rows.front(), before));
            return true;
        }
        std::vector<std::size_t> moved;
        // Several rows are moved by TImageList as a block inside a reset; moved receives their new
        // positions for RowsMoved.
        Change([&](TImageList& list) {
            moved = list.MoveBefore(Positions(rows), static_cast<std::size_t>(before));
        });
        emit RowsMoved(Rows(moved));
        return true;
    }
    if (data->hasUrls()) {
        // The drop counts as handled even if no path was an image and nothing was added.
        AddPaths(LocalPathsOf(*data));
        return true;
    }
    return false;
}

namespace {

// The local file a line of a URI list names, as bytes: file names need not be UTF-8, so the
// percent-encoded bytes are decoded here instead of through a URL's text.
std::optional<std::string> LocalPathOfUri(QByteArray line) {
    // Trimming also removes a trailing carriage return from CRLF lines; an empty line fails the
    // scheme test.
    line = line.trimmed();
    static const QByteArray scheme("file:");
    // The scheme is compared case-insensitively.
    if (!line.toLower().startsWith(scheme)) {
        return std::nullopt;
    }
    line.remove(0, scheme.size());
    if (line.startsWith("//")) {
        // Only a file of this machine: no host, or "localhost".
        const qsizetype pathStart = line.indexOf('/', 2);
        const QByteArray host = line.mid(2, pathStart < 0 ? -1 : pathStart - 2);
        if (pathStart < 0 || !(host.isEmpty() || host.toLower() == "localhost")) {
            return std::nullopt;
        }
        line.remove(0, pathStart);
    }
    // A URI without "//" must carry an absolute path itself, as in "file:/x".
    if (!line.startsWith('/')) {
        return std::nullopt;
    }
    // A query or fragment is no part of the file's name.
    for (const char mark : {'?', '#'}) {
        if (const qsizetype at = line.indexOf(mark); at >= 0) {
            line.truncate(at);
        }
    }
    return QByteArray::fromPercentEncoding(line).toStdString();
}

} // namespace

std::vector<std::string> LocalPathsOf(const QMimeData& data) {
    std::vector<std::string> paths;
    static const QString uriList = QStringLiteral("text/uri-list");
    if (!data.hasFormat(uriList)) {
        return paths;
    }
    // One address a line; lines starting with "#" are comments.
    for (const QByteArray& line : data.data(uriList).split('\n')) {
        if (line.startsWith('#')) {
            continue;
        }
        if (std::optional<std::string> path = LocalPathOfUri(line)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

std::size_t TImageListModel::AddPaths(const std::vector<std::string>& paths) {
    std::size_t added = 0;
    Change([&](TImageList& list) { added = list.AddDroppedPaths(paths); });
    return added;
}

std::size_t TImageListModel::AddFolder(const std::string& folder) {
    std::size_t added = 0;
    Change([&](TImageList& list) { added = list.AddImageFolder(folder); });
    return added;
}

bool TImageListModel::CanMoveUp(const std::vector<int>& rows) const {
    return List.CanMoveUp(Positions(rows));
}

bool TImageListModel::CanMoveDown(const std::vector<int>& rows) const {
    return List.CanMoveDown(Positions(rows));
}

std::vector<int> TImageListModel::MoveUp(const std::vector<int>& rows) {
    std::vector<std::size_t> moved = Positions(rows);
    // Checking first avoids a model reset when the block cannot move; the rows are then returned
    // unchanged, minus any negative ones.
    if (List.CanMoveUp(moved)) {
        Change([&](TImageList& list) { moved = list.MoveUp(moved); });
    }
    return Rows(moved);
}

std::vector<int> TImageListModel::MoveDown(const std::vector<int>& rows) {
    std::vector<std::size_t> moved = Positions(rows);
    if (List.CanMoveDown(moved)) {
        Change([&](TImageList& list) { moved = list.MoveDown(moved); });
    }
    return Rows(moved);
}

// Worked example with 5 rows: from 1, row 4 gives to 3, and beginMoveRows gets 4, the destination
// in pre-move numbering as Qt expects; from 3, row 0 gives to 0.
int TImageListModel::MoveBefore(int from, int row) {
    const int count = rowCount();
    if (from < 0 || from >= count) {
        return from;
    }
    row = std::clamp(row, 0, count);
    // Dropping an entry just before or just after itself leaves it where it is.
    if (row == from || row == from + 1) {
        return from;
    }
    const int to = row > from ? row - 1 : row;
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
    List.MoveEntry(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    endMoveRows();
    return to;
}

void TImageListModel::Remove(const std::vector<int>& rows) {
    // Negative rows are dropped; with nothing left there is no reset.
    const std::vector<std::size_t> positions = Positions(rows);
    if (!positions.empty()) {
        Change([&](TImageList& list) { list.Remove(positions); });
    }
}

void TImageListModel::Clear() {
    Change([](TImageList& list) { list.Clear(); });
}

void TImageListModel::New() {
    Change([](TImageList& list) { list.New(); });
}

} // namespace mosaro
