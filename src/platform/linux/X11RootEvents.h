#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

struct xcb_connection_t;
class QSocketNotifier;

namespace plim {

// Watches the root window of an X display for the changes the desktop's state is made of: its
// properties (the window manager's window list, active window, workspace, work area), the
// arrangement of monitors (RandR) and, where asked, the owners of selections (XFixes). It has a connection of its own that nothing else uses, so no
// event it should see is ever read by another thread. Main thread only; listeners are called on
// the main thread from the event loop.
class X11RootEvents final : public QObject {
    Q_OBJECT
public:
    // The atom of a root property that changed, or of a watched selection whose owner changed
    // (0 when the monitors changed).
    using Listener = std::function<void(std::uint32_t changedProperty)>;

    explicit X11RootEvents(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11RootEvents() override;
    X11RootEvents(const X11RootEvents&) = delete;
    X11RootEvents& operator=(const X11RootEvents&) = delete;

    bool isValid() const;

    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

    // Reports every change of the selection's owner (a new owner, or the owner's window or client
    // gone) from now on. False where the server cannot announce them (no XFixes): the caller
    // must then read the owner when it needs it.
    bool watchSelectionOwner(std::uint32_t selection);

    // Reports every change of a property of `window` (another client's, such as a settings
    // manager's) from now on, until the window is gone. False when the window is already gone.
    bool watchWindowProperties(std::uint32_t window);

    // Reads what has arrived, now (the socket notifier does it by itself on the event loop).
    void drain();

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint8_t m_randrEventBase = 0;
    bool m_hasRandr = false;
    std::uint32_t m_root = 0;
    // XFixes' first event, once its version has been agreed (the first watched selection).
    std::optional<std::uint8_t> m_xfixesEventBase;
    QSocketNotifier* m_notifier = nullptr;
    int m_nextID = 0;
    std::map<int, Listener> m_listeners;
};

} // namespace plim
