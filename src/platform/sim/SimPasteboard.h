#pragma once

#include "platform/Pasteboard.h"
#include "platform/sim/SimObservers.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <utility>

namespace plim {
class SerialQueue;
}

namespace plim::sim {

// The pasteboard of the simulated desktop. Tests play the other programs: setClipboard() is a
// copy made elsewhere (new content, change count + 1); what the code under test writes is read
// back with contents(). Every data request made through items() is recorded, with whether it ran
// on the main queue (when the pasteboard was told which queue that is), so a test can see which
// representations were fetched and where; an item read before a change answers nothing after it.
// Like a desktop that is only polled, it announces nothing until announceChangesOn() makes it
// announce other programs' copies on a queue (the simulated main queue), and hands nothing over
// until handChangesOver() makes it call the readers at each copy (there and then, as a desktop
// whose pasteboard reads on a thread of its own would, before the change is announced). Main
// thread, like every Pasteboard; its items may be read anywhere.
class SimPasteboard final : public Pasteboard {
public:
    // One item as another program offers it: advertised types in order, and the data of those
    // types that can really be had (an advertised type without data gives none when asked).
    struct Item {
        QStringList types;
        QMap<QString, QByteArray> data;

        bool operator==(const Item&) const = default;

        // Advertises `type` (once) with `bytes` as its data.
        Item& with(const QString& type, const QByteArray& bytes);
        // Advertises `type` (once) without any data behind it.
        Item& advertising(const QString& type);
    };

    struct DataRequest {
        int itemIndex = 0;
        QString type;
        bool onMainQueue = false;
        bool operator==(const DataRequest&) const = default;
    };

    // The log of data requests, shared with the items handed out.
    struct Requests {
        mutable std::mutex mutex;
        QList<DataRequest> list;
        const SerialQueue* mainQueue = nullptr;
        std::function<void(const DataRequest&)> onRead;
    };

    SimPasteboard() = default;
    // Data requests record whether they ran on `mainQueue`, which must outlive the pasteboard
    // and its items.
    explicit SimPasteboard(const SerialQueue& mainQueue);
    SimPasteboard(const SimPasteboard&) = delete;
    SimPasteboard& operator=(const SimPasteboard&) = delete;

    std::int64_t changeCount() const override { return m_changeCount->load(); }
    bool announcesChanges() const override { return m_announces; }
    ObserverToken observeChanges(std::function<void()> handler) override;
    bool readsChanges() const override { return m_handsOver; }
    // The change kept for the first reader is handed over at once, in this call.
    ObserverToken readChanges(std::function<void(const PasteboardChange&)> reader, bool withEarlier) override;
    QStringList types() const override;
    std::vector<std::unique_ptr<PasteboardReadItem>> items() const override;
    std::int64_t clearContents() override;
    bool writeObjects(const QList<PasteboardItem>& items) override;
    std::optional<ProcessId> ownerProcess() const override { return m_owner; }
    // None (the desktop does not tell) until tellRequests().
    std::optional<std::int64_t> requestsForOwnContent() const override;

    // From now on the requests that pasteElsewhere() makes are counted and told.
    void tellRequests() { m_tellsRequests = true; }
    // Another program pastes: it asks for `type` of the content there now, as an application
    // fetches what it pastes (a request of ours to count while the content is ours). The data of
    // the first item offering it; none when no item does.
    std::optional<QByteArray> pasteElsewhere(const QString& type);

    // From now on each setClipboard() is announced to observeChanges() on `queue`, a later turn.
    void announceChangesOn(SerialQueue& queue);
    // From now on each setClipboard() is handed to readChanges()'s readers as it is made, and the
    // newest one made before the first reader attached is kept for that reader.
    void handChangesOver() { m_handsOver = true; }

    // Another program copies: the content is replaced and the change count moves by one.
    // `owner` is the process the desktop names as the copy's maker, if it names one.
    void setClipboard(QList<Item> items, std::optional<ProcessId> owner = std::nullopt);
    // From now on a change handed over without an owner tells `front` as the window in front
    // when it was made (none: the desktop does not tell).
    void tellFront(std::optional<PasteboardChange::Front> front) { m_front = front; }
    // Another program copies one plain text ("public.utf8-plain-text", UTF-8).
    void setClipboardText(const QString& text);

    // From now on our writes are refused, as a server refuses a take of the clipboard that
    // another program beat: clearContents() still moves the count, the content stays what it
    // was, and writeObjects() answers false.
    void refuseWrites(bool refuse) { m_refusesWrites = refuse; }

    QList<Item> contents() const { return m_items; }

    QList<DataRequest> dataRequests() const;
    void clearDataRequests();

    // Called at every data request, where the request is made and before it is answered: what a
    // test lets happen while another program takes its time to hand over its data.
    void setOnRead(std::function<void(const DataRequest&)> onRead);

private:
    // Another program's content there now, as handed to a reader.
    PasteboardChange currentChange() const;

    std::shared_ptr<std::atomic<std::int64_t>> m_changeCount = std::make_shared<std::atomic<std::int64_t>>(0);
    QList<Item> m_items;
    std::optional<ProcessId> m_owner;
    std::optional<PasteboardChange::Front> m_front;
    std::shared_ptr<Requests> m_requests = std::make_shared<Requests>();
    bool m_announces = false;
    bool m_tellsRequests = false;
    std::int64_t m_requestsForOwnContent = 0;
    bool m_ownContent = false; // since our last clearContents(), until another program copies
    SimObservers<> m_changes;
    bool m_handsOver = false;
    bool m_refusesWrites = false;
    int m_nextReader = 0;
    bool m_readerAttached = false;
    bool m_earlierKept = false; // the content is another program's copy, made before any reader
    std::shared_ptr<std::map<int, std::function<void(const PasteboardChange&)>>> m_readers
        = std::make_shared<std::map<int, std::function<void(const PasteboardChange&)>>>();
};

} // namespace plim::sim
