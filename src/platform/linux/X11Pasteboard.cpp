#include "platform/linux/X11Pasteboard.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11PasteboardTypes.h"
#include "platform/linux/X11SelectionReader.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/eventfd.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace plim {

namespace {

// Marks the content we put on the clipboard, so it is recognised as ours while we own it.
class OwnMimeData final : public QMimeData { };

// One of our own items: what was written, while it is still on the clipboard.
class OwnItem final : public PasteboardReadItem {
public:
    OwnItem(PasteboardItem item, std::shared_ptr<const std::atomic<std::int64_t>> changeCount)
        : m_item(std::move(item))
        , m_changeCount(std::move(changeCount))
        , m_seenCount(m_changeCount->load())
    {
    }
    QStringList types() const override { return m_item.types(); }
    PasteboardData read(const QString& type, std::int64_t maxBytes) const override
    {
        if (m_changeCount->load() != m_seenCount) {
            return PasteboardData::missing();
        }
        return PasteboardData::within(m_item.data(type), maxBytes);
    }

private:
    PasteboardItem m_item;
    std::shared_ptr<const std::atomic<std::int64_t>> m_changeCount;
    std::int64_t m_seenCount;
};

// One item of another program's content. Data is fetched on request, and only while the
// content is still the one the item was made from.
class ForeignItem final : public PasteboardReadItem {
public:
    ForeignItem(X11PasteboardTypes::ItemLayout layout,
        std::shared_ptr<const std::atomic<std::int64_t>> changeCount, std::int64_t seenCount,
        std::shared_ptr<X11SelectionReader> reader, std::optional<std::uint32_t> ownedSince)
        : m_layout(std::move(layout))
        , m_changeCount(std::move(changeCount))
        , m_seenCount(seenCount)
        , m_reader(std::move(reader))
        , m_ownedSince(ownedSince)
    {
    }

    QStringList types() const override { return m_layout.types; }

    PasteboardData read(const QString& type, std::int64_t maxBytes) const override
    {
        if (m_changeCount->load() != m_seenCount) {
            return PasteboardData::missing();
        }
        if (const auto known = m_layout.known.constFind(type); known != m_layout.known.cend()) {
            return PasteboardData::within(*known, maxBytes);
        }
        const auto format = m_layout.formats.constFind(type);
        if (format == m_layout.formats.cend()) {
            return PasteboardData::missing();
        }
        const X11SelectionReader::Reply reply
            = m_reader->read(X11PasteboardTypes::selectionTargets(type, *format), maxBytes, m_ownedSince);
        if (reply.data.status != PasteboardData::Status::read) {
            return reply.data;
        }
        // Converted text may come out longer than it went over the wire.
        return PasteboardData::within(
            X11PasteboardTypes::fromSelection(type, reply.type, reply.data.bytes), maxBytes);
    }

private:
    X11PasteboardTypes::ItemLayout m_layout;
    std::shared_ptr<const std::atomic<std::int64_t>> m_changeCount;
    std::int64_t m_seenCount;
    std::shared_ptr<X11SelectionReader> m_reader;
    std::optional<std::uint32_t> m_ownedSince;
};

QList<X11PasteboardTypes::ItemLayout> foreignLayout(X11SelectionReader& reader)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime) {
        return {};
    }
    const QStringList formats = mime->formats();
    std::optional<QByteArray> uriList;
    if (formats.contains(QLatin1StringView("text/uri-list"))) {
        // Read here, on the main thread, since it decides how many items there are; the limit
        // keeps that short.
        const X11SelectionReader::Reply reply
            = reader.read({ QStringLiteral("text/uri-list") }, X11Pasteboard::maxURIListBytes);
        if (reply.data.status == PasteboardData::Status::read) {
            uriList = reply.data.bytes;
        }
    }
    return X11PasteboardTypes::layout(formats, uriList);
}

// The process that `owner`, a window of another program, or the window it names as its client
// leader, names in _NET_WM_PID. Toolkits often keep the selection on a hidden window of their own
// that carries no properties, and name the process on the client leader it points to.
//
// Asked as soon as the owner is known, answered when wanted: the server answers meanwhile.
class OwnerProcessQuestion {
public:
    OwnerProcessQuestion(const X11Connection& server, std::uint32_t owner)
        : m_server(server)
        , m_owner(owner)
        , m_pid(xcb_get_property(server.connection(), 0, owner, server.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1))
        , m_leader(xcb_get_property(
              server.connection(), 0, owner, server.atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 0, 1))
    {
        xcb_flush(server.connection());
    }

