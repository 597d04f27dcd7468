/*
 * Paints a dotted, rounded backdrop behind one optional content widget. The constructor lays out
 * the content and sets the minimum height; each resize rebuilds the widget's mask, and each paint
 * fills the rounded shape and lays the dots from dotCentres over it. The mask is what cuts the
 * child widget, since the painter's clip path affects only the stage's own drawing.
 */
#include "app/kit/PreviewStage.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

PreviewStage::PreviewStage(std::optional<double> minimumHeight, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
        column->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    if (minimumHeight) {
        // Rounded up so the stage is never shorter than asked: 120.2 becomes 121.
        setMinimumHeight(int(std::ceil(*minimumHeight)));
    }
}

std::vector<QPointF> PreviewStage::dotCentres(QSizeF size)
{
    std::vector<QPointF> centres;
    // Both bounds are exclusive: a width of 35 gives columns at 7 and 21, and a side of 7 or less
    // gives no dots.
    for (double y = dotStart; y < size.height(); y += dotPitch) {
        for (double x = dotStart; x < size.width(); x += dotPitch) {
            centres.emplace_back(x, y);
        }
    }
    return centres;
}

void PreviewStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content is clipped to the rounded stage too; the mask runs half a pixel outside the
    // curve so the backdrop's smoothed edge survives it.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void PreviewStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(outline);
    painter.fillPath(outline, Theme::well().color(*this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::line().color(*this));
    const double half = dotDiameter / 2;
    for (const QPointF& centre : dotCentres(QSizeF(size()))) {
        painter.drawEllipse(QRectF(centre.x() - half, centre.y() - half, dotDiameter, dotDiameter));
    }
}

} // namespace plim
