#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "platform/Log.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace plim {

class Workspace;

// What the guide's drag tile drags: the program's desktop entry, as a file link (text/uri-list)
// that desktops, docks and launchers accept as a launcher of the program; and whom it tells when
// a drag begins and ends.
struct AppDragSource {
    QString entryPath;
    std::function<void()> onBegan;
    // The action the place it was dropped on took; Qt::IgnoreAction when nobody took it.
    std::function<void(Qt::DropAction)> onEnded;
};

// The surface over the guide's drag tile that starts the drag: a press that then moves 3 points
// or more starts one drag (with the program's icon at 40 × 40 under the point of the press);
// a click without movement starts nothing. Outside the program the drop may copy or link; the
// program itself takes no drop. The open hand shows over it, the closed hand while dragging.
// Read as a button, "Drag Plim into the list"; Space starts nothing (a drag needs the pointer).
// Logs "drag began url=…" and "drag ended operation=…" in the "permission-guide" category.
// Main thread.
class AppDragView final : public QWidget, public KitAccessibleControl {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 3;
    static constexpr int iconSide = 40;

    AppDragView(Workspace& workspace, Log& log, QWidget* parent = nullptr);

    void update(AppDragSource source);
    const AppDragSource& source() const { return m_source; }

    // Whether a press at `from` that reached `to` starts a drag.
    static bool startsDrag(QPointF from, QPointF to);

    Description accessibleDescription() const override;
    // A drag needs the pointer: pressing it from the keyboard does nothing.
    void accessiblePress() override { }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void beginDrag();

    Workspace& m_workspace;
    Logger m_log;
    AppDragSource m_source;
    std::optional<QPointF> m_press;
};

} // namespace plim
