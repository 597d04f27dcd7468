/*
 * Builds a card from three separately painted parts: its own fill, an OuterLayer beneath it for
 * the shadow and a FrontLayer for the border. Elevation changes touch only the shadow, either at
 * once or through a KitTransition whose steps blend two shadows into the outer layer. m_elevation
 * holds the target from the start of a motion, while currentShadow() tells what is shown on the
 * way.
 */
#include "app/kit/PaperCard.h"

#include "app/foundation/Theme.h"
#include "app/kit/FrontLayer.h"
#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plim {

PaperCard::PaperCard(double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_elevation(elevation)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_outer = new OuterLayer(*this, radius);
    m_outer->setShadow(shadowFor(elevation));
    m_border = new FrontLayer(*this, [this](QPainter& painter, const QRectF& rect) {
        const double half = borderWidth / 2;
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
        painter.setPen(QPen(Theme::line().color(*this), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    });
}

PaperCard::~PaperCard()
{
    m_rise.reset(); // no frame may reach the shadow layer once it is gone
    // The layer is a child of the card's host, so destroying the card would not remove it.
    delete m_outer;
}

PaperCard* PaperCard::wrap(
    QWidget* content, double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent)
{
    auto* card = new PaperCard(radius, fill, elevation, parent);
    // Adding the content to the column makes it a child of the card, which then owns it.
    card->column()->addWidget(content);
    return card;
}

OuterLayer::Shadow PaperCard::shadowFor(Elevation elevation)
{
    switch (elevation) {
    case Elevation::plimmed:
        return OuterLayer::Shadow { Theme::shadowStrong(), 10, QPointF(0, 5) };
    case Elevation::floating:
        return OuterLayer::Shadow { Theme::shadow(), 14, QPointF(0, 8) };
    case Elevation::resting:
        break;
    }
    return OuterLayer::Shadow { Theme::shadow(), 2, QPointF(0, 1) };
}

void PaperCard::setElevation(Elevation elevation)
{
    // Drops a running transition without its final step, so the old target's shadow is not shown
    // in between.
    m_rise.reset();
    m_elevation = elevation;
    m_outer->setShadow(shadowFor(elevation));
}

void PaperCard::animateElevation(Elevation elevation, const KitMotion& motion)
{
    if (motion.reduceMotion()) {
        setElevation(elevation);
        return;
    }
    // A call for the same elevation during a motion still goes on, restarting from the shadow
    // shown with the full duration.
    if (elevation == m_elevation && !isMoving()) {
        return;
    }
    // Read before m_elevation changes, since currentShadow() falls back on that field when the
    // layer has no shadow.
    const OuterLayer::Shadow from = currentShadow();
    const OuterLayer::Shadow to = shadowFor(elevation);
    m_elevation = elevation;
    // A transition stays bound to the motion it was built with, so another motion needs a new one;
    // replacing the old one cancels its frames.
    if (!m_rise || m_riseMotion != &motion) {
        m_rise = std::make_unique<KitTransition>(motion);
        m_riseMotion = &motion;
    }
    m_rise->start(KitMotion::standardDuration, TimingFunction::easeOut, [this, from, to](double progress) {
        m_outer->setShadow(blend(from, to, progress));
    });
}

// m_rise is kept after a run ends for reuse, so its presence alone does not mean the card is
// moving.
bool PaperCard::isMoving() const { return m_rise && m_rise->isRunning(); }

OuterLayer::Shadow PaperCard::currentShadow() const
{
    return m_outer && m_outer->shadow() ? *m_outer->shadow() : shadowFor(m_elevation);
}

OuterLayer::Shadow PaperCard::blend(const OuterLayer::Shadow& from, const OuterLayer::Shadow& to, double progress)
{
    // Progress outside 0 to 1 counts as the nearer end. Halfway from resting to plimmed, the blur
    // is 2 + (10 - 2) * 0.5 = 6 and the offset 3 down.
    const double t = std::clamp(progress, 0.0, 1.0);
    const auto mix = [t](const Rgba& a, const Rgba& b) {
        const auto channel = [t](std::uint8_t x, std::uint8_t y) {
            // Rounded to the nearest whole value: from 200 to 100 at 0.25 gives 175.
            return std::uint8_t(std::lround(x + (double(y) - double(x)) * t));
        };
        return Rgba { channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
            a.alpha + (b.alpha - a.alpha) * t };
    };
    // The light and dark colours are mixed separately, so the shadow suits either look in
    // mid-motion.
    return OuterLayer::Shadow { ThemeColor { mix(from.color.light, to.color.light), mix(from.color.dark, to.color.dark) },
        from.blur + (to.blur - from.blur) * t, from.offset + (to.offset - from.offset) * t };
}

void PaperCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // Only the fill belongs here: child widgets paint over their parent, so a border drawn now
    // could be covered by the content.
    painter.fillPath(path, m_fill.color(*this));
}

} // namespace plim
