/*
 * Paints one row with a mark at the left and a text after it. Size hints, eliding and painting all
 * take the text's start from textLeft(), 12 + 5 = 17 points, so they agree on the room that is
 * left. The widget keeps only its text, bundle ID and optional icon; colours are looked up at each
 * paint.
 */
#include "app/commenting/CommentSourceLine.h"

#include "app/foundation/Theme.h"

#include <QPainter>

#include <cmath>

namespace plim {

CommentSourceLine::CommentSourceLine(const QString& text, const std::optional<QString>& bundleID, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_bundleID(bundleID)
{
    setFont(Theme::commentMetaFont().font());
    setAccessibleName(text);
    // Ignored lets a layout make the row narrower than its text, which is then elided instead of
    // widening the panel; the height stays that of the font.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QColor CommentSourceLine::dotColor() const
{
    // An empty bundle ID counts as none, so both get the same tint.
    const bool known = m_bundleID && !m_bundleID->isEmpty();
    return Theme::appTint(known ? m_bundleID : std::nullopt).color(*this);
}

void CommentSourceLine::setIcon(const std::optional<QIcon>& icon)
{
    m_icon = icon;
    update();
}

QString CommentSourceLine::shownText(int width) const
{
    // At a width of 100 the text gets 83 points; at 10 the difference is negative and is held at
    // 0.
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(0, width - int(std::ceil(textLeft()))));
}

QSize CommentSourceLine::sizeHint() const
{
    return QSize(int(std::ceil(textLeft())) + fontMetrics().horizontalAdvance(m_text), fontMetrics().height());
}

QSize CommentSourceLine::minimumSizeHint() const
{
    return QSize(int(std::ceil(textLeft())), fontMetrics().height());
}

void CommentSourceLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_icon) {
        m_icon->paint(&painter, QRectF(0, height() / 2.0 - iconSide / 2, iconSide, iconSide).toRect());
    } else {
        // The dot keeps the icon's width, so texts line up whether or not an icon was found.
        painter.setPen(Qt::NoPen);
        // Padding on both sides makes 2.5 + 7 + 2.5 = 12, the icon's width.
        painter.setBrush(dotColor());
        painter.drawEllipse(QRectF(dotPadding, height() / 2.0 - dotSide / 2, dotSide, dotSide));
    }
    painter.setPen(Theme::inkSecondary().color(*this));
    painter.drawText(QRectF(textLeft(), 0, width() - textLeft(), height()), Qt::AlignLeft | Qt::AlignVCenter,
        shownText(width()));
}

} // namespace plim
