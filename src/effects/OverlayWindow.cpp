#include "effects/OverlayWindow.h"

#include <QBitmap>
#include <QImage>
#include <QPaintEvent>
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

void OverlayWindow::redraw()
{
    m_wholeAsked = true;
    update();
}

void OverlayWindow::redraw(const QRegion& part)
{
    m_partsAsked += part;
    update(part);
}

void OverlayWindow::paintEvent(QPaintEvent* event)
{
    if (!m_translucency || m_translucency()) {
        m_wholeAsked = false;
        m_partsAsked = QRegion();
        if (m_shaped) {
            clearMask();
            m_shaped = false;
            m_drawn = QImage();
        }
        // Qt clips the painter to the part asked for, so the rest stays as it was.
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_painter) {
            m_painter(painter);
        }
        return;
    }
    // Drawn aside first, so the shape follows exactly what was drawn. A frame that changes only a
    // part of the window redraws and reshapes only that part of the picture kept from the last.
    // Qt asks only for what lies within the window's present shape; the parts asked for tell
    // what changed, also where the shape must grow.
    const QRegion asked = m_partsAsked & rect();
    const bool partial = m_shaped && !m_wholeAsked && m_drawn.size() == size()
        && (event->region() - m_partsAsked).isEmpty();
    m_wholeAsked = false;
    m_partsAsked = QRegion();
    if (!partial) {
        m_drawn = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    {
        QPainter aside(&m_drawn);
        if (partial) {
            aside.setClipRegion(asked);
        }
        aside.setCompositionMode(QPainter::CompositionMode_Source);
        aside.fillRect(m_drawn.rect(), Qt::transparent);
        aside.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_painter) {
            m_painter(aside);
        }
    }
    QRegion shape;
    if (partial) {
        shape = mask() - asked;
        for (const QRect& part : asked) {
            shape += QRegion(QBitmap::fromImage(m_drawn.copy(part).createAlphaMask(Qt::ThresholdAlphaDither)))
                         .translated(part.topLeft());
        }
    } else {
        shape = QRegion(QBitmap::fromImage(m_drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
    }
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
    painter.drawImage(0, 0, m_drawn);
}

} // namespace plim
