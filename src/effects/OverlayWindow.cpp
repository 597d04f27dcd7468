#include "effects/OverlayWindow.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

namespace plim {

OverlayWindow::OverlayWindow(Painter painter, Translucency translucency)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_painter(std::move(painter))
    , m_translucency(std::move(translucency))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayWindow::setShadow(bool shadow)
{
    setWindowFlag(Qt::NoDropShadowWindowHint, !shadow);
}

void OverlayWindow::paintEvent(QPaintEvent*)
{
    if (!m_translucency || m_translucency()) {
        if (m_shaped) {
            clearMask();
            m_shaped = false;
        }
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_painter) {
            m_painter(painter);
        }
        return;
    }
    // Drawn aside first, so the shape follows exactly what was drawn.
    QImage drawn(size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    if (m_painter) {
        QPainter aside(&drawn);
        m_painter(aside);
    }
    QRegion shape(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
    if (shape.isEmpty()) {
        // An empty shape would be no shape at all: the whole window would show.
        shape = QRegion(0, 0, 1, 1);
    }
    if (!m_shaped || shape != mask()) {
        setMask(shape);
        m_shaped = true;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, drawn);
}

} // namespace plim
