#pragma once

#include <functional>

class QWidget;

namespace plim {

// The rounded corners of a frameless window (the comments panel, the session bar, the history) on
// a desktop without a compositing manager: there nothing blends a translucent window with what
// lies below it, so the corners outside the rounded shape would show black. The window is then cut to its rounded
// shape; with a compositing manager it keeps its full rectangle and its soft edges. Main thread.
class WindowCorners {
public:
    WindowCorners() = delete;

    // Cuts `window` to a rounded rectangle of `radius` unless `composites` says the desktop blends
    // windows (no answer: it does).
    static void apply(QWidget& window, double radius, const std::function<bool()>& composites);
};

} // namespace plim
