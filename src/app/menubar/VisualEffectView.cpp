#include "app/menubar/VisualEffectView.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

    // How much of the desktop a material lets through where windows are blended.
    double opacityOf(VisualEffectView::Material material)
    {
        switch (material) {
        case VisualEffectView::Material::popover:
            return 0.94;
        case VisualEffectView::Material::sidebar:
            return 0.86;
        case VisualEffectView::Material::hudWindow:
            return 0.82;
        case VisualEffectView::Material::windowBackground:
            return 0.97;
        }
        return 1;
    }

} // namespace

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
    QColor color = (m_material == Material::sidebar ? Theme::paperShade() : Theme::paper()).color(*this);
    const bool blended = m_composited && m_blendingMode == BlendingMode::behindWindow;
    color.setAlphaF(blended ? float(opacityOf(m_material)) : 1.0f);
    return color;
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (masksToBounds()) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, fillColor());
    } else {
        painter.fillRect(bounds, fillColor());
    }
}

} // namespace plim
