#include "app/history/HeaderLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace plim {

HeaderLabel::HeaderLabel(const ThemeFont& font, const ThemeColor& color, Cut cut, QWidget* parent)
    : KitLabel(QString(), font, color, parent)
    , m_cut(cut)
{
    setSizePolicy(cut == Cut::never ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString HeaderLabel::shownText() const
{
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize HeaderLabel::sizeHint() const
{
    // A width rounded down, or one measured in another font than the painting's, comes out a
    // pixel short and the last letter is cut.
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + margins.left() + margins.right(),
        int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize HeaderLabel::minimumSizeHint() const
{
    const QSize own = sizeHint();
    return m_cut == Cut::never ? own : QSize(0, own.height());
}

void HeaderLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(contentsRect()), int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
}

} // namespace plim
