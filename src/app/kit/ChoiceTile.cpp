/*
 * Builds a selectable card whose colours and measures come from one state-to-look function.
 * Changes of the on, hover, enabled or palette state go through refresh(), which hands shadow and
 * opacity to the outer layer and the labels and schedules repaints; painting asks look() again, so
 * the tile stores no colours. paintEvent fills the background, art and labels draw above it as
 * children, and the front layer calls back into paintFront for border and indicator. Enter, arrow
 * keys and accessibility presses use click(), whose clicked signal runs the action; after
 * construction only setOn changes the on state.
 */
#include "app/kit/ChoiceTile.h"

#include "app/foundation/Theme.h"
#include "app/kit/FrontLayer.h"
#include "app/kit/KitLabel.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace plim {

// Hovering matters only while the tile is off, because the accent border of an on tile takes
// precedence. A radio that is on gets the soft accent fill and loses its shadow; a checkbox that
// is on keeps the card fill and the shadow (blur 2, offset 1) and changes only its border and
// indicator.
ChoiceTile::Look ChoiceTile::lookFor(Role role, bool on, bool hovering, Appearance appearance)
{
    const bool selectedRadio = on && role == Role::radio;
    Look look;
    look.fill = (selectedRadio ? Theme::accentSoft() : Theme::card()).color(appearance);
    look.shadowBlur = selectedRadio ? 0 : 2;
    look.shadowOffset = selectedRadio ? 0 : 1;
    if (on) {
        look.border = Theme::accent().color(appearance);
        look.borderWidth = 1.5;
    } else {
        look.border = (hovering ? Theme::inkTertiary() : Theme::line()).color(appearance);
        look.borderWidth = 1;
    }
    look.indicator = (on ? Theme::accent() : Theme::inkTertiary()).color(appearance);
    look.indicatorFilled = on;
    return look;
}

ChoiceTile::ChoiceTile(const QString& title, const std::optional<QString>& detail, Role role, bool isOn,
    std::function<void()> action, QWidget* art, QWidget* parent)
    : QAbstractButton(parent)
    , m_titleText(title)
    , m_detailText(detail)
    , m_role(role)
    , m_on(isOn)
    , m_action(std::move(action))
    , m_art(art)
{
    KitAccessibleControl::install();
    // The description reads the texts, role and state, which the initializer list has already set.
    setAccessibleName(accessibleDescription().name);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(labelSpacing);
    if (art != nullptr) {
        // Art and labels let the pointer through so that a press on them reaches the tile. Adding
        // the art to the layout also makes it a child of the tile.
        art->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(art, 0, Qt::AlignLeft);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    m_title = new KitLabel(title, ThemeFont { 13, ThemeFont::Weight::semibold }, Theme::ink(), this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    if (detail) {
        m_detail = new KitLabel(*detail, Theme::rowDetailFont(), Theme::inkSecondary(), this);
        m_detail->setWordWrap(true);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(m_detail);
    }
    column->addLayout(texts);
    // Takes up spare height, so in a tile taller than its content the art and texts stay at the
    // top.
    column->addStretch(1);

    // The callback captures this, which is sound because the layer is a child of the tile and dies
    // with it.
    m_front
        = new FrontLayer(*this, [this](QPainter& painter, const QRectF& rect) { paintFront(painter, rect); });
    m_outer = new OuterLayer(*this, Theme::cardRadius);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
    // Must come last: it uses the labels, the front layer and the outer layer created above.
    refresh();
}

ChoiceTile::~ChoiceTile()
{
    // The QPointer is null if the layer has already been destroyed, and deleting null does
    // nothing.
    delete m_outer;
}

void ChoiceTile::setOn(bool on)
{
    if (on == m_on) {
        return;
    }
    // Taken before m_on changes, so that announceChange can compare the old state with the new
    // one. Setting the same state again returns earlier and announces nothing.
    const Description before = accessibleDescription();
    m_on = on;
    refresh();
    announceChange(*this, before, accessibleDescription());
}

void ChoiceTile::setHovering(bool hovering)
{
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    refresh();
}

ChoiceTile::Look ChoiceTile::look() const
{
    return lookFor(m_role, m_on, m_hovering, appearanceOf(palette()));
}

void ChoiceTile::refresh()
{
    // Opacity is handed out piece by piece because labels and layers paint themselves: what the
    // tile's own painter does would not dim them. The art is dimmed separately in changeEvent.
    const Look current = look();
    const double opacity = isEnabled() ? 1 : disabledOpacity;
    if (current.shadowBlur > 0 || current.shadowOffset > 0) {
        m_outer->setShadow(
            OuterLayer::Shadow { Theme::shadow(), current.shadowBlur, QPointF(0, current.shadowOffset) });
    } else {
        m_outer->setShadow(std::nullopt);
    }
    m_outer->setOpacity(opacity);
    m_title->setOpacity(opacity);
    if (m_detail != nullptr) {
        m_detail->setOpacity(opacity);
    }
    update();
    m_front->update();
}

QPainterPath ChoiceTile::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::cardRadius, Theme::cardRadius);
    return path;
}

KitAccessibleControl::Description ChoiceTile::accessibleDescription() const
{
    Description description;
    description.role = m_role == Role::radio ? QAccessible::RadioButton : QAccessible::CheckBox;
    description.name = m_detailText ? m_titleText + QStringLiteral(", ") + *m_detailText : m_titleText;
    if (m_role == Role::checkbox) {
        description.value = m_on ? QStringLiteral("On") : QStringLiteral("Off");
    }
    description.checkable = true;
    description.checked = m_on;
    description.selectable = m_role == Role::radio;
    description.selected = m_role == Role::radio && m_on;
    // Title and detail are already joined in the name, so the labels must not be read a second
    // time as children.
    description.leaf = true;
    return description;
}

