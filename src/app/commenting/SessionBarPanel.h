#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

namespace plim {

class Screens;

// The session bar's window: borderless, above other windows on every workspace, never taking
// the keyboard focus, so the user's application keeps typing while its buttons are clicked. The
// user drags it by any part that is not a button; `onDragEnded` tells when a drag is over.
// Registered with the screens as one of the program's own windows while it lives. Main thread.
class SessionBarPanel final : public QWidget {
public:
    explicit SessionBarPanel(Screens& screens);
    ~SessionBarPanel() override;
    SessionBarPanel(const SessionBarPanel&) = delete;
    SessionBarPanel& operator=(const SessionBarPanel&) = delete;

    std::function<void()> onDragEnded;
    // Whether the desktop blends translucent windows; without, the bar is cut to its shape.
    std::function<bool()> composites;
    static constexpr double radius = 14;

    void orderFront();
    bool isDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Screens& m_screens;
    bool m_registered = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_grab;
};

} // namespace plim
