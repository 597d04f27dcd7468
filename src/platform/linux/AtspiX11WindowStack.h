#pragma once

#include "platform/linux/AtspiWindowStack.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

namespace plim {

// The window stack of the X server: the window manager's stacking list of client windows
// (_NET_CLIENT_LIST_STACKING), or without a window manager the root's children in stacking order;
// only mapped windows that take pointer input (a click-through overlay, whose input shape is
// empty, is not at any point), each with its frame on the root, that frame with the window
// manager's decorations around it (_NET_FRAME_EXTENTS) and its _NET_WM_PID. Keeps a
// connection of its own, so it never shares one with the interface thread, and so the events it
// selects are its own: the last stack read is given again until an event of the root or of a
// window it read says something may have changed. Not thread-safe: the accessibility worker is
// its only caller.
class AtspiX11WindowStack final : public AtspiWindowStack {
public:
    // Connects to `displayName`, empty meaning the DISPLAY of the environment; an unusable
    // connection lists no windows.
    explicit AtspiX11WindowStack(const QByteArray& displayName = {});
    ~AtspiX11WindowStack() override;
    AtspiX11WindowStack(const AtspiX11WindowStack&) = delete;
    AtspiX11WindowStack& operator=(const AtspiX11WindowStack&) = delete;

    std::vector<AtspiStackedWindow> frontToBack() override;
    // The change notices are read as the server sends them, so none waits in the server for the
    // next hit test, however long the aim is not used.
    void followChanges() override;
    void stopFollowingChanges() override;

private:
    std::vector<AtspiStackedWindow> read(const std::vector<unsigned>& stacked);
    // Takes every change notice that came, noting that one did.
    void takeNotices();

    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_stackingAtom = 0;
    unsigned m_pidAtom = 0;
    unsigned m_frameExtentsAtom = 0;
    bool m_hasShape = false;
    // The list the last read started from (bottom to top) and what it made of it; none until a
    // read, and none again once the connection broke.
    std::vector<unsigned> m_keptList;
    std::optional<std::vector<AtspiStackedWindow>> m_kept;
    // A notice taken between two reads, and what takes them as they come.
    bool m_noticed = false;
    std::unique_ptr<QSocketNotifier> m_notices;
};

} // namespace plim
