#pragma once

#include "platform/ObserverToken.h"
#include "platform/PasteboardItem.h"
#include "platform/PasteboardReadItem.h"
#include "platform/ProcessId.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

// One change of the pasteboard by another program, as a backend that reads changes at once hands
// it over (Pasteboard::readChanges).
struct PasteboardChange {
    std::int64_t changeCount = 0; // what the change count moved to
    // The content, in pasteboard order: types listed, data read on request (any thread). None
    // when the pasteboard was emptied (its owner went away).
    std::vector<std::shared_ptr<PasteboardReadItem>> items;
    std::optional<ProcessId> owner; // as ownerProcess() names it
    // The window in front when the copy was made, where the backend can tell: the process that
    // window names, if it names one. `changed`: another window came to the front after the copy
    // and before the backend took it in, so the front says nothing of where it was made.
    struct Front {
        std::optional<ProcessId> process;
        bool changed = false;
        bool operator==(const Front&) const = default;
    };
    // Told for a copy whose owner names no process; none where the backend does not tell.
    std::optional<Front> front;
};

// The general pasteboard (the desktop's clipboard): a list of items, each offering data under
// type identifiers ("public.utf8-plain-text", "public.html", "public.url", "public.file-url",
// "public.png", "public.jpeg", "public.tiff", …; other identifiers pass through unchanged), and a
// change count.
//
// The change count moves by one for every new content: each clearContents() of ours, and each
// write by another program. writeObjects() fills the content begun by the last clearContents()
// and does not move it, so one write of ours (clear, then write) counts exactly once and the
// count read right after it names that write.
//
// A backend that learns of other programs' copies as they happen announces them
// (announcesChanges, observeChanges), so that copies following each other faster than anyone
// polls are each seen; one that does not is only ever read by polling the change count.
//
// Threads: the pasteboard itself is used on the main thread only; its calls are synchronous and
// cheap (the change count, the types, the items with their advertised types). The items it
// hands out may go to another thread, where their data is read with a size limit
// (PasteboardReadItem::read): a reader keeps copies of any size off the main thread and never
// fetches more than it would keep. Reading another program's data may wait for that program
// (the backend bounds the wait). Nothing throws: what cannot be read is absent.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual std::int64_t changeCount() const = 0;

    // Whether changes made by other programs are announced to observeChanges().
    virtual bool announcesChanges() const = 0;

    // Calls `handler` on the main thread, on a later turn of its loop, after the content was
    // changed by another program; the change count has moved by then. Our own clearContents()
    // and writeObjects() are not announced. Several changes may come as one call, and a call may
    // come when the content is already the next one: the handler reads the count. Where
    // announcesChanges() is false the handler is never called. Destroying the token detaches.
    virtual ObserverToken observeChanges(std::function<void()> handler) = 0;

    // Whether readChanges() hands over each change by another program.
    virtual bool readsChanges() const { return false; }

    // Calls `reader` for every change of the content by another program, in the order they
    // happen, on a thread of the backend's own, as soon as the backend learns of it: the reader
    // reads the data there and then, while the program that copied most likely still has the
    // clipboard, however busy the main thread is. The call is made before the change is
    // announced to observeChanges(), and the next change waits for it. Our own writes are not
    // handed over. Nothing where readsChanges() is false. Destroying the token detaches, once a
    // call running meanwhile has returned.
    //
    // A change made while no reader is attached is handed to nobody. The newest one made since
    // the pasteboard was made, before its first reader attached (the program is up, and another
    // program copies while it is still starting), is kept for that reader: with `withEarlier`
    // it is handed over first, on the backend's thread, if it is still the content; otherwise it
    // is forgotten.
    virtual ObserverToken readChanges(std::function<void(const PasteboardChange&)> reader, bool withEarlier)
    {
        static_cast<void>(reader);
        static_cast<void>(withEarlier);
        return {};
    }

    // The types of all items, in item order, each once; empty when the pasteboard is empty.
    virtual QStringList types() const = 0;

    // The items, in pasteboard order; empty when there are none.
    virtual std::vector<std::unique_ptr<PasteboardReadItem>> items() const = 0;

    // Takes the pasteboard over with no content; answers the new change count.
    virtual std::int64_t clearContents() = 0;

    // Appends the items to the content begun by the last clearContents(). False when the
    // backend could not take them.
    virtual bool writeObjects(const QList<PasteboardItem>& items) = 0;

    // How many times other programs have asked for our own content (its types or its data: a
    // paste taking what we offer) since the pasteboard was made; only ever grows. A paste of
    // ours is known to have reached an application once the count has moved after the paste key.
    // None where the desktop does not tell (the content is handed over without us).
    virtual std::optional<std::int64_t> requestsForOwnContent() const = 0;

    // The process that made the content there now, where the desktop names it: a copy made by
    // a tool in a terminal is then not taken for one of the application in front. None for our
    // own content, an empty pasteboard, or an owner that does not say who it is. Cheap.
    virtual std::optional<ProcessId> ownerProcess() const = 0;
};

} // namespace plim
