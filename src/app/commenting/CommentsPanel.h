#pragma once

#include <QWidget>

#include <functional>

namespace plim {

// The comments panel's window: a floating panel above other windows that takes the keyboard
// while it is used; Escape and a click into another application put it away (`onCancel`,
// `onResignKey`). It draws the content's background: the panel fill in a rounded shape a little
// rounder than the other panels, with a hairline edge. Main thread.
class CommentsPanel final : public QWidget {
public:
    static constexpr int width = 380;
    static constexpr int height = 460;
    static constexpr double radius = 18;

    CommentsPanel();

    std::function<void()> onCancel;
    std::function<void()> onResignKey;
    // Whether the desktop blends translucent windows; without, the window is cut to its shape.
    std::function<bool()> composites;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace plim