    std::optional<ProcessId> answer()
    {
        const auto pid = value(m_pid, XCB_ATOM_CARDINAL);
        const auto leader = value(m_leader, XCB_ATOM_WINDOW);
        if (pid && *pid > 0) {
            return ProcessId(*pid);
        }
        if (leader && *leader != m_owner) {
            if (const auto leaderPid = m_server.cardinal(*leader, "_NET_WM_PID", XCB_ATOM_CARDINAL);
                leaderPid && *leaderPid > 0) {
                return ProcessId(*leaderPid);
            }
        }
        return std::nullopt;
    }

private:
    std::optional<std::uint32_t> value(xcb_get_property_cookie_t cookie, xcb_atom_t type) const
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_server.connection(), cookie, nullptr), &std::free);
        if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
            return std::nullopt;
        }
        std::uint32_t number = 0;
        std::memcpy(&number, xcb_get_property_value(reply.get()), sizeof number);
        return number;
    }

    const X11Connection& m_server;
    std::uint32_t m_owner;
    xcb_get_property_cookie_t m_pid;
    xcb_get_property_cookie_t m_leader;
};

// Qt follows the owners of the selections through XFixes only where the server has it.
bool serverHasXFixes()
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) {
        return false;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    return xfixes != nullptr && xfixes->present != 0;
}

} // namespace

// Sees each XFixes report of a new CLIPBOARD owner just before Qt handles it (and counts the
// change), and keeps the server's time of that ownership: what names the content a change count
// stands for when it is read. Counts, too, every request another program makes of the CLIPBOARD
// while we own it (the server sends requests to the owner only), just before Qt answers it.
class X11Pasteboard::OwnerTimes final : public QAbstractNativeEventFilter {
public:
    OwnerTimes()
    {
        xcb_connection_t* connection = qtConnection();
        const xcb_query_extension_reply_t* xfixes
            = connection ? xcb_get_extension_data(connection, &xcb_xfixes_id) : nullptr;
        if (xfixes == nullptr || xfixes->present == 0) {
            return;
        }
        m_eventType = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 9, "CLIPBOARD"), nullptr),
            &std::free);
        m_clipboard = atom ? atom->atom : XCB_NONE;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_eventType == 0 || m_clipboard == XCB_NONE || eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (request->selection == m_clipboard) {
                ++m_requests;
            }
        } else if ((event->response_type & ~0x80) == m_eventType) {
            const auto* change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (change->selection == m_clipboard) {
                m_latest = change->selection_timestamp;
            }
        }
        return false;
    }

    std::optional<std::uint32_t> latest() const { return m_latest; }
    std::int64_t requests() const { return m_requests; }
    // Whether the requests can be seen at all: the clipboard's name is known.
    bool seesRequests() const { return m_clipboard != XCB_NONE; }

private:
    std::uint8_t m_eventType = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::optional<std::uint32_t> m_latest;
    std::int64_t m_requests = 0;
};


// Qt takes the clipboard at the server time of the last event it handled on its own connection.
// The server ignores a take timed before the current owner's, and Qt only learns of another
// program's take when the main loop next turns: a write of ours made right after another
// program copied (the copy we asked an application for with its copy key, read as soon as the
// clipboard's watch saw it) went out with a time older than that copy's, was ignored, and Qt
// only warned. Before each take, Qt's connection is handed the server's time now, read as the
// time of a property change on a window of our own.
class X11Pasteboard::ServerTime {
public:
    ServerTime()
    {
        if (!m_server.isValid()) {
            return;
        }
        xcb_connection_t* connection = m_server.connection();
        m_window = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, m_server.root(), -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_property = m_server.atom("_PLIM_SERVER_TIME");
        xcb_flush(connection);
    }

    ~ServerTime()
    {
        if (m_window != XCB_NONE) {
            xcb_destroy_window(m_server.connection(), m_window);
            xcb_flush(m_server.connection());
        }
    }
    ServerTime(const ServerTime&) = delete;
    ServerTime& operator=(const ServerTime&) = delete;

