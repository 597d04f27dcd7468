/*
 * Paints a checklist symbol with an optional count badge, centred as a pair on a card that lifts
 * on hover. The count is the only content that changes: it decides the tooltip, the accessible
 * value and whether the badge is drawn, so setCount refreshes all three together. A count of zero
 * or less is treated as no open comments throughout.
 */
#include "app/menubar/CommentsListTile.h"

#include "app/foundation/Theme.h"
#include "app/foundation/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace plim {

CommentsListTile::CommentsListTile(std::int64_t count, bool reduceMotion, QWidget* parent)
    : PopoverControl(parent)
    , m_count(count)
    , m_reduceMotion(reduceMotion)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(helpText(m_count));
}

void CommentsListTile::setCount(std::int64_t count)
{
    if (count == m_count) {
        return;
    }
    m_count = count;
    setToolTip(helpText(m_count));
    update();
    descriptionMayHaveChanged();
}

QString CommentsListTile::helpText(std::int64_t count)
{
    if (count > 0) {
        return QStringLiteral("Comments \u2014 %1 open").arg(count);
    }
    return QStringLiteral("Comments");
}

KitAccessibleControl::Description CommentsListTile::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = QStringLiteral("Comments");
    // The name stays fixed and only the value carries the count, so a change in number doesn't
    // rename the button.
    description.value = m_count > 0 ? QStringLiteral("%1 open").arg(m_count) : QString();
    description.leaf = true;
    return description;
}

void CommentsListTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pressOpacity());
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -3).translated(0, -rise());
    paintPaperCard(painter, card, Theme::tileRadius, Theme::card().color(*this), hovering());

    constexpr double symbolSide = 16;
    constexpr double spacing = 6;
    const QFont badgeFont = Theme::countFont().font();
    const QString number = QString::number(m_count);
    const QFontMetricsF metrics(badgeFont);
    // The extra 12 leaves 6 pixels on either side of the digits. A number 14 wide gives a badge of
    // 26 and a total of 16 + 6 + 26 = 48, so in a tile 300 wide the symbol starts at 126 and the
    // badge at 148.
    const double badgeWidth = showsBadge() ? metrics.horizontalAdvance(number) + 12 : 0;
    const double badgeHeight = metrics.height() + 2;
    const double total = symbolSide + (showsBadge() ? spacing + badgeWidth : 0);
    // Taking the centre from the card, which already includes the rise, makes symbol and badge
    // lift with it.
    const double centreY = card.center().y();
    const QRectF symbolRect((width() - total) / 2, centreY - symbolSide / 2, symbolSide, symbolSide);
    SymbolImage::paint(painter, symbolRect, QStringLiteral("checklist"), symbolSide, Theme::accent().color(*this));
    if (showsBadge()) {
        const QRectF badge(symbolRect.right() + spacing, centreY - badgeHeight / 2, badgeWidth, badgeHeight);
        QPainterPath capsule;
        // A corner radius of half the height rounds the ends into a capsule.
        capsule.addRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
        painter.fillPath(capsule, Theme::accent().color(*this));
        painter.setFont(badgeFont);
        painter.setPen(Theme::onAccent().color(*this));
        painter.drawText(badge, Qt::AlignCenter, number);
    }
    paintFocusRing(painter, Theme::tileRadius);
}

} // namespace plim
