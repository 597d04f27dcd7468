/*
 * Holds a list of clipboard items and a change count that other objects share. Items handed out
 * are snapshots stamped with the count of their making; each read is logged, and it answers
 * nothing once the count has moved on. A copy by another program goes through setClipboard(),
 * which replaces the content, raises the count, calls the attached readers and then notifies the
 * observers. The program's own writes go through clearContents() and writeObjects() and call
 * neither readers nor observers.
 */
#include "platform/sim/SimPasteboard.h"

#include "platform/Scheduler.h"

#include <utility>

namespace plim::sim {

namespace {

// Owns a copy of the item and shares the request log and the counter, so it stays usable after the
// pasteboard's list is replaced.
class SimReadItem final : public PasteboardReadItem {
public:
    SimReadItem(SimPasteboard::Item item, int index, std::shared_ptr<SimPasteboard::Requests> requests,
        std::shared_ptr<const std::atomic<std::int64_t>> changeCount)
        : m_item(std::move(item))
        , m_index(index)
        , m_requests(std::move(requests))
        , m_changeCount(std::move(changeCount))
        , m_seenCount(m_changeCount->load())
    {
    }

    QStringList types() const override { return m_item.types; }

    PasteboardData read(const QString& type, std::int64_t maxBytes) const override
    {
        // The callback is copied under the lock and called after it is released, so it may itself
        // call dataRequests() or setOnRead(), which take the same mutex.
        std::function<void(const SimPasteboard::DataRequest&)> onRead;
        SimPasteboard::DataRequest request { m_index, type, false };
        {
            std::lock_guard lock(m_requests->mutex);
            request.onMainQueue = m_requests->mainQueue != nullptr && m_requests->mainQueue->isCurrent();
            m_requests->list.append(request);
            onRead = m_requests->onRead;
        }
        if (onRead) {
            onRead(request);
        }
        // Tested after the callback, so a copy made inside it counts: an item taken at count 3
        // answers missing if the callback's setClipboard() raises the count to 4.
        if (m_changeCount->load() != m_seenCount || !m_item.types.contains(type)) {
            return PasteboardData::missing();
        }
        const auto found = m_item.data.constFind(type);
        if (found == m_item.data.cend()) {
            return PasteboardData::missing();
        }
        return PasteboardData::within(*found, maxBytes);
    }

private:
    SimPasteboard::Item m_item;
    int m_index;
    std::shared_ptr<SimPasteboard::Requests> m_requests;
    // Must stay declared before m_seenCount, whose initializer reads through this pointer.
    std::shared_ptr<const std::atomic<std::int64_t>> m_changeCount;
    std::int64_t m_seenCount;
};

} // namespace

SimPasteboard::SimPasteboard(const SerialQueue& mainQueue)
{
    m_requests->mainQueue = &mainQueue;
}

QList<SimPasteboard::DataRequest> SimPasteboard::dataRequests() const
{
    std::lock_guard lock(m_requests->mutex);
    return m_requests->list;
}

void SimPasteboard::clearDataRequests()
{
    std::lock_guard lock(m_requests->mutex);
    m_requests->list.clear();
}

void SimPasteboard::setOnRead(std::function<void(const DataRequest&)> onRead)
{
    std::lock_guard lock(m_requests->mutex);
    m_requests->onRead = std::move(onRead);
}

SimPasteboard::Item& SimPasteboard::Item::with(const QString& type, const QByteArray& bytes)
{
    // A type advertised before keeps its place in the order; only its bytes are replaced.
    advertising(type);
    data.insert(type, bytes);
    return *this;
}

SimPasteboard::Item& SimPasteboard::Item::advertising(const QString& type)
{
    if (!types.contains(type)) {
        types.append(type);
    }
    return *this;
}

QStringList SimPasteboard::types() const
{
    // Joins the types by first appearance: items offering a, b and b, c give a, b, c.
    QStringList out;
    for (const Item& item : m_items) {
        for (const QString& type : item.types) {
            if (!out.contains(type)) {
                out.append(type);
            }
        }
    }
    return out;
}

std::vector<std::unique_ptr<PasteboardReadItem>> SimPasteboard::items() const
{
    std::vector<std::unique_ptr<PasteboardReadItem>> out;
    out.reserve(std::size_t(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        out.push_back(std::make_unique<SimReadItem>(m_items[i], i, m_requests, m_changeCount));
    }
    return out;
}

std::int64_t SimPasteboard::clearContents()
{
    // Even a refused clear raises the count, so items handed out earlier stop answering although
    // the content is unchanged.
    if (m_refusesWrites) {
        return ++*m_changeCount;
    }
    m_items.clear();
    m_owner.reset();
    m_ownContent = true;
    m_earlierKept = false;
    return ++*m_changeCount;
}

bool SimPasteboard::writeObjects(const QList<PasteboardItem>& items)
{
    if (m_refusesWrites) {
        return false;
    }
    // Items are appended and the count stays, so a second call without clearContents() adds to the
    // first.
    for (const PasteboardItem& written : items) {
        Item item;
        for (const auto& [type, bytes] : written.entries) {
            item.with(type, bytes);
        }
        m_items.append(item);
    }
    return true;
}

ObserverToken SimPasteboard::observeChanges(std::function<void()> handler)
{
    return m_changes.add(std::move(handler));
}

ObserverToken SimPasteboard::readChanges(std::function<void(const PasteboardChange&)> reader, bool withEarlier)
{
    if (!m_handsOver) {
        return {};
    }
    const int id = m_nextReader++;
    m_readers->emplace(id, std::move(reader));
    // Stays true after the reader's token is dropped, so later copies are not kept for a newcomer.
    m_readerAttached = true;
    // The exchange comes first so that the first reader uses up the kept change even when it
    // declines it; a later reader asking for it gets nothing.
    if (std::exchange(m_earlierKept, false) && withEarlier) {
        (*m_readers)[id](currentChange());
    }
    return ObserverToken([weak = std::weak_ptr(m_readers), id] {
        if (const auto readers = weak.lock()) {
            readers->erase(id);
        }
    });
}

PasteboardChange SimPasteboard::currentChange() const
{
    PasteboardChange change;
    change.changeCount = m_changeCount->load();
    change.owner = m_owner;
    if (!m_owner) {
        change.front = m_front;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        // The item is stamped with the count of this moment, so setClipboard() must raise the
        // count before it builds the change.
        change.items.push_back(std::make_shared<SimReadItem>(m_items[i], i, m_requests, m_changeCount));
    }
    return change;
}

void SimPasteboard::announceChangesOn(SerialQueue& queue)
{
    m_changes.setQueue(&queue);
    m_announces = true;
}

void SimPasteboard::setClipboard(QList<Item> items, std::optional<ProcessId> owner)
{
    m_items = std::move(items);
    m_owner = owner;
    m_ownContent = false;
    ++*m_changeCount;
    m_earlierKept = m_handsOver && !m_readerAttached;
    if (m_handsOver && !m_readers->empty()) {
        const PasteboardChange change = currentChange();
        // A reader may attach or drop readers while it is called, so the loop runs over a copy of
        // the map.
        const auto readers = *m_readers;
        for (const auto& [id, reader] : readers) {
            reader(change);
        }
    }
    if (m_announces) {
        m_changes.notify();
    }
}

std::optional<std::int64_t> SimPasteboard::requestsForOwnContent() const
{
    if (!m_tellsRequests) {
        return std::nullopt;
    }
    return m_requestsForOwnContent;
}

std::optional<QByteArray> SimPasteboard::pasteElsewhere(const QString& type)
{
    // Counted even when no item has the type, and also before tellRequests(), which only decides
    // whether requestsForOwnContent() tells the number.
    if (m_ownContent) {
        ++m_requestsForOwnContent;
    }
    for (const Item& item : m_items) {
        if (const auto found = item.data.constFind(type); found != item.data.cend()) {
            return *found;
        }
    }
    return std::nullopt;
}

void SimPasteboard::setClipboardText(const QString& text)
{
    setClipboard({ Item {}.with(QStringLiteral("public.utf8-plain-text"), text.toUtf8()) });
}

} // namespace plim::sim