    // Hands the server's time now to Qt's connection (which only ever moves its time forward).
    // False where either could not be had.
    bool handToQt()
    {
        const std::optional<std::uint32_t> time = now();
        if (!time) {
            return false;
        }
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (native == nullptr || screen == nullptr) {
            return false;
        }
        const QPlatformNativeInterface::NativeResourceForScreenFunction found
            = native->nativeResourceFunctionForScreen(QByteArrayLiteral("setapptime"));
        if (found == nullptr) {
            return false;
        }
        // The xcb platform's own setter, handed out under the generic type: it takes the screen
        // and the server time.
        using SetTime = void (*)(QScreen*, xcb_timestamp_t);
        const auto setTime = reinterpret_cast<SetTime>(reinterpret_cast<void (*)()>(found));
        setTime(screen, *time);
        return true;
    }

private:
    // Appending nothing to a property still reports the change, with the server's time. The
    // report comes before the answer to the round trip after it, so it is queued by then.
    std::optional<std::uint32_t> now()
    {
        if (m_window == XCB_NONE || m_property == XCB_NONE) {
            return std::nullopt;
        }
        xcb_connection_t* connection = m_server.connection();
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, m_window, m_property, XCB_ATOM_STRING, 8, 0, nullptr);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::optional<std::uint32_t> time;
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (change->window == m_window && change->atom == m_property) {
                    time = change->time;
                }
            }
        }
        return time;
    }

    X11Connection m_server;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
};

// Follows the CLIPBOARD's owners through XFixes on a connection and a thread of its own, so that
// another program's copy is taken in as the X server reports it, whenever the main loop turns:
// each new owner moves the change count, its offer (the targets, a file list, the owner's
// process) is read at once, and the readers attached are handed the change there and then.
// Owners that are windows of Qt's connection are our own writes, counted by clearContents().
// The newest change made before the first reader attached is kept for that reader.
class X11Pasteboard::ChangeWatch {
public:
    // What one change by another program left on the clipboard.
    struct Content {
        std::int64_t changeCount = 0;
        std::uint32_t ownedSince = 0; // the server's time of the change
        QList<X11PasteboardTypes::ItemLayout> layouts; // none once the owner went away
        std::optional<ProcessId> owner;
        std::optional<PasteboardChange::Front> front;
    };

    ChangeWatch(std::shared_ptr<std::atomic<std::int64_t>> changeCount, std::shared_ptr<X11SelectionReader> reader,
        std::function<void()> announce)
        : m_changeCount(std::move(changeCount))
        , m_reader(std::move(reader))
        , m_announce(std::move(announce))
    {
        xcb_connection_t* qt = qtConnection();
        if (qt == nullptr || !m_server.isValid()) {
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(qt);
        m_ownBase = setup->resource_id_base;
        m_ownMask = setup->resource_id_mask;
        xcb_connection_t* connection = m_server.connection();
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        m_clipboard = m_server.atom("CLIPBOARD");
        if (xfixes == nullptr || xfixes->present == 0 || m_clipboard == XCB_NONE) {
            return;
        }
        const std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&std::free)> version(
            xcb_xfixes_query_version_reply(connection,
                xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr),
            &std::free);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (!version || m_wake < 0) {
            return;
        }
        m_eventType = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        // The root's property changes tell when another window comes to the front.
        m_activeWindow = m_server.atom("_NET_ACTIVE_WINDOW");
        const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, m_server.root(), XCB_CW_EVENT_MASK, &rootEvents);
        // Selected before the constructor returns: no change after it goes untold.
        xcb_xfixes_select_selection_input(connection, m_server.root(), m_clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        m_thread = std::thread([this] { run(); });
    }

