#include "platform/linux/X11RootEvents.h"

#include <QSocketNotifier>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

} // namespace

X11RootEvents::X11RootEvents(const QByteArray& displayName, QObject* parent)
    : QObject(parent)
{
    int screenNumber = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection) != 0) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber) {
            m_root = screens.data->root;
        }
    }
    const xcb_window_t root = m_root;
    // Adding to the root's event mask is per client: this connection's own selection.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        m_hasRandr = true;
        m_randrEventBase = randr->first_event;
        xcb_randr_select_input(m_connection, root,
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    xcb_flush(m_connection);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RootEvents::drain);
}

X11RootEvents::~X11RootEvents()
{
    delete m_notifier;
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

bool X11RootEvents::isValid() const
{
    return m_connection != nullptr && xcb_connection_has_error(m_connection) == 0;
}

int X11RootEvents::addListener(Listener listener)
{
    const int id = m_nextID++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void X11RootEvents::removeListener(int id)
{
    m_listeners.erase(id);
}

bool X11RootEvents::watchSelectionOwner(std::uint32_t selection)
{
    if (!isValid() || selection == XCB_NONE) {
        return false;
    }
    if (!m_xfixesEventBase) {
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes == nullptr || xfixes->present == 0) {
            return false;
        }
        // The server answers a client's XFixes requests only once it has told its version.
        const std::unique_ptr<xcb_xfixes_query_version_reply_t, FreeDeleter> version(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (!version) {
            return false;
        }
        m_xfixesEventBase = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    }
    // Checked, so the server has taken the request when this returns: an owner the caller reads
    // next (on any connection) is then either the one it reads or announced after it.
    const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(m_connection,
        xcb_xfixes_select_selection_input_checked(m_connection, m_root, selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE)));
    // The reply waited for may have brought events along, past the socket notifier.
    QMetaObject::invokeMethod(this, &X11RootEvents::drain, Qt::QueuedConnection);
    return !error;
}

bool X11RootEvents::watchWindowProperties(std::uint32_t window)
{
    if (!isValid() || window == XCB_WINDOW_NONE) {
        return false;
    }
    // Checked, so a change the caller reads after this returns is either read or announced.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask)));
    QMetaObject::invokeMethod(this, &X11RootEvents::drain, Qt::QueuedConnection);
    return !error;
}

void X11RootEvents::drain()
{
    if (!isValid()) {
        return;
    }
    while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> event { xcb_poll_for_event(m_connection) }) {
        const std::uint8_t type = event->response_type & 0x7f;
        std::optional<std::uint32_t> changed;
        if (type == XCB_PROPERTY_NOTIFY) {
            changed = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->atom;
        } else if (m_xfixesEventBase && type == *m_xfixesEventBase) {
            changed = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event.get())->selection;
        } else if (type == XCB_CONFIGURE_NOTIFY
            || (m_hasRandr
                && (type == m_randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY
                    || type == m_randrEventBase + XCB_RANDR_NOTIFY))) {
            changed = 0;
        }
        if (!changed) {
            continue;
        }
        // A listener may remove listeners: call each one still there, from a copy.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            if (m_listeners.count(id) != 0) {
                listener(*changed);
            }
        }
    }
}

} // namespace plim
