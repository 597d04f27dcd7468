#include "platform/linux/X11SelectionReader.h"

#include "platform/linux/X11Connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xproto.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;
using Event = Owned<xcb_generic_event_t>;
using Deadline = std::chrono::steady_clock::time_point;

// The property on our window that the owner writes its answer to.
constexpr const char* answerProperty = "PLIM_SELECTION";

// Whether server time `a` comes after `b`; the times wrap around every 49 days.
bool isLater(std::uint32_t a, std::uint32_t b)
{
    return std::int32_t(a - b) > 0;
}

// The first event that `wanted` accepts, or none when the deadline passes, the connection
// breaks or `gone` says the content asked for is no longer there. Other events are dropped: the
// window is ours alone and lives for one read.
Event waitFor(xcb_connection_t* connection, Deadline deadline,
    const std::function<bool(const xcb_generic_event_t&)>& wanted,
    const std::function<bool(const xcb_generic_event_t&)>& gone)
{
    for (;;) {
        while (Event event { xcb_poll_for_event(connection) }) {
            if (gone(*event)) {
                return nullptr;
            }
            if (wanted(*event)) {
                return event;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            return nullptr;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        pollfd descriptor { xcb_get_file_descriptor(connection), POLLIN, 0 };
        ::poll(&descriptor, 1, int(left.count()));
    }
}

int eventType(const xcb_generic_event_t& event)
{
    return event.response_type & ~0x80;
}

// A window of our own for one read: input only, never shown, told about its property changes.
class ReadWindow {
public:
    ReadWindow(xcb_connection_t* connection, std::uint32_t root)
        : m_connection(connection)
        , m_window(xcb_generate_id(connection))
    {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    ~ReadWindow()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;

    xcb_window_t id() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
};

Owned<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
    bool remove, std::uint32_t offset, std::uint32_t length)
{
    const auto cookie = xcb_get_property(
        connection, remove ? 1 : 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, offset, length);
    return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr));
}

// The most read, in 32-bit units, with the size of an answer: 64 KB.
constexpr std::uint32_t firstPieceUnits = 16 * 1024;

} // namespace

std::uint32_t X11SelectionReader::unitsFor(std::int64_t bytes)
{
    // Bounded before the rounding: a size without limit (PasteboardReadItem::noLimit) would
    // overflow it.
    const std::int64_t bounded = std::clamp<std::int64_t>(bytes, 0, std::int64_t(wholeProperty) * 4);
    return std::uint32_t((bounded + 3) / 4);
}

X11SelectionReader::X11SelectionReader(int timeoutMilliseconds, QByteArray displayName)
    : m_timeoutMilliseconds(timeoutMilliseconds)
    , m_displayName(std::move(displayName))
{
    // Following the owner's changes from now on, a read knows of every one since the content it
    // asks for was counted.
    const std::lock_guard lock(m_mutex);
    connected();
}

X11SelectionReader::~X11SelectionReader() = default;

QByteArray X11SelectionReader::typeName(xcb_connection_t* connection, std::uint32_t atom) const
{
    if (atom == XCB_NONE) {
        return {};
    }
    {
        const std::lock_guard lock(m_typeNamesMutex);
        if (const auto known = m_typeNames.find(atom); known != m_typeNames.end()) {
            return known->second;
        }
    }
    const Owned<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply) {
        return {};
    }
    QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    const std::lock_guard lock(m_typeNamesMutex);
    m_typeNames.emplace(atom, name);
    return name;
}

bool X11SelectionReader::connected()
{
    if (m_connection && m_connection->isValid()) {
        return true;
    }
    m_connection = std::make_unique<X11Connection>(m_displayName);
    m_shared = OwnerChanges {};
    if (!m_connection->isValid()) {
        return false;
    }
    m_shared = followOwnerChanges(*m_connection);
    return true;
}

