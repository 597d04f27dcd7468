#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <vector>

class QWindow;

namespace plim {

class X11Connection;

// Brings windows to the front on an X11 desktop, ours and other programs' alike.
//
// Under a window manager the request is the EWMH one a pager sends (_NET_ACTIVE_WINDOW, source 2:
// the user asked for it), sent on our own connection to the root window's substructure only. Qt's
// own request goes to the root's structure too, where Qt hears it again and takes its window for
// active at once, ahead of the window manager; a key grab ending meanwhile (the shortcut's key
// let go) then tells Qt that the window that had the focus has it again, and Qt takes the
// activation back. Sent this way, Qt learns of the activation from the focus itself, in the
// order the server gives. Without a window manager the window is raised and given the focus
// directly.
//
// One of our windows that is not on the screen yet (shown a moment ago) is brought forward at
// its first exposure: a window manager ignores a request for a window it does not manage yet.
// Main thread only.
class X11WindowActivation final : public QObject {
public:
    explicit X11WindowActivation(const X11Connection& connection);
    ~X11WindowActivation() override;
    X11WindowActivation(const X11WindowActivation&) = delete;
    X11WindowActivation& operator=(const X11WindowActivation&) = delete;

    // Asks for the client window `window` to be brought to the front now; false without a usable
    // connection.
    bool activate(std::uint32_t window) const;
    // Our own window, now or once it shows.
    void bringToFront(QWindow& window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget(QWindow& window);

    const X11Connection& m_connection;
    // Our windows waiting for their first exposure.
    std::vector<QPointer<QWindow>> m_waiting;
};

} // namespace plim
