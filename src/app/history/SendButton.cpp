/*
 * Sizes, hit-tests and paints a button from a role that roleOf derives once from the action. The
 * role picks the label font, the width, the fill and the layout, while hover, press and focus stop
 * change only colours or the ring, so they ask for a repaint and never for a new layout. sizeHint
 * and paintEvent spell out the same margins and gaps separately: a change to one has to be made in
 * the other, or the title is cut. Both start from the face, the widget's rectangle less the ring's
 * room on each side.
 */
#include "app/history/SendButton.h"

#include "app/foundation/ShortcutText.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace plim {

namespace {

constexpr double faceHeight = 28;
constexpr double radius = Theme::controlRadius;
constexpr double sendSymbolSide = 14;
constexpr double applicationIconSide = 16;
const QString returnKeyGlyph = QStringLiteral("↵");

QPainterPath rounded(const QRectF& rect, double corner)
{
    QPainterPath path;
    path.addRoundedRect(rect, corner, corner);
    return path;
}

} // namespace

SendButton::SendButton(HistoryAction action, const QString& title, const QString& symbolName, QWidget* parent,
    const std::optional<QIcon>& applicationIcon)
    : QAbstractButton(parent)
    , m_action(action)
    , m_role(roleOf(action))
    , m_symbol(symbolName)
    , m_applicationIcon(applicationIcon.value_or(QIcon()))
    , m_iconKind(applicationIcon ? IconKind::application : IconKind::symbol)
{
    // "Text only" says on the button what its title says in full to the tooltip and the bus.
    setText(action == HistoryAction::pasteTextOnly ? QStringLiteral("Text only") : title);
    // Set apart from the text, because assistive technologies would otherwise read the short "Text
    // only" label.
    setAccessibleName(title);
    const QString keys = shortcutText(shortcutKeys(action));
    // An action without a shortcut gets the bare title, with no trailing spaces.
    setToolTip(keys.isEmpty() ? title : title + QStringLiteral("  ") + keys);
    // Neither Tab nor a click gives the button Qt's own focus; its ring follows setFocusStop
    // instead.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SendButton::Role SendButton::roleOf(HistoryAction action)
{
    switch (action) {
    case HistoryAction::paste:
        return Role::primary;
    case HistoryAction::pasteTextOnly:
        return Role::labeled;
    case HistoryAction::delete_:
    case HistoryAction::deleteAll:
        return Role::destructive;
    // An action not listed above, including one added to the enum later, becomes a square tool
    // button without a compiler warning.
    default:
        return Role::tool;
    }
}

void SendButton::setFocusStop(bool on)
{
    if (on != m_focusStop) {
        m_focusStop = on;
        update();
    }
}

QFont SendButton::labelFont() const
{
    return m_role == Role::primary ? ThemeFont { 12, ThemeFont::Weight::semibold }.font() : Theme::buttonFont().font();
}

double SendButton::iconSide() const { return m_iconKind == IconKind::application ? applicationIconSide : sendSymbolSide; }

QSize SendButton::sizeHint() const
{
    // The tool and destructive roles keep this width, which makes their face a 28 by 28 square.
    double width = faceHeight;
    if (m_role == Role::primary || m_role == Role::labeled) {
        // Measured in fractions of a pixel with the font the painting resolves: a width rounded
        // down, or measured in another family, comes out a pixel short and the title is cut.
        const QFontMetricsF metrics(labelFont().resolve(font()));
        // Inner margins of 10, the icon, the title and, on the paste button, its key cap.
        width = 10 + iconSide() + (m_role == Role::primary ? 6 : 5) + metrics.horizontalAdvance(text()) + 10;
        if (m_role == Role::primary) {
            // The gap before the key cap, the glyph and 4 points of padding on either side of it.
            // With a 14-point symbol, a title 40 wide and a glyph 10 wide, the face is 10 + 14 + 6
            // + 40 + 10 = 80, then 80 + 6 + 10 + 8 = 104.
            width += 6 + metrics.horizontalAdvance(returnKeyGlyph) + 8;
        }
    }
    return QSize(int(std::ceil(width)) + 2 * ringRoom, int(faceHeight) + 2 * ringRoom);
}

QRectF SendButton::face() const { return QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom); }

// A press in the ring's room or outside the rounded corners does not count as a press on the
// button.
bool SendButton::hitButton(const QPoint& position) const { return rounded(face(), radius).contains(position); }