    ~ChangeWatch()
    {
        if (m_thread.joinable()) {
            m_stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_wake >= 0) {
            ::close(m_wake);
        }
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    bool isWatching() const { return m_thread.joinable(); }

    std::shared_ptr<const Content> current() const
    {
        const std::lock_guard lock(m_currentMutex);
        return m_current;
    }

    // Our take of the clipboard was refused after our clear moved the count to `count`: the
    // content there now stands for that count, unless a newer change came meanwhile.
    void recount(std::int64_t count)
    {
        const std::lock_guard lock(m_currentMutex);
        if (!m_current || m_changeCount->load() != count) {
            return;
        }
        auto content = std::make_shared<Content>(*m_current);
        content->changeCount = count;
        m_current = std::move(content);
    }

    ObserverToken addReader(std::function<void(const PasteboardChange&)> reader, bool withEarlier)
    {
        const std::lock_guard lock(m_readers->mutex);
        const int id = m_readers->nextID++;
        m_readers->handlers.emplace(id, std::move(reader));
        if (!m_readers->attachedOnce) {
            m_readers->attachedOnce = true;
            if (withEarlier && m_readers->earlier) {
                // Handed over on the watch's thread, where it is read.
                m_readers->earlierFor = id;
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
            } else {
                m_readers->earlier.reset();
            }
        }
        // Detaching waits for a call under way: the reader may use what its owner is about to
        // destroy. A token may outlive the pasteboard.
        return ObserverToken([weak = std::weak_ptr<Readers>(m_readers), id] {
            if (const auto readers = weak.lock()) {
                const std::lock_guard detach(readers->mutex);
                readers->handlers.erase(id);
            }
        });
    }

    std::vector<std::shared_ptr<PasteboardReadItem>> items(const Content& content) const
    {
        std::vector<std::shared_ptr<PasteboardReadItem>> out;
        for (const X11PasteboardTypes::ItemLayout& layout : content.layouts) {
            out.push_back(std::make_shared<ForeignItem>(
                layout, m_changeCount, content.changeCount, m_reader, content.ownedSince));
        }
        return out;
    }

private:
    void run()
    {
        xcb_connection_t* connection = m_server.connection();
        std::array<pollfd, 2> descriptors {
            pollfd { xcb_get_file_descriptor(connection), POLLIN, 0 },
            pollfd { m_wake, POLLIN, 0 },
        };
        for (;;) {
            while (const Event event = nextEvent()) {
                if ((event->response_type & ~0x80) == m_eventType) {
                    changed(*reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get()));
                }
            }
            if (xcb_connection_has_error(connection) != 0) {
                return;
            }
            ::poll(descriptors.data(), descriptors.size(), -1);
            if ((descriptors[1].revents & POLLIN) != 0) {
                std::uint64_t woken = 0;
                [[maybe_unused]] const auto read = ::read(m_wake, &woken, sizeof woken);
                if (m_stopping) {
                    return;
                }
                handOverEarlier();
            }
        }
    }

    // Hands the change made before the first reader attached to that reader, if it is still the
    // content: a newer change, or our own write, has made its items answer nothing.
    void handOverEarlier()
    {
        const std::lock_guard lock(m_readers->mutex);
        const std::shared_ptr<const Content> earlier = std::exchange(m_readers->earlier, nullptr);
        const auto reader = m_readers->handlers.find(m_readers->earlierFor);
        if (!earlier || reader == m_readers->handlers.end() || earlier->changeCount != m_changeCount->load()) {
            return;
        }
        reader->second(changeOf(*earlier));
    }

    PasteboardChange changeOf(const Content& content) const
    {
        PasteboardChange change;
        change.changeCount = content.changeCount;
        change.items = items(content);
        change.owner = content.owner;
        change.front = content.front;
        return change;
    }

    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

    // The events looked at ahead of their turn come first, in the order the server made them.
    Event nextEvent()
    {
        if (!m_ahead.empty()) {
            Event event = std::move(m_ahead.front());
            m_ahead.pop_front();
            return event;
        }
        return Event(xcb_poll_for_event(m_server.connection()), &std::free);
    }

