#include "app/kit/PaperCard.h"

#include "app/foundation/Theme.h"
#include "app/kit/FrontLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

PaperCard::PaperCard(double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_elevation(elevation)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_outer = new OuterLayer(*this, radius);
    m_outer->setShadow(shadowFor(elevation));
    m_border = new FrontLayer(*this, [this](QPainter& painter, const QRectF& rect) {
        const double half = borderWidth / 2;
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
        painter.setPen(QPen(Theme::line().color(*this), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    });
}

PaperCard::~PaperCard()
{
    delete m_outer;
}

PaperCard* PaperCard::wrap(
    QWidget* content, double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent)
{
    auto* card = new PaperCard(radius, fill, elevation, parent);
    card->column()->addWidget(content);
    return card;
}

OuterLayer::Shadow PaperCard::shadowFor(Elevation elevation)
{
    if (elevation == Elevation::plimmed) {
        return OuterLayer::Shadow { Theme::shadowStrong(), 10, QPointF(0, 5) };
    }
    return OuterLayer::Shadow { Theme::shadow(), 2, QPointF(0, 1) };
}

void PaperCard::setElevation(Elevation elevation)
{
    m_elevation = elevation;
    m_outer->setShadow(shadowFor(elevation));
}

void PaperCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill.color(*this));
}

} // namespace plim
