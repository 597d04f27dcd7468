#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace plim {

class MenuBarPopoverView;
class VisualEffectView;

// The frameless window the status-area popover lives in: the content view on a translucent
// rounded backdrop (plain where nothing composites). It opens beside the icon when the desktop
// says where the icon is, else at the pointer, always inside the screen's work area; it takes
// the keyboard, and closes when it loses it (the user clicked elsewhere) or on Escape. It is a
// window of its own rather than a grabbing pop-up, so that screen readers find it on the bus.
// Ctrl+, and Ctrl+Q press "Settings…" and "Quit Plim" while it is open.
//
// Like the desktop's own popovers it keeps `edgeMargin` clear of the work area's edges (the
// screen's corner, the panel), its backdrop has a 1-pixel rim, and where a compositor blends
// windows it casts a soft shadow: the window is then larger than the popover by the shadow's room
// on every side, and a click in that room counts as a click elsewhere.
//
// Main thread.
class MenuBarPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 4;
    static constexpr int edgeMargin = 8;
    static constexpr double shadowBlur = 10;
    static constexpr double shadowDrop = 3;

    MenuBarPopover(MenuBarPopoverView* content, bool composited, QWidget* parent = nullptr);

    // The room the shadow takes around the popover on every side of its window.
    static int shadowRoom(bool composited);

    // Where a popover of `size` opens: below an icon in the upper half of the work area, above one
    // in the lower half, its left edge under the icon's; at the pointer without an icon. Kept
    // `edgeMargin` inside `workArea` (inside it at all where it is too small for that).
    static QRect placement(const QRect& icon, const QPoint& pointer, const QSize& size, const QRect& workArea);

    // Shows it by `icon` (screen coordinates, empty when unknown) or the pointer, with the keys.
    void open(const QRect& icon, const QPoint& pointer);
    bool isOpen() const { return isVisible(); }
    // Closes it; nothing when closed.
    void performClose();

    MenuBarPopoverView& content() const { return *m_content; }
    // The popover itself inside its window: all of it but the shadow's room.
    QRect popoverRect() const;

    std::function<void()> onSettingsShortcut;
    std::function<void()> onQuitShortcut;

signals:
    void closed();
    // The user went elsewhere while it was open; `closed` follows.
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fitContent();
    void place(const QSize& popover);

    MenuBarPopoverView* m_content;
    VisualEffectView* m_backdrop;
    // The shadow's room around the popover: none where nothing composites.
    int m_shadowRoom = 0;
    QRect m_icon;
    QPoint m_pointer;
    // Whether this opening has had the keyboard; only then is a deactivation its loss.
    bool m_hadFocus = false;
};

} // namespace plim
