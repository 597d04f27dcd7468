/*
 * Draws the logo fitted into a square whose side the constructor and setLogoSize both clamp to
 * zero or more. sizeHint reports that side rounded up, while imageRect keeps the exact size and
 * centres it in the widget's current rectangle for paintEvent.
 */
#include "app/foundation/PlimLogoView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plim {

PlimLogoView::PlimLogoView(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(std::max(0.0, size))
{
    hideFromAccessibility(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlimLogoView::setLogoSize(double size)
{
    m_size = std::max(0.0, size);
    updateGeometry();
    update();
}

QSize PlimLogoView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

QRectF PlimLogoView::imageRect() const
{
    const QImage& logo = Theme::logoImage();
    // The longer side of the logo reaches m_size: a 200 by 100 image at size 50 becomes 50 by 25.
    const QSizeF fitted = QSizeF(logo.size()).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
    const QPointF centre = QRectF(rect()).center();
    return QRectF(
        centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

void PlimLogoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(imageRect(), Theme::logoImage());
}

} // namespace plim