    // The window in front as a copy whose events are being handled was made: the one in front
    // now, unless the server told of another coming to the front since the copy (among the
    // events after it, which a round trip has all queued by its answer). Those events stay
    // queued for their turn.
    PasteboardChange::Front frontAtCopy()
    {
        PasteboardChange::Front front;
        if (m_activeWindow == XCB_NONE) {
            front.changed = true;
            return front;
        }
        const std::optional<std::uint32_t> active
            = m_server.cardinal(m_server.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_server.connection())) {
            m_ahead.emplace_back(event, &std::free);
        }
        for (const Event& event : m_ahead) {
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
                if (property.window == m_server.root() && property.atom == m_activeWindow) {
                    front.changed = true;
                    return front;
                }
            }
        }
        if (active && *active != XCB_NONE) {
            // Asked once per window in front: copies in a row are mostly made in one.
            if (*active != m_frontWindow) {
                m_frontWindow = *active;
                m_frontProcess = OwnerProcessQuestion(m_server, *active).answer();
            }
            front.process = m_frontProcess;
        }
        return front;
    }

    bool isOurs(std::uint32_t window) const { return (window & ~m_ownMask) == m_ownBase; }

    void changed(const xcb_xfixes_selection_notify_event_t& event)
    {
        if (event.selection != m_clipboard
            || (event.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && event.owner != XCB_NONE
                && isOurs(event.owner))) {
            return;
        }
        auto content = std::make_shared<Content>();
        content->ownedSince = event.selection_timestamp;
        if (event.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && event.owner != XCB_NONE) {
            OwnerProcessQuestion owner(m_server, event.owner);
            content->layouts = offer(content->ownedSince);
            content->owner = owner.answer();
            // A copy whose owner names no process is credited to the window in front, which
            // must be the one in front when the copy was made.
            if (!content->owner) {
                content->front = frontAtCopy();
            }
        }
        {
            // The count moves with the content it stands for, so that whoever sees it moved
            // reads what the owner offered.
            const std::lock_guard lock(m_currentMutex);
            content->changeCount = ++*m_changeCount;
            m_current = content;
        }
        {
            const std::lock_guard lock(m_readers->mutex);
            // Newer than any change kept for the first reader: that one's items answer nothing now.
            m_readers->earlier.reset();
            if (!m_readers->attachedOnce) {
                m_readers->earlier = content;
            } else if (!m_readers->handlers.empty()) {
                const PasteboardChange change = changeOf(*content);
                for (const auto& [id, reader] : m_readers->handlers) {
                    reader(change);
                }
            }
        }
        m_announce();
    }

    // The owner's formats, as MIME types, and the items they make.
    QList<X11PasteboardTypes::ItemLayout> offer(std::uint32_t ownedSince)
    {
        const X11SelectionReader::Reply targets
            = m_reader->read({ QStringLiteral("TARGETS") }, maxTargetsBytes, ownedSince);
        if (targets.data.status != PasteboardData::Status::read) {
            return {};
        }
        std::vector<xcb_atom_t> atoms(std::size_t(targets.data.bytes.size()) / sizeof(xcb_atom_t));
        std::memcpy(atoms.data(), targets.data.bytes.constData(), atoms.size() * sizeof(xcb_atom_t));
        QStringList formats;
        for (const QByteArray& name : atomNames(atoms)) {
            const QString format = formatOf(name);
            if (!format.isEmpty() && !formats.contains(format)) {
                formats.append(format);
            }
        }
        std::optional<QByteArray> uriList;
        if (formats.contains(QLatin1StringView("text/uri-list"))) {
            const X11SelectionReader::Reply reply
                = m_reader->read({ QStringLiteral("text/uri-list") }, X11Pasteboard::maxURIListBytes, ownedSince);
            if (reply.data.status == PasteboardData::Status::read) {
                uriList = reply.data.bytes;
            }
        }
        return X11PasteboardTypes::layout(formats, uriList);
    }

    // The MIME format a target is offered as, as Qt names it; empty for the pictures and text
    // encodings that are not read.
    static QString formatOf(const QByteArray& target)
    {
        if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT") {
            return QStringLiteral("text/plain");
        }
        if (target.isEmpty() || target == "COMPOUND_TEXT" || target == "PIXMAP" || target == "BITMAP"
            || target == "text/x-moz-url") {
            return {};
        }
        return QString::fromLatin1(target);
    }

    // The names of `atoms`, asked of the server once each, in one round trip for all unknown.
    QList<QByteArray> atomNames(const std::vector<xcb_atom_t>& atoms)
    {
        xcb_connection_t* connection = m_server.connection();
        std::map<xcb_atom_t, xcb_get_atom_name_cookie_t> asked;
        for (const xcb_atom_t atom : atoms) {
            if (atom != XCB_NONE && !m_atomNames.contains(atom) && !asked.contains(atom)) {
                asked.emplace(atom, xcb_get_atom_name(connection, atom));
            }
        }
        for (const auto& [atom, cookie] : asked) {
            const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
                xcb_get_atom_name_reply(connection, cookie, nullptr), &std::free);
            m_atomNames.emplace(atom,
                reply ? QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                      : QByteArray());
        }
        QList<QByteArray> names;
        for (const xcb_atom_t atom : atoms) {
            if (const auto found = m_atomNames.find(atom); found != m_atomNames.end()) {
                names.append(found->second);
            }
        }
        return names;
    }

    static constexpr std::int64_t maxTargetsBytes = 64 * 1024;

    std::shared_ptr<std::atomic<std::int64_t>> m_changeCount;
    std::shared_ptr<X11SelectionReader> m_reader;
    std::function<void()> m_announce;
    X11Connection m_server;
    std::uint32_t m_ownBase = 0;
    std::uint32_t m_ownMask = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::uint8_t m_eventType = 0;
    xcb_atom_t m_activeWindow = XCB_NONE;
    // Events taken off the connection to look past a copy, still to be handled (the watch's
    // thread only).
    std::deque<Event> m_ahead;
    // The window last seen in front and the process it names (the watch's thread only).
    std::uint32_t m_frontWindow = XCB_NONE;
    std::optional<ProcessId> m_frontProcess;
    int m_wake = -1; // wakes the thread: to stop, or to hand over the earlier change
    std::atomic<bool> m_stopping = false;
    std::map<xcb_atom_t, QByteArray> m_atomNames; // the watch's thread only
    mutable std::mutex m_currentMutex;
    std::shared_ptr<const Content> m_current;
    struct Readers {
        std::mutex mutex; // held while readers are called
        int nextID = 0;
        std::map<int, std::function<void(const PasteboardChange&)>> handlers;
        bool attachedOnce = false;
        // The newest change made before the first reader attached, and that reader's id once it
        // asked for it.
        std::shared_ptr<const Content> earlier;
        int earlierFor = -1;
    };
    std::shared_ptr<Readers> m_readers = std::make_shared<Readers>();
    std::thread m_thread; // last: started once all the rest is made
};

