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
// Main thread.
class MenuBarPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 4;

    MenuBarPopover(MenuBarPopoverView* content, bool composited, QWidget* parent = nullptr);

    // Where a window of `size` opens: below an icon in the upper half of the work area, above one
    // in the lower half, its left edge under the icon's; at the pointer without an icon. Kept
    // inside `workArea`.
    static QRect placement(const QRect& icon, const QPoint& pointer, const QSize& size, const QRect& workArea);

    // Shows it by `icon` (screen coordinates, empty when unknown) or the pointer, with the keys.
    void open(const QRect& icon, const QPoint& pointer);
    bool isOpen() const { return isVisible(); }
    // Closes it; nothing when closed.
    void performClose();

    MenuBarPopoverView& content() const { return *m_content; }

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

private:
    void fitContent();

    MenuBarPopoverView* m_content;
    VisualEffectView* m_backdrop;
    QRect m_icon;
    QPoint m_pointer;
    // Whether this opening has had the keyboard; only then is a deactivation its loss.
    bool m_hadFocus = false;
};

} // namespace plim
