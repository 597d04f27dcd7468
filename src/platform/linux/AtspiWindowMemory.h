#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "platform/linux/AtspiWire.h"

#include <QString>

#include <mutex>
#include <optional>

namespace plim {

// The application's window that the last hit test from the desktop went down from, so that the
// next moves over the same window do not ask the application again for its list of windows and
// each window's frame and states (what tells which of them lies under the pointer).
//
// One window is kept: the one found in one application under one stacked window of the window
// stack (its frame on screen). It answers only for that application and that stacked frame, and
// only for points inside the window's own frame as it was read; a window that moved or changed
// size changes its stacked frame, so it is read again. It is dropped when the application says
// that a window came, went or changed state, or that its list of windows changed, and when a call
// finds it gone (forget()). Thread-safe.
class AtspiWindowMemory {
public:
    struct Window {
        AtspiWire::ObjectPath path;
        // As the application gave it when the window was kept.
        Rect frame;

        bool operator==(const Window&) const = default;
    };

    // The kept window for a point under the stacked window `stackedFrame` of the application on
    // `busName`; none when nothing kept matches.
    std::optional<Window> windowAt(const QString& busName, const Rect& stackedFrame, Point point) const;
    void keep(const QString& busName, const Rect& stackedFrame, const AtspiWire::ObjectPath& window, const Rect& frame);
    void forget();

    // What the applications tell on the bus. A window event of the application (created,
    // destroyed, minimised, ...; `event` as the bus names it) drops what is kept of it, as does a
    // change of the children of its root (its list of windows) or of the kept window's own states
    // (`state` as the bus names it). The kept window taking or giving up the focus (which a
    // toolkit tells whenever another program grabs the keyboard for a moment, as a hot key does)
    // stays where it is, with the same content: it is kept. Another window of the application
    // taking the focus may lie over it: that drops it.
    void windowEvent(const AtspiWire::ObjectPath& source, const QString& event);
    void childrenChanged(const AtspiWire::ObjectPath& source);
    void stateChanged(const AtspiWire::ObjectPath& source, const QString& state);

private:
    struct Kept {
        QString busName;
        Rect stackedFrame;
        AtspiWire::ObjectPath window;
        Rect frame;
    };

    mutable std::mutex m_mutex;
    std::optional<Kept> m_kept;
};

} // namespace plim
