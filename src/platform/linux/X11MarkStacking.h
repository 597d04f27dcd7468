#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <set>

class QWidget;
class QWindow;

namespace plim {

class X11Connection;
class X11RootEvents;

// Keeps the program's marks (windows of WindowRole::mark: comment pins and outlines, which bypass
// the window manager) just above the other applications' windows and below the program's own.
//
// A window that bypasses the window manager stays where it was put in the stack, above whatever is
// mapped or raised below it; mapped last, it would float above every window, ours included. So
// each mark is put right above the frame of the topmost window of another application (the window
// manager's stacking list; the topmost window shown that is not ours where none runs): before it
// is mapped, when one of our windows shows or hides, and whenever the window manager restacks
// (it rewrites _NET_CLIENT_LIST_STACKING). The window manager's frames of our own windows above
// that one stay above the marks. A mark that names the application it belongs to
// (markOwnerProperty) goes right above that application's topmost window instead, under any
// window, ours or another's, that lies over it.
//
// Installed on the application while it lives; main thread only.
class X11MarkStacking final : public QObject {
public:
    X11MarkStacking(const X11Connection& connection, X11RootEvents& events);
    ~X11MarkStacking() override;
    X11MarkStacking(const X11MarkStacking&) = delete;
    X11MarkStacking& operator=(const X11MarkStacking&) = delete;

    // Puts the marks in their place now.
    void restack();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The child of the root that holds `window` (its window manager's frame, or itself).
    std::uint32_t topLevelOf(std::uint32_t window) const;
    // The child of the root the marks go right above: the topmost one shown of another
    // application; none when there is none.
    std::uint32_t topmostOther(const std::set<std::uint32_t>& marks, const std::set<std::uint32_t>& own) const;
    // The frame of the topmost window shown of the application `pid`; none when it shows none.
    std::uint32_t topmostOf(std::uint32_t pid, const std::set<std::uint32_t>& marks, const std::set<std::uint32_t>& own) const;
    bool shown(std::uint32_t window) const;

    const X11Connection& m_connection;
    X11RootEvents& m_events;
    int m_listener = -1;
    std::uint32_t m_stackingAtom = 0;
    // Each mark's window, with the widget that may name its owner.
    std::map<QWindow*, QPointer<QWidget>> m_marks;
};

} // namespace plim