bool ChoiceTile::hitButton(const QPoint& position) const
{
    // Presses in the cut-off corners, inside the widget's rectangle but outside the rounded shape,
    // do not count.
    return shape().contains(QPointF(position));
}

void ChoiceTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ChoiceTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void ChoiceTile::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_outer->setFocusRing(true);
}

void ChoiceTile::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_outer->setFocusRing(false);
}

void ChoiceTile::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The art is the caller's view: dim it as a whole. It must not carry an effect of its
        // own, since Qt cannot nest them.
        if (m_art != nullptr) {
            if (isEnabled()) {
                // Removes only an opacity effect; one of another kind that the caller installed
                // stays. Likewise, the dimming below is added only when the art has no effect yet.
                if (qobject_cast<QGraphicsOpacityEffect*>(m_art->graphicsEffect()) != nullptr) {
                    m_art->setGraphicsEffect(nullptr);
                }
            } else if (m_art->graphicsEffect() == nullptr) {
                auto* dim = new QGraphicsOpacityEffect;
                dim->setOpacity(disabledOpacity);
                m_art->setGraphicsEffect(dim);
            }
        }
        refresh();
    } else if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

void ChoiceTile::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Space needs no case here, since QAbstractButton handles it as a press and release.
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // When there is no other tile to move to, the key falls through to QAbstractButton.
        // Checkbox tiles always take that path.
        if (m_role == Role::radio && moveWithinGroup(-1)) {
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (m_role == Role::radio && moveWithinGroup(1)) {
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

// Finds the group anew on each key press from the direct children of the parent, so radio tiles
// sharing a parent form one group and no registration is needed. Returns false when nothing was
// moved, which lets the caller pass the key on.
bool ChoiceTile::moveWithinGroup(int step)
{
    if (parentWidget() == nullptr) {
        return false;
    }
    std::vector<ChoiceTile*> group;
    for (ChoiceTile* tile : parentWidget()->findChildren<ChoiceTile*>(Qt::FindDirectChildrenOnly)) {
        // Disabled and explicitly hidden tiles are skipped, so the arrows never land on a tile
        // that cannot be chosen.
        if (tile->role() == Role::radio && tile->isEnabled() && !tile->isHidden()) {
            group.push_back(tile);
        }
    }
    if (group.size() < 2) {
        return false;
    }
    // Reading order: line by line, then left to right.
    std::stable_sort(group.begin(), group.end(), [](const ChoiceTile* a, const ChoiceTile* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    const auto here = std::find(group.begin(), group.end(), this);
    if (here == group.end()) {
        return false;
    }
    const auto count = std::ptrdiff_t(group.size());
    // Adding count keeps the left operand of % from going negative: in a group of 3, stepping -1
    // from index 0 gives (0 - 1 + 3) % 3 = 2, the last tile, and stepping 1 from index 2 gives 0.
    const std::ptrdiff_t next = ((here - group.begin()) + step + count) % count;
    ChoiceTile* target = group[std::size_t(next)];
    target->setFocus(Qt::TabFocusReason);
    // Moving the focus also runs the target's action; whether the target turns on is still up to
    // the caller's setOn.
    target->click();
    return true;
}

void ChoiceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    painter.fillPath(shape(), look().fill);
}

void ChoiceTile::paintFront(QPainter& painter, const QRectF& rect) const
{
    const Look current = look();
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);

    // A stroke is centred on its path, so the path moves in by half the width to keep the whole
    // border inside the tile. For a width of 1.5 that is 0.75, and the radius shrinks by as much
    // so that the outer edge still has cardRadius.
    const double half = current.borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(
        rect.adjusted(half, half, -half, -half), Theme::cardRadius - half, Theme::cardRadius - half);
    QPen pen(current.border, current.borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);

    // In a tile 200 wide the box starts at x = 200 - 10 - 16 = 174 and y = 10.
    const QRectF box(rect.right() - indicatorPadding - indicatorSide, rect.top() + indicatorPadding,
        indicatorSide, indicatorSide);
    const double ring = 1.5;
    // The ring follows the same half-width rule: inset by 0.75 it runs along a 14.5-point outline
    // and its outer edge fills the 16-point box.
    const QRectF inner = box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    if (m_role == Role::radio) {
        painter.setPen(QPen(current.indicator, ring));
        painter.drawEllipse(inner);
        if (current.indicatorFilled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(current.indicator);
            // Leaves a dot 8 points across (16 - 4 - 4), with a gap between it and the ring.
            painter.drawEllipse(box.adjusted(4, 4, -4, -4));
        }
        return;
    }
    constexpr double squareRadius = 5;
    if (current.indicatorFilled) {
        QPainterPath square;
        square.addRoundedRect(box, squareRadius, squareRadius);
        painter.fillPath(square, current.indicator);
    }
    // Stroked in both states; when on, it has the colour of the filled square and merges with it.
    painter.setPen(QPen(current.indicator, ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, squareRadius - ring / 2, squareRadius - ring / 2);
    if (current.indicatorFilled) {
        // The tick, drawn as the 9-point bold check mark would stand in the square.
        QPen tick(Theme::onAccent().color(*this), 1.8);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        QPainterPath mark;
        // The offsets are measured from the box's corner and fit its 16-point side; they do not
        // scale with indicatorSide.
        mark.moveTo(box.left() + 4.5, box.top() + 8.3);
        mark.lineTo(box.left() + 7, box.top() + 10.8);
        mark.lineTo(box.left() + 11.5, box.top() + 5.5);
        painter.drawPath(mark);
    }
}

} // namespace plim
