#include "app/history/FilterButton.h"

#include "app/foundation/DesktopWords.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

constexpr int symbolSide = 12;
constexpr int chevronWidth = 8;

QFont titleFont()
{
    return ThemeFont { 12, ThemeFont::Weight::medium }.font();
}

} // namespace

FilterButton::FilterButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(DesktopWords::text(QStringLiteral("Filter by type  ⌘P")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setState(HistoryFilter::all, false);
}

void FilterButton::setState(HistoryFilter filter, bool menuOpen)
{
    m_filter = filter;
    m_menuOpen = menuOpen;
    setText(title(filter));
    setAccessibleName(QStringLiteral("Type: ") + title(filter));
    setAccessibleDescription(DesktopWords::text(QStringLiteral("⌘P")));
    updateGeometry();
    update();
}

QSize FilterButton::sizeHint() const
{
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
    return QSize(9 + symbolSide + 5 + titleWidth + 5 + chevronWidth + 9, 26);
}

void FilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::controlRadius, Theme::controlRadius);
    painter.fillPath(shape, (isHighlighted() ? Theme::fillSubtle() : Theme::lineFaint()).color(appearance));

    int x = 9;
    SymbolImage::paint(painter, QRectF(x, (height() - symbolSide) / 2.0, symbolSide, symbolSide), symbol(m_filter),
        symbolSide, Theme::inkSecondary().color(appearance));
    x += symbolSide + 5;
    painter.setFont(titleFont());
    painter.setPen(Theme::ink().color(appearance));
    const int titleWidth = QFontMetrics(painter.font()).horizontalAdvance(text());
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += titleWidth + 5;
    // The chevron, drawn: two strokes in the faint ink.
    QPen pen(Theme::inkTertiary().color(appearance), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const double middle = height() / 2.0;
    painter.drawLine(QPointF(x, middle - 2), QPointF(x + chevronWidth / 2.0, middle + 2));
    painter.drawLine(QPointF(x + chevronWidth / 2.0, middle + 2), QPointF(x + chevronWidth, middle - 2));
}

void FilterButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilterButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace plim
