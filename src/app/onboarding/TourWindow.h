#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace plim {

// The tour's window: an ordinary window of fixed size that cannot be minimised or resized, moved
// by dragging any empty part of it. The plain left and right arrow keys step the pages before any
// view sees them (`onArrow`: true for right); Escape closes it; Return is the Next button.
// Closing only hides it: the controller shows the same window again.
//
// Main thread.
class TourWindow final : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Get started with Plim");

    explicit TourWindow(QWidget* parent = nullptr);
    ~TourWindow() override;

    // Whether a key event is a page step: a key press (repeats too) of the left or right arrow
    // with none of Shift, Ctrl, Alt or Super held (the keypad flag does not matter). True for right.
    static std::optional<bool> arrowStep(const QKeyEvent& event);

    std::function<void(bool)> onArrow;
    std::function<void()> onReturn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> m_dragOffset;
};

} // namespace plim
