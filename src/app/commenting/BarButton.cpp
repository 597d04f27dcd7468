/*
 * Paints a flat button by hand: a rounded hover fill, a symbol and a title, in colours worked out
 * afresh at each paint. `setLook` swaps symbol and title at once but keeps the former tone and
 * sets the blend to 0, so the old colours stay until the caller moves `setBlend` towards 1; no
 * timer here does it. `sizeHint` and `paintEvent` lay out from the same constants and must change
 * together.
 */
#include "app/commenting/BarButton.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {
    constexpr double sidePadding = 8;
    constexpr double symbolColumn = 14;
    constexpr double symbolSize = 12;
    constexpr double spacing = 5;

    // Mixes each channel, alpha included, in a straight line: 0 gives `from`, 1 gives `to`, and
    // 0.2 to 0.6 at 0.5 gives 0.4. `t` is not clamped here.
    QColor mix(const QColor& from, const QColor& to, double t)
    {
        const auto at = [t](float a, float b) { return float(a + (b - a) * t); };
        return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()),
            at(from.blueF(), to.blueF()), at(from.alphaF(), to.alphaF()));
    }
} // namespace

BarButton::BarButton(const QString& symbol, const QString& title, const QString& help, QWidget* parent)
    : QPushButton(title, parent)
    , m_symbol(symbol)
{
    setFocusPolicy(Qt::NoFocus);
    setToolTip(help);
    setAccessibleName(help);
    setFixedHeight(buttonHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(ThemeFont { 12, ThemeFont::Weight::medium, ThemeFont::Design::standard }.font());
}

void BarButton::setLook(const QString& symbol, const QString& title, std::optional<QColor> tone)
{
    // Setting the same look again leaves a running blend alone.
    if (symbol == m_symbol && title == text() && tone == m_tone) {
        return;
    }
    // Saved before `m_tone` is overwritten, since the blend starts from it.
    m_previousTone = m_tone;
    m_symbol = symbol;
    m_tone = std::move(tone);
    m_blend = 0;
    setText(title);
    updateGeometry();
    update();
}

void BarButton::setBlend(double blend)
{
    m_blend = blend;
    update();
}

QColor BarButton::symbolTarget(const std::optional<QColor>& tone) const
{
    return tone.value_or(Theme::accent().color(*this));
}

QColor BarButton::titleTarget(const std::optional<QColor>& tone) const
{
    return tone.value_or(Theme::ink().color(*this));
}

QColor BarButton::symbolColor() const
{
    return mix(symbolTarget(m_previousTone), symbolTarget(m_tone), m_blend);
}

QColor BarButton::titleColor() const
{
    return mix(titleTarget(m_previousTone), titleTarget(m_tone), m_blend);
}

QSize BarButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // A title 40.3 wide gives 16 + 14 + 5 + 40.3 = 75.3, rounded up to 76 so the text still fits.
    return QSize(int(std::ceil(2 * sidePadding + symbolColumn + spacing + metrics.horizontalAdvance(text()))),
        buttonHeight);
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_hovering && isEnabled()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, Theme::lineFaint().color(*this));
    }
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const double mid = height() / 2.0;
    // Centres the symbol in its column: at the height of 28 its left edge is 8 + 1 = 9 and its top
    // 14 - 6 = 8.
    const QRectF glyph(sidePadding + (symbolColumn - symbolSize) / 2, mid - symbolSize / 2, symbolSize, symbolSize);
    CommentGlyph::paint(painter, m_symbol, glyph, symbolColor());
    painter.setPen(titleColor());
    const double x = sidePadding + symbolColumn + spacing;
    painter.drawText(QRectF(x, 0, width() - x - sidePadding + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void BarButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QPushButton::enterEvent(event);
}

void BarButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace plim