X11SelectionReader::OwnerChanges X11SelectionReader::followOwnerChanges(X11Connection& server)
{
    xcb_connection_t* connection = server.connection();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const xcb_atom_t clipboard = server.atom("CLIPBOARD");
    if (xfixes == nullptr || xfixes->present == 0 || clipboard == XCB_NONE) {
        return {};
    }
    // The extension answers nothing before its version is asked.
    const Owned<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    if (!version) {
        return {};
    }
    xcb_xfixes_select_selection_input(connection, server.root(), clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);
    OwnerChanges changes;
    changes.eventType = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    return changes;
}

X11SelectionReader::Reply X11SelectionReader::read(
    const QStringList& targets, std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince)
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        if (!connected()) {
            return {};
        }
        return readFirst(*m_connection, m_shared, targets, maxBytes, ownedSince);
    }
    // Events of one connection are read by one waiter at a time; rather than wait for a long
    // transfer elsewhere to end, this read talks to the server on its own. Changes of the owner
    // made before it began are unknown to it; those during the read are still seen.
    X11Connection own(m_displayName);
    if (!own.isValid()) {
        return {};
    }
    OwnerChanges changes = followOwnerChanges(own);
    return readFirst(own, changes, targets, maxBytes, ownedSince);
}

X11SelectionReader::Reply X11SelectionReader::readFirst(X11Connection& connection, OwnerChanges& changes,
    const QStringList& targets, std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince) const
{
    changes.overtaken = false;
    for (const QString& target : targets) {
        Reply reply = readTarget(connection, changes, target, maxBytes, ownedSince);
        // Another target would be asked of the new owner.
        if (reply.data.status != PasteboardData::Status::absent || changes.overtaken) {
            return reply;
        }
    }
    return {};
}

