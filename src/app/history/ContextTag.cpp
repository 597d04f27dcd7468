/*
 * Paints a small fixed-size tag with one word on it. The constructor installs the font on the
 * widget, and sizeHint and paintEvent both read it back, so the measured width matches the drawn
 * text.
 */
#include "app/history/ContextTag.h"

#include "app/foundation/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

    constexpr double tagSidePadding = 6;
    constexpr double tagHeight = 16;
    constexpr double tagRadius = 5;

    QFont tagFont()
    {
        QFont font = ThemeFont { 9.5, ThemeFont::Weight::bold }.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        // The capitals come from the font alone: text() still answers in mixed case, while
        // measuring and drawing use the wider capitals.
        font.setCapitalization(QFont::AllUppercase);
        return font;
    }

} // namespace

ContextTag::ContextTag(QWidget* parent)
    : QWidget(parent)
{
    setFont(tagFont());
    setToolTip(QStringLiteral("Copied with context"));
    setAccessibleName(QStringLiteral("Copied with context"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ContextTag::text() const
{
    return QStringLiteral("Context");
}

QSize ContextTag::sizeHint() const
{
    const double width = tagSidePadding + QFontMetricsF(font()).horizontalAdvance(text()) + tagSidePadding;
    // Rounded up because the metrics are fractional: 61.3 becomes 62, where cutting to 61 would
    // eat into the side padding.
    return QSize(int(std::ceil(width)), int(tagHeight));
}

void ContextTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), tagRadius, tagRadius);
    painter.fillPath(shape, Theme::accent().color(*this));
    painter.setPen(Theme::onAccent().color(*this));
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

} // namespace plim
