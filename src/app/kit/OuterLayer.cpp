/*
 * Keeps a widget under its caster's branch in an ancestor and paints the shadow and focus ring
 * there. follow() finds that ancestor, records the widgets passed on the way in m_chain and
 * installs event filters on them. eventFilter() then sends moves and resizes to syncGeometry(),
 * shows and hides to syncVisibility(), and changes of parent or stacking back to follow().
 * Geometry and painting both take their inset from margin(), so the two have to stay in step.
 */
#include "app/kit/OuterLayer.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/SoftShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plim {

OuterLayer::OuterLayer(QWidget& caster, double radius)
    : QWidget(nullptr)
    , m_caster(&caster)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hideFromAccessibility(*this);
    // Never a window of its own: without a parent it stays hidden until the caster gets one.
    setVisible(false);
    follow();
}

void OuterLayer::setRadius(double radius)
{
    // The margin does not depend on the radius, so a repaint is enough.
    m_radius = radius;
    update();
}

void OuterLayer::setShadow(const std::optional<Shadow>& shadow)
{
    if (shadow == m_shadow) {
        return;
    }
    m_shadow = shadow;
    // The margin depends on blur and offset, so the layer has to be resized before it is painted
    // with the new shadow.
    syncGeometry();
    syncVisibility();
    update();
}

void OuterLayer::setFocusRing(bool shown)
{
    if (shown == m_focusRing) {
        return;
    }
    // No new geometry is needed here: margin() leaves room for the ring whether or not it is
    // shown.
    m_focusRing = shown;
    syncVisibility();
    update();
}

void OuterLayer::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

double OuterLayer::margin() const
{
    // Without a shadow the margin is 3 + 1 = 4. A shadow can only widen it, by its spread plus the
    // larger of its two offsets, since one margin serves all four sides. Rounding up gives a whole
    // number, so the int in syncGeometry() and the double in paintEvent() agree.
    double room = focusRingWidth + 1;
    if (m_shadow) {
        room = std::max(room,
            SoftShadow::spread(m_shadow->blur)
                + std::max(std::abs(m_shadow->offset.x()), std::abs(m_shadow->offset.y())));
    }
    return std::ceil(room);
}

void OuterLayer::paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const QWidget& widget)
{
    QColor ring = Theme::accent().color(widget);
    ring.setAlphaF(0.5f);
    // The stroke is centred on its path, so moving the path out by 1.5 makes a 3-wide ring cover 0
    // to 3 outside the shape. The radius grows by the same 1.5, from 7 to 8.5 for example, to keep
    // the corners concentric.
    const double half = focusRingWidth / 2;
    QPainterPath path;
    path.addRoundedRect(shape.adjusted(-half, -half, half, half), radius + half, radius + half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

namespace {

constexpr const char* transparentProperty = "plimTransparentContainer";

} // namespace

void OuterLayer::markTransparent(QWidget& container)
{
    container.setProperty(transparentProperty, true);
}

bool OuterLayer::isTransparent(const QWidget& widget)
{
    if (widget.autoFillBackground() || widget.testAttribute(Qt::WA_StyledBackground)) {
        return false;
    }
    // Comparing meta-objects matches a plain QWidget; a subclass with its own meta-object counts
    // only when marked through markTransparent().
    return widget.metaObject() == &QWidget::staticMetaObject || widget.property(transparentProperty).toBool();
}

bool OuterLayer::eventFilter(QObject* watched, QEvent* event)
{
    const bool inChain = std::any_of(
        m_chain.begin(), m_chain.end(), [watched](const QPointer<QWidget>& link) { return link == watched; });
    // The host is not part of the chain, and only its gaining a parent matters: the climb may then
    // go further up.
    if (watched == m_host && !inChain && event->type() == QEvent::ParentChange) {
        follow();
    } else if (inChain) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            syncGeometry();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            syncVisibility();
            break;
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    // The base result is passed on, so the watched widgets still get their events.
    return QWidget::eventFilter(watched, event);
}

void OuterLayer::follow()
{
    // The old filters come off first; otherwise widgets that have left the chain would keep
    // reporting to this layer.
    for (const QPointer<QWidget>& link : m_chain) {
        if (link) {
            link->removeEventFilter(this);
        }
    }
    m_chain.clear();
    if (m_host) {
        m_host->removeEventFilter(this);
    }
    m_host = nullptr;
    if (!m_caster) {
        return;
    }
    // Climb from the caster to the first ancestor that draws: that is where the shadow goes.
    QWidget* branch = m_caster;
    QWidget* host = m_caster->parentWidget();
    m_chain.append(m_caster);
    // Stops at a widget without a parent even if it is transparent, as there is nothing above to
    // draw in. For a caster in a plain row inside a drawing card, the chain is caster and row, the
    // host is the card, and the layer goes under the row.
    while (host != nullptr && host->parentWidget() != nullptr && !host->isWindow() && isTransparent(*host)) {
        branch = host;
        m_chain.append(host);
        host = host->parentWidget();
    }
    for (const QPointer<QWidget>& link : m_chain) {
        link->installEventFilter(this);
    }
    if (host != nullptr && host->parentWidget() == nullptr && isTransparent(*host)) {
        m_host = host;
        host->installEventFilter(this);
    }
    // Reparenting comes before stacking, because stackUnder() works only between siblings, and
    // before syncGeometry(), which maps into the parent. It is skipped when the host is unchanged,
    // as after a mere change of stacking order.
    if (host != parentWidget()) {
        setParent(host);
        setVisible(false);
    }
    if (host != nullptr) {
        stackUnder(branch);
    }
    syncGeometry();
    syncVisibility();
}

void OuterLayer::syncGeometry()
{
    if (!m_caster || parentWidget() == nullptr) {
        return;
    }
    const int room = int(margin());
    const QRect caster(m_caster->mapTo(parentWidget(), QPoint(0, 0)), m_caster->size());
    setGeometry(caster.adjusted(-room, -room, room, room));
}

void OuterLayer::syncVisibility()
{
    // The layer is not a child of the widgets in the chain, so Qt does not hide it along with
    // them; each link has to be checked. isHidden() is used rather than isVisible() because it
    // tells the widget's own state even while the window is not yet on screen.
    bool shown = m_caster && parentWidget() != nullptr;
    for (const QPointer<QWidget>& link : m_chain) {
        shown = shown && link && !link->isHidden();
    }
    const bool wanted = shown && (m_shadow || m_focusRing);
    if (wanted != !isHidden()) {
        setVisible(wanted);
    }
}

void OuterLayer::paintEvent(QPaintEvent*)
{
    if (!m_caster) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const double room = margin();
    // Offset by the margin, the shape falls exactly on the caster's rectangle in the host.
    const QRectF shape(room, room, m_caster->width(), m_caster->height());
    if (m_shadow) {
        QPainterPath path;
        path.addRoundedRect(shape, m_radius, m_radius);
        SoftShadow::paint(painter, path, m_shadow->blur, m_shadow->offset, m_shadow->color.color(*this));
    }
    if (m_focusRing) {
        paintFocusRing(painter, shape, m_radius, *this);
    }
}

} // namespace plim
