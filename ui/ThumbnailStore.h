#pragma once

#include "core/Thumbnail.h"
#include "core/ThumbnailCache.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace mosaro {

class TImageListModel;

// The thumbnails of the list's entries: made on worker threads of its own (never on the
// window's) within a memory budget of their own, kept in a cache bounded in bytes, and let go
// of when their entries leave the list. A worker gets copies of what it needs and answers
// through the window's event loop; an answer for an entry that has left the list, or that a
// newer request has superseded, is dropped. While inactive (the list shown in columns) nothing
// new is made.
class TThumbnailStore : public QObject {
    Q_OBJECT
public:
    // The side of the square a thumbnail fits in, in pixels.
    static constexpr int Side = 128;
    static constexpr std::uint64_t DefaultCacheBytes = std::uint64_t{64} << 20;

    explicit TThumbnailStore(TImageListModel* model, QObject* parent = nullptr);
    // Waits for the workers; their answers are not delivered.
    ~TThumbnailStore() override;
    TThumbnailStore(const TThumbnailStore&) = delete;
    TThumbnailStore& operator=(const TThumbnailStore&) = delete;

    // The path's thumbnail, or null while it is being made; a path without one is asked for
    // first of all (it is being shown).
    std::shared_ptr<const TThumbnail> Find(const std::string& path);
    // What a screen reader hears about the path's thumbnail.
    QString Description(const std::string& path);

    // Makes thumbnails for the whole list, the entries added later included, or stops. On
    // becoming active, files changed since their thumbnail was made get a new one.
    void SetActive(bool active);
    bool Active() const { return IsActive; }
    // How the job reads files; a change makes every thumbnail again.
    void SetRules(const TThumbnailRules& rules);
    // Whether every entry of the list has its thumbnail.
    bool AllReady() const { return Pending.empty() && Cache.Count() >= ListedPaths.size(); }
    std::uint64_t CacheBytes() const { return Cache.Bytes(); }

signals:
    // A thumbnail of the path came (or went).
    void Changed(const std::string& path);
    // Every entry of the list has its thumbnail.
    void AllMade();

private:
    struct TRequest {
        std::uint64_t Ticket = 0;
        std::shared_ptr<std::atomic<bool>> Wanted;
    };
    void ListChanged();
    void Request(const std::string& path, bool first);
    // Every entry without a thumbnail, and with recheck those whose file may have changed.
    void RequestAll(bool recheck = false);
    void Take(const std::string& path, std::uint64_t ticket,
              std::shared_ptr<const TThumbnail> thumbnail);
    void CancelAll();

    // The window's model may go before the store does.
    QPointer<TImageListModel> Model;
    TThumbnailCache Cache{DefaultCacheBytes};
    TThumbnailRules Rules;
    bool IsActive = false;
    std::unordered_set<std::string> ListedPaths;
    std::unordered_map<std::string, TRequest> Pending;
    std::uint64_t NextTicket = 0;
    // What the workers' pictures may hold at once while they are decoded, as in a job; it
    // outlives the workers.
    TMemoryBudget Budget;
    QThreadPool Workers;
};

} // namespace mosaro
