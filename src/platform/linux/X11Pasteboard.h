#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QMetaObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QClipboard;

namespace plim {

class X11Connection;
class X11SelectionReader;

// The general pasteboard on the X11 clipboard (the CLIPBOARD selection), through Qt's clipboard.
// Types travel as MIME types (X11PasteboardTypes). The change count moves on every change of the
// selection's owner, except the ones our own clear and write cause: those count
// once, at clearContents(), so the count read right after a write of ours names that write. A
// clear takes the selection over with no targets, since giving it up would come back as a
// second change.
//
// Where the server has XFixes, the pasteboard follows the selection's owners on an X connection
// and a thread of its own (ChangeWatch): each new owner that is not a window of Qt's connection
// (our own writes) moves the change count as soon as its offer (the targets, a file list, the
// owning process) has been read there, and is handed to readChanges()'s readers on that thread,
// then announced to observeChanges() on the next turn of the event loop. A copy is so read while
// its owner still serves it, however busy the main thread is, and nothing needs polling. The
// newest copy made before the first reader attached waits for that reader, which may take it. A
// change whose owner names no process carries the window in front as the watch took it in, read
// from _NET_ACTIVE_WINDOW, or says that another window came to the front after the copy: the
// root's property changes queued behind the copy tell it, however late the watch gets to it. Without
// XFixes the count follows the changes Qt reports, and nothing is announced (announcesChanges()
// is false).
//
// Our own content reads back exactly as written. Another program's content is read through an
// X connection of our own (X11SelectionReader), not through Qt's clipboard, which may only be
// read on the main thread and fetches everything before its size is known. Listing the items
// (on the main thread) asks Qt for the targets and reads the text/uri-list, which decides how
// many items there are, up to maxURIListBytes; the data of an item is read when asked for, on
// any thread, and data over the asker's limit is refused by the size the owner announces,
// before its transfer. Each request waits for that program at most the reader's time-out, and
// an item answers nothing once its content has a newer owner: after the change is counted, and
// also before, where XFixes tells the reader of it first (a program copying again and again
// would otherwise answer an item of its last copy with its next one). Needs a QGuiApplication on the xcb
// platform; the pasteboard itself is used on the main thread only.
class X11Pasteboard final : public Pasteboard {
public:
    // The longest file list read; a longer one is taken as no file list at all.
    static constexpr std::int64_t maxURIListBytes = 16 * 1'048'576;

    X11Pasteboard();
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    std::int64_t changeCount() const override { return m_changeCount->load(); }
    bool announcesChanges() const override { return m_announces; }
    // Where the server has XFixes: each owner change read on a thread of the pasteboard's own.
    bool readsChanges() const override;
    ObserverToken readChanges(std::function<void(const PasteboardChange&)> reader, bool withEarlier) override;
    ObserverToken observeChanges(std::function<void()> handler) override;
    QStringList types() const override;
    std::vector<std::unique_ptr<PasteboardReadItem>> items() const override;
    // A take the server refuses (another program took the clipboard in the same moment) is
    // tried once more; refused again, the clipboard keeps the other program's content, which
    // reads on under the count the clear moved to, and writeObjects() answers false.
    std::int64_t clearContents() override;
    bool writeObjects(const QList<PasteboardItem>& items) override;
    // Counted as Qt is about to answer each request of the CLIPBOARD from another program; none
    // where the clipboard's name could not be had (no XFixes: the filter is not set up).
    std::optional<std::int64_t> requestsForOwnContent() const override;
    // The _NET_WM_PID of the selection owner's window, or of the window it names as its client
    // leader. A tool without any window that names it (xclip) is not known.
    std::optional<ProcessId> ownerProcess() const override;

private:
    class ChangeWatch;
    bool ownsContent() const;
    // Whether our own write is the content now, given the count of the latest change by another
    // program.
    bool ownIsCurrent(std::optional<std::int64_t> latestForeign) const;
    template <typename Content> static std::optional<std::int64_t> countOf(const std::shared_ptr<const Content>& content)
    {
        return content ? std::optional<std::int64_t>(content->changeCount) : std::nullopt;
    }
    // Takes the clipboard with our content, and answers whether the server has it ours: the
    // take is timed by the server's time now, checked, and tried once more when refused.
    bool takeOwnership();
    // After a refused take: the clipboard still holds another program's content, and reads as
    // that under the count our clear moved to.
    void refused();
    void announceChange();

    struct Observers {
        int nextID = 0;
        std::map<int, std::function<void()>> handlers;
    };

    QClipboard* m_clipboard;
    QMetaObject::Connection m_connection;
    // Shared with the items handed out, which may be read on other threads.
    std::shared_ptr<std::atomic<std::int64_t>> m_changeCount = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<X11SelectionReader> m_reader;
    // For the owner's properties; made at the first question.
    mutable std::unique_ptr<X11Connection> m_properties;
    bool m_writing = false;
    QList<PasteboardItem> m_ownItems;
    bool m_announces = false;
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
    class OwnerTimes;
    std::unique_ptr<OwnerTimes> m_ownerTimes;
    class ServerTime;
    std::unique_ptr<ServerTime> m_serverTime;
    // The server's time at which the content now counted became the clipboard's, where XFixes
    // tells it: an item reads nothing once a newer owner has it, even before Qt reports that one.
    std::optional<std::uint32_t> m_ownedSince;
    // The change count of our last clear, where the watch runs.
    std::optional<std::int64_t> m_ownCount;
    // Last: stopped first, while all it uses is still there.
    std::unique_ptr<ChangeWatch> m_watch;
};

} // namespace plim
