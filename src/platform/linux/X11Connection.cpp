/*
 * Opens a private xcb connection and wraps its request and reply pairs in blocking calls that read
 * window properties and send messages to the root window. Property reads resolve the property's
 * name through the shared atom cache, then fetch the value and check its type and format before
 * copying it out. A mutex guards the cache alone, since xcb does its own locking. A connection
 * that failed to open, or broke later, makes the calls answer empty or do nothing.
 */
#include "platform/linux/X11Connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>

namespace plim {

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Long enough for any window list or work area a desktop has (in 32-bit units).
constexpr std::uint32_t maximumPropertyLength = 1 << 20;

} // namespace

// On failure m_root stays 0, which isValid() reports. xcb_connect() gives back a connection object
// even then, and the destructor must still disconnect it.
X11Connection::X11Connection(const QByteArray& displayName)
{
    int screenNumber = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection) != 0) {
        return;
    }
    // The display name also picks the screen: ":0.1" sets screenNumber to 1, so the loop stops at
    // the second root.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber) {
            m_root = screens.data->root;
            break;
        }
    }
}

X11Connection::~X11Connection()
{
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

bool X11Connection::isValid() const
{
    return m_connection != nullptr && xcb_connection_has_error(m_connection) == 0 && m_root != 0;
}

// The lock is not held during the round trip, so two threads may intern the same new name at once.
// The server gives both the same atom, and the second emplace changes nothing. Failures are not
// cached, so a later call asks again.
std::uint32_t X11Connection::atom(const char* name) const
{
    if (!isValid()) {
        return 0;
    }
    const QByteArray key(name);
    {
        std::lock_guard lock(m_atomsMutex);
        if (const auto found = m_atoms.find(key); found != m_atoms.end()) {
            return found->second;
        }
    }
    // The 0 is only_if_exists: the server creates an atom it does not know yet, rather than
    // answering none.
    const auto cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(key.size()), key.constData());
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    if (!reply) {
        return 0;
    }
    std::lock_guard lock(m_atomsMutex);
    m_atoms.emplace(key, reply->atom);
    return reply->atom;
}

std::optional<std::vector<std::uint32_t>> X11Connection::cardinals(std::uint32_t window, const char* property,
    std::uint32_t type) const
{
    const std::uint32_t name = atom(property);
    if (name == 0) {
        return std::nullopt;
    }
    const auto cookie = xcb_get_property(m_connection, 0, window, name, type, 0, maximumPropertyLength);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    // A missing property comes back with type and format 0, and one of another type with its real
    // type and no data. Both end here as absent.
    if (!reply || reply->type != type || reply->format != 32) {
        return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are three values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

std::optional<std::uint32_t> X11Connection::cardinal(std::uint32_t window, const char* property,
    std::uint32_t type) const
{
    const auto values = cardinals(window, property, type);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

std::optional<QByteArray> X11Connection::bytes(std::uint32_t window, const char* property, std::uint32_t type) const
{
    const std::uint32_t name = atom(property);
    if (name == 0) {
        return std::nullopt;
    }
    const auto cookie = xcb_get_property(m_connection, 0, window, name, type, 0, maximumPropertyLength);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != 8) {
        return std::nullopt;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}

std::optional<QString> X11Connection::windowTitle(std::uint32_t window) const
{
    // If the UTF8_STRING atom cannot be had, its 0 asks for any type, which the check in bytes()
    // then refuses, so WM_NAME is tried. A present but empty _NET_WM_NAME still wins.
    if (const auto utf8 = bytes(window, "_NET_WM_NAME", atom("UTF8_STRING"))) {
        return QString::fromUtf8(*utf8);
    }
    if (const auto latin1 = bytes(window, "WM_NAME", XCB_ATOM_STRING)) {
        return QString::fromLatin1(*latin1);
    }
    return std::nullopt;
}

void X11Connection::sendRootMessage(std::uint32_t window, const char* type, std::uint32_t data0,
    std::uint32_t data1, std::uint32_t data2) const
{
    if (!isValid()) {
        return;
    }
    xcb_client_message_event_t event;
    // Clears the data words not set below, so no stack contents go to the server.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // The window the message is about; the event itself is delivered to the root.
    event.window = window;
    event.type = atom(type);
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = data2;
    // These masks select the clients watching the root's children, the window manager among them.
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void X11Connection::flush() const
{
    if (isValid()) {
        xcb_flush(m_connection);
    }
}

xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace plim