X11Pasteboard::X11Pasteboard()
    : m_clipboard(QGuiApplication::clipboard())
    , m_reader(std::make_shared<X11SelectionReader>())
    , m_announces(serverHasXFixes())
    , m_ownerTimes(std::make_unique<OwnerTimes>())
    , m_serverTime(std::make_unique<ServerTime>())
{
    QGuiApplication::instance()->installNativeEventFilter(m_ownerTimes.get());
    if (m_announces) {
        m_watch = std::make_unique<ChangeWatch>(m_changeCount, m_reader, [this] { announceChange(); });
    }
    if (m_watch && m_watch->isWatching()) {
        return;
    }
    m_watch.reset();
    m_connection = QObject::connect(m_clipboard, &QClipboard::changed, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_writing) {
            ++*m_changeCount;
            m_ownedSince = m_ownerTimes->latest();
            announceChange();
        }
    });
}

bool X11Pasteboard::readsChanges() const
{
    return m_watch != nullptr;
}

ObserverToken X11Pasteboard::readChanges(std::function<void(const PasteboardChange&)> reader, bool withEarlier)
{
    if (!m_watch) {
        return {};
    }
    return m_watch->addReader(std::move(reader), withEarlier);
}

ObserverToken X11Pasteboard::observeChanges(std::function<void()> handler)
{
    if (!m_announces) {
        return {};
    }
    const int id = m_observers->nextID++;
    m_observers->handlers.emplace(id, std::move(handler));
    return ObserverToken([weak = std::weak_ptr<Observers>(m_observers), id] {
        if (const auto observers = weak.lock()) {
            observers->handlers.erase(id);
        }
    });
}

void X11Pasteboard::announceChange()
{
    if (!m_announces) {
        return;
    }
    // On a later turn of the main loop: the handlers read the pasteboard, and Qt is still inside
    // its own event handling here, or this is the watch's thread.
    QMetaObject::invokeMethod(
        m_clipboard,
        [weak = std::weak_ptr<Observers>(m_observers)] {
            const auto observers = weak.lock();
            if (!observers || observers->handlers.empty()) {
                return;
            }
            // A handler may detach others, or itself: each one still attached is called.
            const auto handlers = observers->handlers;
            for (const auto& [id, handler] : handlers) {
                if (observers->handlers.count(id) != 0) {
                    handler();
                }
            }
        },
        Qt::QueuedConnection);
}

X11Pasteboard::~X11Pasteboard()
{
    m_watch.reset();
    QObject::disconnect(m_connection);
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(m_ownerTimes.get());
    }
}

