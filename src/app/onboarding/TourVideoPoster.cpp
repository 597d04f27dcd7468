/*
 * Paints a rounded, fitted still at a changeable opacity and, on top, an edge at full strength.
 * setOpacity() only stores the value and asks for a repaint; paintEvent() leaves the picture out
 * once it is null or faded to 0.
 */
#include "app/onboarding/TourVideoPoster.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

TourVideoPoster::TourVideoPoster(QImage poster, QWidget* parent)
    : QWidget(parent)
    , m_poster(std::move(poster))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TourVideoPoster::setOpacity(double opacity)
{
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    update();
}

void TourVideoPoster::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    if (showsPoster()) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, 12, 12);
        painter.save();
        painter.setClipPath(clip);
        painter.setOpacity(m_opacity);
        QSizeF size = m_poster.size();
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(bounds.center());
        painter.drawImage(target, m_poster);
        // Drops the clip and the opacity, or the edge would fade with the picture.
        painter.restore();
    }
    painter.setPen(QPen(Theme::line().color(*this), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a point, so the 1-point pen stays wholly inside the widget.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace plim