void SendButton::enterEvent(QEnterEvent* event)
{
    // Hover covers the whole widget, ring room included, so the face can light up slightly before
    // a click would land on it.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SendButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QColor SendButton::faceFill() const
{
    // The accent face below ignores this and brightens on a press alone; hovering leaves it as it
    // is.
    const bool lit = m_hovered || isDown();
    switch (m_role) {
    case Role::primary: {
        const QColor accent = Theme::accent().color(*this);
        return isDown() ? accent.lighter(105) : accent;
    }
    case Role::labeled:
    case Role::tool:
        return (lit ? Theme::well() : Theme::card()).color(*this);
    case Role::destructive: {
        QColor danger = Theme::danger().color(*this);
        // Fully transparent at rest, so only the red symbol shows; hovering or pressing brings in
        // a 12% tint of the same red.
        danger.setAlphaF(lit ? 0.12f : 0.0f);
        return danger;
    }
    }
    return {};
}

// A symbol takes the label's ink, like the title beside it; an application's icon keeps its colours.
void SendButton::paintIcon(QPainter& painter, const QRectF& square, const QColor& ink) const
{
    if (m_iconKind == IconKind::application) {
        // QIcon paints into whole coordinates, hence the rounding of the square.
        m_applicationIcon.paint(&painter, square.toRect());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The symbol is rendered at device resolution to stay sharp: a 14-point side at a ratio of 2
    // asks for 28 pixels, which are then drawn back into the 14-point square.
    const QImage image = SymbolImage::image(m_symbol, (square.size() * ratio).toSize(), ink, ratio);
    // A symbol that cannot be rendered leaves its place empty; the caller advances by the icon's
    // side regardless, so the title does not shift.
    if (!image.isNull()) {
        painter.drawImage(square, image);
    }
}

void SendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted after it, so a disabled button fades as a whole, ring
    // included.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF area = face();
    painter.fillPath(rounded(area, radius), faceFill());
    if (m_role == Role::labeled || m_role == Role::tool) {
        painter.setPen(QPen(Theme::line().color(*this), 0.5));
        // Moving the path in by half of the 0.5 pen puts the outer edge of the line on the edge of
        // the face.
        painter.drawPath(rounded(area.adjusted(0.25, 0.25, -0.25, -0.25), radius));
    }

    const QColor ink = m_role == Role::primary ? Theme::onAccent().color(*this)
        : m_role == Role::destructive          ? Theme::danger().color(*this)
                                               : Theme::ink().color(*this);
    painter.setPen(ink);
    painter.setFont(labelFont());
    const double middle = area.center().y();
    if (m_role == Role::tool || m_role == Role::destructive) {
        const double side = iconSide();
        const QRectF square(area.center().x() - side / 2, middle - side / 2, side, side);
        paintIcon(painter, square, ink);
    } else {
        double x = area.left() + 10;
        const double side = iconSide();
        paintIcon(painter, QRectF(x, middle - side / 2, side, side), ink);
        x += side + (m_role == Role::primary ? 6 : 5);
        // Taken from the painter, whose font is already resolved against the widget's, so the
        // widths agree with those measured in sizeHint.
        const QFontMetricsF metrics(painter.font());
        double titleRight = area.right() - 10;
        if (m_role == Role::primary) {
            // The ↵ key cap in its on-accent look at the right end.
            const double capWidth = metrics.horizontalAdvance(returnKeyGlyph) + 8;
            // Placed from the right end, so a button narrower than its hint shortens the title and
            // keeps the cap whole. In the 104-wide example the cap starts at 104 - 10 - 18 = 76
            // and the title may run from 30 to 70, exactly its 40.
            const QRectF cap(area.right() - 10 - capWidth, middle - 9, capWidth, 18);
            QColor capFill = Theme::onAccent().color(*this);
            capFill.setAlphaF(0.22f);
            painter.fillPath(rounded(cap, Theme::keycapRadius), capFill);
            painter.drawText(cap, Qt::AlignCenter, returnKeyGlyph);
            titleRight = cap.left() - 6;
        }
        // The lower bound keeps the width from turning negative when the icon and cap leave no
        // room for a title.
        const QRectF titleRect(x, area.top(), std::max(0.0, titleRight - x), area.height());
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
            metrics.elidedText(text(), Qt::ElideRight, titleRect.width()));
    }

    if (m_focusStop) {
        FocusRing::paint(painter, area, radius, *this);
    }
}

} // namespace plim
