/*
 * Draws one sidebar entry, with icon, title and an optional badge, and describes it to assistive
 * technology as a page tab. Selection and badge are set from outside and pass through one update
 * step that applies the change, announces it and repaints. Hovering is tracked here and only
 * repaints. A click does not select the row by itself; it waits for setSelected.
 */
#include "app/settings/SidebarRow.h"

#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThemeColor.h"

#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace plim {

SidebarRow::SidebarRow(SettingsTab tab, QWidget* parent)
    : QAbstractButton(parent)
    , m_tab(tab)
{
    KitAccessibleControl::install();
    setText(settingsTabTitle(tab));
    setFocusPolicy(Qt::NoFocus); // the sidebar's list takes the focus and moves with the arrows
    setFixedHeight(height);
    setCursor(Qt::ArrowCursor);
}

// Counts below 1000 are shown in full, larger ones in thousands with one decimal, dropped when it
// is zero: 999 gives "999", 1000 gives "1k", 1234 gives "1.2k" and 1970 rounds to "2k".
QString SidebarRow::countLabel(std::int64_t count)
{
    if (count < 1000) {
        return QString::number(count);
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(double(count) / 1000.0, 'f', 1);
    // The last two characters of the locale's "0.0", such as ".0" or ",0", so the zero is
    // recognised whatever the decimal separator is.
    const QString zero = locale.toString(0.0, 'f', 1).right(2); // the separator and a zero
    if (text.endsWith(zero)) {
        text.chop(2);
    }
    return text + u'k';
}

// The change must happen inside the callback: the description is taken before and after it, and
// the two are compared to announce what differs. This overload hides QWidget::update, which is why
// repaints name the class.
void SidebarRow::update(const std::function<void()>& change)
{
    const Description before = accessibleDescription();
    change();
    KitAccessibleControl::announceChange(*this, before, accessibleDescription());
    QWidget::update();
}

void SidebarRow::setBadge(std::optional<Badge> badge)
{
    // The sidebar sets every badge on each model change; without this check each one would be
    // announced and repainted again.
    if (badge == m_badge) {
        return;
    }
    update([&] { m_badge = std::move(badge); });
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    update([&] { m_selected = selected; });
}

QSize SidebarRow::sizeHint() const
{
    // The 20 matches the margins of 10 that the sidebar leaves on either side of its rows.
    return QSize(Theme::settingsSidebarWidth - 20, height);
}

KitAccessibleControl::Description SidebarRow::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::PageTab;
    description.name = settingsTabTitle(m_tab);
    if (m_badge) {
        // Gives the exact count, not the shortened label: 1234 is read as "1234 items" while the
        // row shows "1.2k".
        if (const auto* count = std::get_if<Count>(&*m_badge)) {
            description.value = QString::number(count->value) + QStringLiteral(" items");
        } else {
            description.value = std::get<Attention>(*m_badge).text;
        }
    }
    description.selectable = true;
    description.selected = m_selected;
    description.leaf = true;
    return description;
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::rowRadius, Theme::rowRadius);
    if (m_selected) {
        painter.fillPath(shape, Theme::ink().color(appearance));
    } else if (m_hovering) {
        painter.fillPath(shape, Theme::fillSubtle().color(appearance));
    }
    const QColor foreground = m_selected ? Theme::card().color(appearance) : Theme::ink().color(appearance);

    double x = sidePadding;
    SymbolImage::paint(painter, QRectF(x + 2, (height - 16) / 2.0, 16, 16), settingsTabSymbol(m_tab), 16,
        (m_selected ? Theme::card() : Theme::accent()).color(appearance));
    // The 16-pixel icon sits centred in a cell 20 wide, followed by a gap of 10 before the title.
    x += 20 + 10;

    QFont titleFont = ThemeFont { 13, m_selected ? ThemeFont::Weight::semibold : ThemeFont::Weight::regular }.font();
    painter.setFont(titleFont);
    painter.setPen(foreground);
    // The right edge left for the title. A badge is placed against it and then moves it left by
    // the badge's width and a gap of 4, so the badge must be drawn before the title.
    double trailing = bounds.width() - sidePadding;

    if (m_badge) {
        if (const auto* count = std::get_if<Count>(&*m_badge)) {
            const QFont font = Theme::countFont().font();
            const QString label = countLabel(count->value);
            // Leaves 6 pixels on each side of the label: a label 20 wide gets a capsule of 32.
            const double width = QFontMetricsF(font).horizontalAdvance(label) + 12;
            const QRectF capsule(trailing - width, (height - 18) / 2.0, width, 18);
            QPainterPath path;
            path.addRoundedRect(capsule, 9, 9);
            painter.fillPath(path, m_selected ? QColor(255, 255, 255, int(0.14 * 255))
                                              : Theme::fillSubtle().color(appearance));
            QColor text = m_selected ? Theme::card().color(appearance) : Theme::inkSecondary().color(appearance);
            if (m_selected) {
                text.setAlphaF(0.75f);
            }
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(capsule, Qt::AlignCenter, label);
            trailing = capsule.left() - 4;
        } else {
            const QRectF dot(trailing - 8, (height - 8) / 2.0, 8, 8);
            painter.setBrush(Theme::warning().color(appearance));
            QColor ring = Theme::card().color(appearance);
            // The ring shows only on a selected row; otherwise it is fully transparent.
            ring.setAlphaF(m_selected ? 0.6f : 0.0f);
            painter.setPen(QPen(ring, 1));
            // Moved in by half the pen's width, so the ring stays inside the 8-pixel square.
            painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            trailing = dot.left() - 4;
        }
        // The badge has changed the pen, and a count the font as well, so both are put back for
        // the title.
        painter.setFont(titleFont);
        painter.setPen(foreground);
    }
    // A wide badge in a narrow row could push the edge past the title's start; the width then
    // stops at zero and does not go negative.
    const QRectF titleRect(x, 0, std::max(0.0, trailing - x), height);
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(titleFont).elidedText(settingsTabTitle(m_tab), Qt::ElideRight, titleRect.width()));
}

void SidebarRow::enterEvent(QEnterEvent* event)
{
    // Set directly and not through the row's own update, since hovering is not part of the
    // accessible description.
    m_hovering = true;
    QWidget::update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    QWidget::update();
    QAbstractButton::leaveEvent(event);
}

} // namespace plim
