/*
 * Makes thumbnails of the model's entries on a thread pool and keeps them in a cache bounded in
 * bytes. Each request is recorded in Pending with a ticket and a shared atomic flag. The worker
 * checks the flag, builds the thumbnail and queues Take back to the store's thread, which accepts
 * the result only if the ticket still matches. List changes prune the cache and the pending
 * requests, and SetActive and SetRules start or cancel work.
 */
#include "ui/ThumbnailStore.h"

#include "ui/ImageListModel.h"

#include <QMetaObject>
#include <QThread>
#include <exception>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace mosaro {

namespace {

// Worker threads give way to the window's thread: Qt's thread priorities change nothing for
// ordinary threads on Linux, a thread's nice value does.
void YieldToTheWindow() {
    // Pool threads are reused, so thread_local lets each thread lower its own nice value once, on
    // its first task. gettid with PRIO_PROCESS affects only the calling thread on Linux.
    thread_local bool lowered = false;
    if (!lowered) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        lowered = true;
    }
}

// Makes one thumbnail, unless the request was withdrawn before its turn came or the file is
// the one the cached thumbnail was made from.
std::shared_ptr<const TThumbnail> Make(const std::string& path, const TThumbnailRules& rules,
                                       const std::optional<TFileStamp>& cached,
                                       TMemoryBudget& budget) {
    // Null means the file's stamp is unchanged. Take then keeps the cached thumbnail but still
    // emits Changed.
    if (cached && ReadFileStamp(path) == cached) {
        return nullptr;
    }
    auto thumbnail = std::make_shared<TThumbnail>();
    // A reading error becomes an Unreadable thumbnail that carries the message. It is cached like
    // any other, so it is made again only on a recheck or a change of rules.
    try {
        *thumbnail = MakeThumbnail(path, TThumbnailStore::Side, rules, &budget);
    } catch (const std::exception& error) {
        // No temporary file for a TIFF file's check: a job could not read it either.
        thumbnail->State = TPreparedSource::TState::Unreadable;
        thumbnail->Reason = error.what();
    }
    return thumbnail;
}

} // namespace

TThumbnailStore::TThumbnailStore(TImageListModel* model, QObject* parent)
    : QObject(parent), Model(model) {
    // Never fewer than one thread.
    Workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model, signal, this, &TThumbnailStore::ListChanged);
    }
    connect(model, &QAbstractItemModel::modelReset, this, &TThumbnailStore::ListChanged);
    model->SetDescriber([this](const std::string& path) { return Description(path); });
    // Fills ListedPaths from the list as it already stands, since no model signal has reached the
    // store yet.
    ListChanged();
}

TThumbnailStore::~TThumbnailStore() {
    // Flags are cleared first so that queued tasks return at once. clear drops the tasks that have
    // not started, and waitForDone blocks until running ones finish.
    CancelAll();
    Workers.clear();
    Workers.waitForDone();
    // The QPointer is null when the model is already gone.
    if (Model != nullptr) {
        Model->SetDescriber({});
    }
}

std::shared_ptr<const TThumbnail> TThumbnailStore::Find(const std::string& path) {
    std::shared_ptr<const TThumbnail> found = Cache.Find(path);
    // Only listed paths with no request in flight are asked for, so repeated paints queue no
    // duplicates. first gives priority 1, ahead of background requests.
    if (found == nullptr && Pending.count(path) == 0 && ListedPaths.count(path) != 0) {
        Request(path, true);
    }
    return found;
}

QString TThumbnailStore::Description(const std::string& path) {
    const std::shared_ptr<const TThumbnail> thumbnail = Cache.Find(path);
    if (thumbnail == nullptr) {
        // Empty while inactive, because nothing is being made then.
        return IsActive ? tr("Loading thumbnail") : QString();
    }
    switch (thumbnail->State) {
    case TPreparedSource::TState::NoFile:
        return tr("File not found");
    case TPreparedSource::TState::Unreadable:
        return tr("Cannot be read: %1").arg(QString::fromStdString(thumbnail->Reason));
    case TPreparedSource::TState::Ready:
        break;
    }
    return {};
}

void TThumbnailStore::SetActive(bool active) {
    IsActive = active;
    if (active) {
        RequestAll(true);
    } else {
        CancelAll();
    }
}

void TThumbnailStore::SetRules(const TThumbnailRules& rules) {
    if (rules == Rules) {
        return;
    }
    Rules = rules;
    CancelAll();
    Cache.Clear();
    if (IsActive) {
        RequestAll();
    }
    // An empty path means every thumbnail changed; the grid view redraws everything on it.
    emit Changed({});
}

void TThumbnailStore::ListChanged() {
    ListedPaths.clear();
    for (const TImageListEntry& entry : Model->Images().Entries()) {
        ListedPaths.insert(EntryPath(entry));
    }
    Cache.KeepOnly(ListedPaths);
    for (auto request = Pending.begin(); request != Pending.end();) {
        if (ListedPaths.count(request->first) == 0) {
            // The cleared flag lets a queued worker skip the file. Erasing the entry makes Take
            // drop a late answer.
            request->second.Wanted->store(false);
            request = Pending.erase(request);
        } else {
            ++request;
        }
    }
    if (IsActive) {
        RequestAll();
    }
}

void TThumbnailStore::RequestAll(bool recheck) {
    for (const TImageListEntry& entry : Model->Images().Entries()) {
        const std::string path = EntryPath(entry);
        // Without recheck, only entries missing from the cache are asked for. With recheck, cached
        // ones are asked for too, and Make returns null for those whose stamp still matches.
        if (Pending.count(path) == 0 && (recheck || Cache.Find(path) == nullptr)) {
            Request(path, false);
        }
    }
}

void TThumbnailStore::Request(const std::string& path, bool first) {
    std::optional<TFileStamp> cached;
    if (const std::shared_ptr<const TThumbnail> held = Cache.Find(path)) {
        cached = held->Stamp;
    }
    // Tickets only grow, so an answer carrying ticket 3 while Pending holds ticket 5 for the same
    // path is dropped in Take. Rules is copied so that a later SetRules cannot alter a job already
    // queued.
    const std::uint64_t ticket = ++NextTicket;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    Pending[path] = TRequest{ticket, wanted};
    const TThumbnailRules rules = Rules;
    Workers.start(
        [this, path, rules, cached, ticket, wanted] {
            if (!wanted->load()) {
                return;
            }
            YieldToTheWindow();
            std::shared_ptr<const TThumbnail> made = Make(path, rules, cached, Budget);
            // Delivered on the window's thread; dropped there when it is no longer wanted.
            QMetaObject::invokeMethod(
                this, [this, path, ticket, made] { Take(path, ticket, made); },
                Qt::QueuedConnection);
        },
        first ? 1 : 0);
}

void TThumbnailStore::Take(const std::string& path, std::uint64_t ticket,
                           std::shared_ptr<const TThumbnail> thumbnail) {
    const auto request = Pending.find(path);
    if (request == Pending.end() || request->second.Ticket != ticket) {
        return;
    }
    Pending.erase(request);
    // A null answer, for an unchanged file, leaves the cached thumbnail in place.
    if (thumbnail != nullptr && ListedPaths.count(path) != 0) {
        Cache.Put(path, std::move(thumbnail));
    }
    emit Changed(path);
    if (Pending.empty() && AllReady()) {
        emit AllMade();
    }
}

void TThumbnailStore::CancelAll() {
    for (auto& [path, request] : Pending) {
        request.Wanted->store(false);
    }
    // Answers to the cancelled requests then find no Pending entry and are dropped.
    Pending.clear();
}

} // namespace mosaro
