/*
 * Draws one guide step as a capsule and keeps its size, spoken label and painting tied to a single
 * status. After construction only setStatus changes that status; it renews the accessible name,
 * asks for layout and a repaint, then reports the difference to assistive technologies. sizeHint
 * and paintEvent walk the same row of padding, badge, title and tag with the same constants and
 * fonts, so a change to the row in one has to be made in the other.
 */
#include "app/onboarding/StepChip.h"

#include "app/foundation/Theme.h"
#include "app/foundation/ThemeFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

constexpr double spacing = 6;
constexpr double sidePadding = 9;
constexpr double verticalPadding = 5;
constexpr double badgeSide = 17;

const ThemeFont titleFont { 12.5, ThemeFont::Weight::semibold };
const ThemeFont tagFont { 10.5, ThemeFont::Weight::medium };
const ThemeFont badgeFont { 10, ThemeFont::Weight::bold };
const ThemeFont markFont { 10, ThemeFont::Weight::bold };

const QString optionalTag = QStringLiteral("optional");

// These words end the spoken label after a comma, hence the lower case. The empty return serves
// only a value outside the enum.
QString statusWord(StepChip::Status status)
{
    switch (status) {
    case StepChip::Status::upcoming:
        return QStringLiteral("to do");
    case StepChip::Status::current:
        return QStringLiteral("current");
    case StepChip::Status::done:
        return QStringLiteral("on");
    case StepChip::Status::skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

} // namespace

StepChip::StepChip(int number, const QString& title, bool optional, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_title(title)
    , m_optional(optional)
{
    KitAccessibleControl::install();
    setFocusPolicy(Qt::NoFocus);
    // m_status already holds its default, upcoming, so the first name ends in "to do".
    setAccessibleName(accessibleLabel(m_number, m_title, m_optional, m_status));
}

QString StepChip::accessibleLabel(int number, const QString& title, bool optional, Status status)
{
    // The title goes in last, so a percent sign followed by a digit inside it is not taken for a
    // placeholder.
    QString label = QStringLiteral("Step %1, %2").arg(number).arg(title);
    // Spoken even when the step is done, unlike the painted tag: an optional second step that is
    // done reads "Step 2, Screen Recording, optional, on".
    if (optional) {
        label += QStringLiteral(", optional");
    }
    return label + QStringLiteral(", ") + statusWord(status);
}

void StepChip::setStatus(Status status)
{
    if (status == m_status) {
        return;
    }
    // Taken before m_status is written, because the description is built from it; afterwards both
    // descriptions would be equal and no change would show.
    const Description before = accessibleDescription();
    m_status = status;
    setAccessibleName(accessibleLabel(m_number, m_title, m_optional, m_status));
    // Status alters the width: becoming done swaps the numbered badge for a bare mark and drops
    // the optional tag.
    updateGeometry();
    update();
    announceChange(*this, before, accessibleDescription());
}

KitAccessibleControl::Description StepChip::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::StaticText;
    description.name = accessibleLabel(m_number, m_title, m_optional, m_status);
    description.selectable = true;
    description.selected = m_status == Status::current;
    description.pressable = false;
    description.leaf = true;
    return description;
}

// The tick is measured for the skipped dash as well, so both marks get a box of the same width,
// rounded up so the tick is not cut.
int StepChip::badgeWidth() const
{
    if (m_status == Status::done || m_status == Status::skipped) {
        // A bare mark has no frame of its own, so it is narrower than a numbered badge.
        return int(std::ceil(QFontMetricsF(markFont.font()).horizontalAdvance(QStringLiteral("\u2713"))));
    }
    return int(badgeSide);
}

QSize StepChip::sizeHint() const
{
    // With a numbered badge and a title 100 wide this gives 18 + 17 + 6 + 100 = 141; a tag 40 wide
    // adds 46 more.
    double width = sidePadding * 2 + badgeWidth() + spacing + QFontMetricsF(titleFont.font()).horizontalAdvance(m_title);
    if (showsOptionalTag()) {
        width += spacing + QFontMetricsF(tagFont.font()).horizontalAdvance(optionalTag);
    }
    const double height = std::max(badgeSide, QFontMetricsF(titleFont.font()).height()) + verticalPadding * 2;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void StepChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QColor tint;
    switch (m_status) {
    case Status::current:
        tint = Theme::accent().color(*this);
        break;
    case Status::done:
        tint = Theme::ok().color(*this);
        break;
    case Status::upcoming:
    case Status::skipped:
        tint = Theme::inkSecondary().color(*this);
        break;
    }
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    if (m_status == Status::current) {
        painter.fillPath(capsule, Theme::accentSoft().color(*this));
    } else if (m_status == Status::done) {
        QColor wash = Theme::ok().color(*this);
        wash.setAlphaF(0.15f);
        painter.fillPath(capsule, wash);
    }

    double x = sidePadding;
    const double middle = bounds.height() / 2;
    // Centred on the height: in a chip 27 high the middle is 13.5 and the badge starts at 5.
    const QRectF badge(x, middle - badgeSide / 2, badgeWidth(), badgeSide);
    const QString number = QString::number(m_number);
    switch (m_status) {
    case Status::current:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent().color(*this));
        painter.drawEllipse(badge);
        painter.setPen(Theme::onAccent().color(*this));
        painter.setFont(badgeFont.font());
        painter.drawText(badge, Qt::AlignCenter, number);
        break;
    case Status::upcoming:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::inkTertiary().color(*this), 1.2));
        // A stroke lies half on each side of its outline, so the ring is drawn in by half of the
        // 1.2 pen and stays within the badge box.
        painter.drawEllipse(badge.adjusted(0.6, 0.6, -0.6, -0.6));
        painter.setPen(tint);
        painter.setFont(badgeFont.font());
        painter.drawText(badge, Qt::AlignCenter, number);
        break;
    case Status::done:
    case Status::skipped:
        painter.setPen(tint);
        painter.setFont(markFont.font());
        painter.drawText(badge, Qt::AlignCenter,
            m_status == Status::done ? QStringLiteral("\u2713") : QStringLiteral("\u2212"));
        break;
    }
    x += badge.width() + spacing;

    painter.setPen(tint);
    painter.setFont(titleFont.font());
    const double titleWidth = QFontMetricsF(titleFont.font()).horizontalAdvance(m_title);
    // The extra unit leaves room for rounding in the text layout; x below advances by the measured
    // width alone, as sizeHint counts it.
    painter.drawText(QRectF(x, 0, titleWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    x += titleWidth + spacing;
    if (showsOptionalTag()) {
        painter.setPen(Theme::inkTertiary().color(*this));
        painter.setFont(tagFont.font());
        painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
            optionalTag);
    }
}

} // namespace plim
