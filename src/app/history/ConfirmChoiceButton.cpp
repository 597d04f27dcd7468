/*
 * Paints one answer of a confirmation question by hand. The constructor fixes title, font and
 * cursor; sizeHint measures with that font, and paintEvent fills the face, adds the ring if one is
 * set, then draws the title. faceFill and titleColor work out their colours anew on each paint, so
 * nothing is cached. The ring is state that the owner sets, since the button refuses keyboard
 * focus.
 */
#include "app/history/ConfirmChoiceButton.h"

#include "app/foundation/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

    constexpr double sidePadding = 14;
    constexpr double faceHeight = 28;
    constexpr double ringWidth = 2;

} // namespace

ConfirmChoiceButton::ConfirmChoiceButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(title);
    setAccessibleName(title);
    setFont(ThemeFont { 12, ThemeFont::Weight::semibold }.font());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConfirmChoiceButton::setRinged(bool ringed)
{
    // Repaints only on a real change, so an owner may set the ring on every refresh.
    if (ringed != m_ringed) {
        m_ringed = ringed;
        update();
    }
}

QColor ConfirmChoiceButton::faceFill() const
{
    QColor fill = (m_kind == Kind::destructive ? Theme::danger() : Theme::faintFill()).color(*this);
    // Pressed: a touch darker, as the platform's plain buttons do.
    return isDown() ? fill.darker(110) : fill;
}

QColor ConfirmChoiceButton::titleColor() const
{
    return m_kind == Kind::destructive ? QColor(Qt::white) : Theme::ink().color(*this);
}

QSize ConfirmChoiceButton::sizeHint() const
{
    const double width = sidePadding + QFontMetrics(font()).horizontalAdvance(text()) + sidePadding;
    return QSize(int(std::ceil(width)), int(faceHeight));
}

void ConfirmChoiceButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(rect());
    QPainterPath shape;
    shape.addRoundedRect(face, Theme::controlRadius, Theme::controlRadius);
    painter.fillPath(shape, faceFill());
    if (m_ringed) {
        // A stroke is centred on its path. Moving the path in by half the width, 1, and cutting
        // the radius by the same 1 keeps the whole 2-wide edge inside the face; on the bare
        // outline its outer half would be clipped.
        const double half = ringWidth / 2;
        QPainterPath ring;
        ring.addRoundedRect(face.adjusted(half, half, -half, -half), Theme::controlRadius - half,
            Theme::controlRadius - half);
        painter.setPen(QPen(Theme::accent().color(*this), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(face, Qt::AlignCenter, text());
}

} // namespace plim