bool X11Pasteboard::ownsContent() const
{
    return m_clipboard->ownsClipboard()
        && dynamic_cast<const OwnMimeData*>(m_clipboard->mimeData(QClipboard::Clipboard)) != nullptr;
}

QStringList X11Pasteboard::types() const
{
    QStringList out;
    for (const auto& item : items()) {
        for (const QString& type : item->types()) {
            if (!out.contains(type)) {
                out.append(type);
            }
        }
    }
    return out;
}

bool X11Pasteboard::ownIsCurrent(std::optional<std::int64_t> latestForeign) const
{
    if (!m_watch) {
        return ownsContent();
    }
    // The change count tells whose content came last, whenever Qt learns that it lost ours.
    return m_ownCount && (!latestForeign || *m_ownCount > *latestForeign);
}

std::vector<std::unique_ptr<PasteboardReadItem>> X11Pasteboard::items() const
{
    std::vector<std::unique_ptr<PasteboardReadItem>> out;
    const auto latest = m_watch ? m_watch->current() : nullptr;
    if (!ownIsCurrent(countOf(latest)) && latest) {
        for (const X11PasteboardTypes::ItemLayout& layout : latest->layouts) {
            out.push_back(std::make_unique<ForeignItem>(
                layout, m_changeCount, latest->changeCount, m_reader, latest->ownedSince));
        }
        return out;
    }
    if (ownIsCurrent(countOf(latest))) {
        for (const PasteboardItem& item : m_ownItems) {
            out.push_back(std::make_unique<OwnItem>(item, m_changeCount));
        }
        return out;
    }
    for (X11PasteboardTypes::ItemLayout& layout : foreignLayout(*m_reader)) {
        out.push_back(std::make_unique<ForeignItem>(
            std::move(layout), m_changeCount, m_changeCount->load(), m_reader, m_ownedSince));
    }
    return out;
}

bool X11Pasteboard::takeOwnership()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_serverTime->handToQt();
        auto* mime = new OwnMimeData;
        for (const auto& [format, data] : X11PasteboardTypes::merged(m_ownItems)) {
            mime->setData(format, data);
        }
        // Qt reports our own ownership change at once, inside this call; that change is counted by
        // clearContents() instead.
        m_writing = true;
        m_clipboard->setMimeData(mime, QClipboard::Clipboard);
        m_writing = false;
        // Qt keeps our content even when the server ignored the take; whether the server names
        // Qt's window as the owner is asked of the server.
        if (ownsContent()) {
            return true;
        }
    }
    return false;
}

void X11Pasteboard::refused()
{
    m_ownItems.clear();
    m_ownCount.reset();
    if (m_watch) {
        m_watch->recount(m_changeCount->load());
    }
}

std::int64_t X11Pasteboard::clearContents()
{
    m_ownItems.clear();
    m_ownCount = ++*m_changeCount;
    if (!takeOwnership()) {
        refused();
    }
    return m_changeCount->load();
}

bool X11Pasteboard::writeObjects(const QList<PasteboardItem>& items)
{
    if (!ownIsCurrent(countOf(m_watch ? m_watch->current() : nullptr))) {
        // Another program wrote since our last clear: what we had is no longer on the clipboard.
        m_ownItems.clear();
    }
    m_ownItems.append(items);
    if (!takeOwnership()) {
        refused();
        return false;
    }
    if (!m_ownCount) {
        // The clear before was refused: this take is the new content, counted here.
        m_ownCount = ++*m_changeCount;
    }
    return true;
}

std::optional<std::int64_t> X11Pasteboard::requestsForOwnContent() const
{
    if (!m_ownerTimes->seesRequests()) {
        return std::nullopt;
    }
    return m_ownerTimes->requests();
}

std::optional<ProcessId> X11Pasteboard::ownerProcess() const
{
    const auto latest = m_watch ? m_watch->current() : nullptr;
    if (ownIsCurrent(countOf(latest))) {
        return std::nullopt;
    }
    if (latest) {
        return latest->owner;
    }
    if (!m_properties) {
        m_properties = std::make_unique<X11Connection>();
    }
    if (!m_properties->isValid()) {
        return std::nullopt;
    }
    xcb_connection_t* c = m_properties->connection();
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            c, xcb_get_selection_owner(c, m_properties->atom("CLIPBOARD")), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return OwnerProcessQuestion(*m_properties, owner->owner).answer();
}

} // namespace plim
