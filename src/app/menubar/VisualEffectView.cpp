#include "app/menubar/VisualEffectView.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

VisualEffectView::VisualEffectView(
    Material material, BlendingMode blendingMode, double cornerRadius, bool composited, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
    , m_blendingMode(blendingMode)
    , m_cornerRadius(cornerRadius)
    , m_composited(composited)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectView::setMaterial(Material material)
{
    m_material = material;
    update();
}

void VisualEffectView::setBlendingMode(BlendingMode mode)
{
    m_blendingMode = mode;
    update();
}

void VisualEffectView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void VisualEffectView::setComposited(bool composited)
{
    m_composited = composited;
    update();
}

QColor VisualEffectView::fillColor() const
{
    // The material's opaque form in every case: its translucency is made for a blurred backdrop,
    // and X11 blurs nothing, so the text of the windows behind would run through the panel's.
    QColor color = (m_material == Material::sidebar ? Theme::paperShade() : Theme::paper()).color(*this);
    color.setAlphaF(1.0f);
    return color;
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim's line runs along the middle of the outermost pixels.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (masksToBounds()) {
        shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect(), fillColor());
        shape.addRect(QRectF(rect()).adjusted(0, 0, -1, -1));
    }
    painter.setPen(QPen(Theme::inkTertiary().color(*this), 1));
    painter.setBrush(masksToBounds() ? QBrush(fillColor()) : QBrush(Qt::NoBrush));
    painter.drawPath(shape);
}

} // namespace plim
