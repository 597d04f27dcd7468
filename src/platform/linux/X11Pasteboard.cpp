#include "platform/linux/X11Pasteboard.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11PasteboardTypes.h"
#include "platform/linux/X11SelectionReader.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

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
        std::shared_ptr<const std::atomic<std::int64_t>> changeCount,
        std::shared_ptr<X11SelectionReader> reader, std::optional<std::uint32_t> ownedSince)
        : m_layout(std::move(layout))
        , m_changeCount(std::move(changeCount))
        , m_seenCount(m_changeCount->load())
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

X11Pasteboard::X11Pasteboard()
    : m_clipboard(QGuiApplication::clipboard())
    , m_reader(std::make_shared<X11SelectionReader>())
    , m_announces(serverHasXFixes())
    , m_ownerTimes(std::make_unique<OwnerTimes>())
{
    QGuiApplication::instance()->installNativeEventFilter(m_ownerTimes.get());
    m_connection = QObject::connect(m_clipboard, &QClipboard::changed, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_writing) {
            ++*m_changeCount;
            m_ownedSince = m_ownerTimes->latest();
            announceChange();
        }
    });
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
    if (!m_announces || m_observers->handlers.empty()) {
        return;
    }
    // On a later turn: the handlers read the pasteboard, and Qt is still inside its own event
    // handling here.
    QMetaObject::invokeMethod(
        m_clipboard,
        [weak = std::weak_ptr<Observers>(m_observers)] {
            const auto observers = weak.lock();
            if (!observers) {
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

std::vector<std::unique_ptr<PasteboardReadItem>> X11Pasteboard::items() const
{
    std::vector<std::unique_ptr<PasteboardReadItem>> out;
    if (ownsContent()) {
        for (const PasteboardItem& item : m_ownItems) {
            out.push_back(std::make_unique<OwnItem>(item, m_changeCount));
        }
        return out;
    }
    for (X11PasteboardTypes::ItemLayout& layout : foreignLayout(*m_reader)) {
        out.push_back(
            std::make_unique<ForeignItem>(std::move(layout), m_changeCount, m_reader, m_ownedSince));
    }
    return out;
}

void X11Pasteboard::takeOwnership()
{
    auto* mime = new OwnMimeData;
    for (const auto& [format, data] : X11PasteboardTypes::merged(m_ownItems)) {
        mime->setData(format, data);
    }
    // Qt reports our own ownership change at once, inside this call; that change is counted by
    // clearContents() instead.
    m_writing = true;
    m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    m_writing = false;
}

std::int64_t X11Pasteboard::clearContents()
{
    m_ownItems.clear();
    takeOwnership();
    return ++*m_changeCount;
}

bool X11Pasteboard::writeObjects(const QList<PasteboardItem>& items)
{
    if (!ownsContent()) {
        // Another program wrote since our last clear: what we had is no longer on the clipboard.
        m_ownItems.clear();
    }
    m_ownItems.append(items);
    takeOwnership();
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
    if (ownsContent()) {
        return std::nullopt;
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
    // Toolkits often keep the selection on a hidden window of their own that carries no
    // properties, and name the process on the client leader it points to.
    std::vector<std::uint32_t> windows { owner->owner };
    if (const auto leader = m_properties->cardinal(owner->owner, "WM_CLIENT_LEADER", XCB_ATOM_WINDOW);
        leader && *leader != owner->owner) {
        windows.push_back(*leader);
    }
    for (const std::uint32_t window : windows) {
        if (const auto pid = m_properties->cardinal(window, "_NET_WM_PID", XCB_ATOM_CARDINAL); pid && *pid > 0) {
            return ProcessId(*pid);
        }
    }
    return std::nullopt;
}

} // namespace plim