X11SelectionReader::Reply X11SelectionReader::readTarget(X11Connection& server, OwnerChanges& changes,
    const QString& target, std::int64_t maxBytes, std::optional<std::uint32_t> ownedSince) const
{
    xcb_connection_t* connection = server.connection();
    const xcb_atom_t clipboard = server.atom("CLIPBOARD");
    const xcb_atom_t targetAtom = server.atom(target.toLatin1().constData());
    const xcb_atom_t answer = server.atom(answerProperty);
    const xcb_atom_t incremental = server.atom("INCR");
    if (clipboard == XCB_NONE || targetAtom == XCB_NONE || answer == XCB_NONE || incremental == XCB_NONE) {
        return {};
    }
    const auto timeout = std::chrono::milliseconds(m_timeoutMilliseconds);

    // The conversion's request, once sent: the server numbers each event with the last request of
    // ours it had handled when it made the event.
    std::optional<std::uint16_t> asked;
    // Whether the event tells of an owner newer than the one whose content is asked for. It is
    // then gone: even the same program, taking the selection again, answers with its new content.
    const auto newerOwner = [&](const xcb_generic_event_t& event) {
        if (changes.eventType == 0 || eventType(event) != changes.eventType) {
            return false;
        }
        const auto& change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (change.selection == clipboard) {
            if (!changes.latest || isLater(change.selection_timestamp, *changes.latest)) {
                changes.latest = change.selection_timestamp;
            }
            // A change the server made after it took the request is newer than the owner asked,
            // even within the same millisecond of its clock, where the times cannot tell them
            // apart (a program that copies again as it is asked).
            if (ownedSince && asked && std::uint16_t(change.sequence - *asked) < 0x8000) {
                changes.overtaken = true;
            }
        }
        return changes.overtaken || (ownedSince && changes.latest && isLater(*changes.latest, *ownedSince));
    };
    const auto none = [](const xcb_generic_event_t&) { return false; };

    // A newer owner seen already, by an earlier read or announced since, answers nothing of the
    // content asked for, whichever target is asked.
    while (Event event { xcb_poll_for_event(connection) }) {
        newerOwner(*event);
    }
    if (ownedSince && changes.latest && isLater(*changes.latest, *ownedSince)) {
        return {};
    }
    const ReadWindow window(connection, server.root());
    asked = std::uint16_t(
        xcb_convert_selection(connection, window.id(), clipboard, targetAtom, answer, XCB_CURRENT_TIME).sequence);
    xcb_flush(connection);

    // The owner writes the answer before it says so, and the server hands us its events in the
    // order it made them: a newer owner announced before the answer came, whether it took the
    // selection before the request or while it waited, may have made that answer. Announcements
    // of owners up to the one asked for are passed by.
    const Event notified = waitFor(
        connection, std::chrono::steady_clock::now() + timeout,
        [&](const xcb_generic_event_t& event) {
            if (eventType(event) != XCB_SELECTION_NOTIFY) {
                return false;
            }
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return notify.requestor == window.id() && notify.selection == clipboard;
        },
        newerOwner);
    if (!notified || reinterpret_cast<const xcb_selection_notify_event_t&>(*notified).property == XCB_NONE) {
        return {};
    }

    // The size first, with the start of the data in the same request: a small answer comes
    // whole, and a large one is refused before any more of it is fetched.
    const std::uint32_t firstUnits = std::uint32_t(std::clamp<std::int64_t>(unitsFor(maxBytes), 1, firstPieceUnits));
    const auto head = property(connection, window.id(), answer, false, 0, firstUnits);
    if (!head) {
        return {};
    }
    const QByteArray type = typeName(connection, head->type);

    if (head->type != incremental) {
        const std::int64_t first = xcb_get_property_value_length(head.get());
        const std::int64_t size = first + head->bytes_after;
        if (size > maxBytes) {
            return { PasteboardData::tooLargeAt(size), type };
        }
        QByteArray bytes(static_cast<const char*>(xcb_get_property_value(head.get())), first);
        if (head->bytes_after > 0) {
            const auto rest = property(
                connection, window.id(), answer, true, std::uint32_t(first / 4), unitsFor(head->bytes_after));
            if (!rest) {
                return {};
            }
            bytes.append(static_cast<const char*>(xcb_get_property_value(rest.get())),
                xcb_get_property_value_length(rest.get()));
        }
        return { PasteboardData::found(std::move(bytes)), type };
    }

    // An incremental transfer: the owner states a lower bound of the size, then hands the data
    // over in pieces, each written to the property after we delete the one before.
    const auto& bound = head;
    if (xcb_get_property_value_length(bound.get()) >= 4) {
        std::uint32_t lowerBound = 0;
        std::memcpy(&lowerBound, xcb_get_property_value(bound.get()), sizeof lowerBound);
        if (std::int64_t(lowerBound) > maxBytes) {
            return { PasteboardData::tooLargeAt(lowerBound), type };
        }
    }
    QByteArray data;
    QByteArray dataType;
    xcb_delete_property(connection, window.id(), answer);
    xcb_flush(connection);
    for (;;) {
        const Event written = waitFor(
            connection, std::chrono::steady_clock::now() + timeout,
            [&](const xcb_generic_event_t& event) {
                if (eventType(event) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                return change.window == window.id() && change.atom == answer
                    && change.state == XCB_PROPERTY_NEW_VALUE;
            },
            none);
        if (!written) {
            return {};
        }
        // A piece is no longer than the largest request the server takes; ask for all of it.
        const auto piece = property(connection, window.id(), answer, true, 0, wholeProperty);
        xcb_flush(connection);
        if (!piece) {
            return {};
        }
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0) {
            return { PasteboardData::found(std::move(data)), dataType };
        }
        if (data.size() + length > maxBytes) {
            // Dropping the window ends the transfer for the owner.
            return { PasteboardData::tooLargeAt(data.size() + length), dataType };
        }
        if (data.isEmpty()) {
            dataType = typeName(connection, piece->type);
        }
        data.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
    }
}

} // namespace plim
