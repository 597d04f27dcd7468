#pragma once

#include <QWidget>

#include <functional>

namespace plim {

// The top-level window under an overlay panel: frameless, translucent, never focused or
// activated, letting every click through to the windows below, kept above other windows and
// left alone by the window manager (so it shows on every workspace). It only paints what its
// panel hands it.
class OverlayWindow final : public QWidget {
public:
    using Painter = std::function<void(QPainter&)>;

    explicit OverlayWindow(Painter painter);

    // Turns the desktop's window shadow on or off; done before the native window exists.
    void setShadow(bool shadow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_painter;
};

} // namespace plim
