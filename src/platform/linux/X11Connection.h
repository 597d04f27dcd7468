#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace plim {

// A connection of our own to the X server, for reading the desktop's state (window list, screens,
// workspace properties) and asking the window manager for things. It is separate from Qt's, so it
// may be used from any thread (xcb is thread-safe) and never takes events meant for Qt's windows.
// Atoms are interned once and kept. Nothing throws: a failed request answers absent or empty.
class X11Connection {
public:
    // `displayName` empty for $DISPLAY.
    explicit X11Connection(const QByteArray& displayName = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isValid() const;
    xcb_connection_t* connection() const { return m_connection; }
    std::uint32_t root() const { return m_root; }

    // The atom of `name`, interned on first use; 0 when the server cannot be asked.
    std::uint32_t atom(const char* name) const;

    // Property reads. Absent when the window has no such property of the expected format.
    std::optional<std::vector<std::uint32_t>> cardinals(std::uint32_t window, const char* property,
        std::uint32_t type) const;
    std::optional<std::uint32_t> cardinal(std::uint32_t window, const char* property, std::uint32_t type) const;
    std::optional<QByteArray> bytes(std::uint32_t window, const char* property, std::uint32_t type) const;
    // _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1).
    std::optional<QString> windowTitle(std::uint32_t window) const;

    // Sends an EWMH client message to the root window, as a pager does.
    void sendRootMessage(std::uint32_t window, const char* type, std::uint32_t data0, std::uint32_t data1 = 0,
        std::uint32_t data2 = 0) const;
    void flush() const;

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    mutable std::mutex m_atomsMutex;
    mutable std::map<QByteArray, std::uint32_t> m_atoms;
};

// Qt's own connection, which its windows' requests and events go through; null without a Qt GUI
// application on X11. Main thread, as Qt uses it.
xcb_connection_t* qtConnection();

} // namespace plim
