#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

constexpr int imageSide = 256;

// The program's sign: a hanging tag, pointed at the top, with its eyelet.
QPainterPath tagOutline()
{
    QPainterPath tag;
    tag.moveTo(128, 20);
    tag.lineTo(208, 92);
    tag.lineTo(208, 212);
    tag.quadTo(208, 236, 184, 236);
    tag.lineTo(72, 236);
    tag.quadTo(48, 236, 48, 212);
    tag.lineTo(48, 92);
    tag.closeSubpath();
    return tag;
}

QPainterPath eyelet()
{
    QPainterPath hole;
    hole.addEllipse(QPointF(128, 96), 18, 18);
    return hole;
}

QImage drawTag(const QColor& fill, bool punchEyelet, const std::optional<QColor>& eyeletColour)
{
    QImage image(imageSide, imageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(punchEyelet ? tagOutline().subtracted(eyelet()) : tagOutline(), fill);
    if (eyeletColour) {
        painter.fillPath(eyelet(), *eyeletColour);
    }
    return image;
}

} // namespace

const QImage& Theme::logoImage()
{
    static const QImage logo = drawTag(accent().light.toQColor(), false, QColor(Qt::white));
    return logo;
}

const QImage& Theme::markImage()
{
    // One colour and a punched eyelet: the desktop may recolour it like any symbolic icon.
    static const QImage mark = drawTag(QColor(Qt::black), true, std::nullopt);
    return mark;
}

} // namespace plim
