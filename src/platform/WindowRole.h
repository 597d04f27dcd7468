#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace plim {

// What a top-level window of the program is to the desktop, beyond what its toolkit flags say.
// Declared on the window's widget before it is first shown; the desktop backend reads it each
// time the window is about to be shown (on X11: the window's EWMH type and states). A window
// that declares none is an ordinary window of the program.
enum class WindowRole {
    // A floating panel (history, comment editor, comments list): no task of its own in the
    // desktop's task list, not on its pager.
    panel,
    // A popover under the status icon: likewise.
    popover,
    // A dialog a panel opens (export): likewise, and a dialog to the window manager.
    dialog,
    // A mark over other applications' windows (comment pins and outlines, windows that bypass the
    // window manager): kept above the applications, below the program's own windows.
    mark,
};

inline constexpr const char* windowRoleProperty = "plimWindowRole";
// Set on a mark that belongs to another application's window (a comment pin on one of its
// elements): that application's process id. The mark then sits right above that application's
// topmost window, so whatever covers that window covers the mark too.
inline constexpr const char* markOwnerProperty = "plimMarkOwner";
// Set on a window that shows its first frame itself before it is mapped, so that the desktop
// backend leaves that to it.
inline constexpr const char* drawsOwnFirstFrameProperty = "plimDrawsOwnFirstFrame";

inline void declareWindowRole(QObject& window, WindowRole role)
{
    window.setProperty(windowRoleProperty, int(role));
}

inline std::optional<WindowRole> declaredWindowRole(const QObject& window)
{
    const QVariant value = window.property(windowRoleProperty);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return WindowRole(value.toInt());
}

} // namespace plim
