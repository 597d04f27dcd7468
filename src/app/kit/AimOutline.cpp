/*
 * Wraps a content widget in a tinted box with a moving dashed border and an optional caption
 * below. The border is painted through a FrontLayer on the box, which calls back into paintBorder.
 * Showing the widget starts a repeating tick and hiding it cancels that tick; each tick derives
 * the dash phase from the clock, not from the previous frame, so late or dropped frames do not
 * slow the march.
 */
#include "app/kit/AimOutline.h"

#include "app/foundation/Theme.h"
#include "app/kit/FrontLayer.h"
#include "app/kit/KitLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// The outlined content's wash.
class OutlinedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = Theme::accent().color(*this);
        wash.setAlphaF(float(AimOutline::washOpacity));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), AimOutline::radius, AimOutline::radius);
        painter.fillPath(shape, wash);
    }
};

// The caption under the outline: its text on an accent chip, as wide as the text needs.
class CaptionChip final : public KitLabel {
public:
    CaptionChip(const QString& text, QWidget* parent)
        : KitLabel(text, ThemeFont { 11, ThemeFont::Weight::semibold }, Theme::onAccent(), parent)
    {
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Rounded up to whole points so the caption is not clipped: a text 50.3 wide gives 50.3 +
        // 16 = 66.3, thus 67.
        const double width = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * AimOutline::captionPadding;
        return QSize(int(std::ceil(width)), AimOutline::captionHeight);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter lives in its own block because it must be finished before the base
            // class opens another one on the same widget to draw the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath chip;
            chip.addRoundedRect(QRectF(rect()), AimOutline::radius, AimOutline::radius);
            painter.fillPath(chip, Theme::accent().color(*this));
        }
        KitLabel::paintEvent(event);
    }
};

} // namespace

// The motion object is kept by reference and has to outlive the outline. Null content leaves a box
// of padding alone; other content becomes a child of the box through its layout.
AimOutline::AimOutline(
    const std::optional<QString>& caption, QWidget* content, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_motion(motion)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_box = new OutlinedBox(this);
    auto* inside = new QVBoxLayout(m_box);
    inside->setContentsMargins(padding, padding, padding, padding);
    if (content != nullptr) {
        inside->addWidget(content);
    }
    m_border = new FrontLayer(
        *m_box, [this](QPainter& painter, const QRectF& rect) { paintBorder(painter, rect); });
    column->addWidget(m_box, 0, Qt::AlignLeft);

    if (caption) {
        m_caption = new CaptionChip(*caption, this);
        column->addWidget(m_caption, 0, Qt::AlignLeft);
    }
    // Gives the border a current phase before the first tick.
    m_phase = dashPhase(m_motion.sinceReferenceDate(), m_motion.reduceMotion());
}

AimOutline::~AimOutline()
{
    // The frame callback captures this, so it must not run once the outline is gone.
    m_frames.cancel();
}

double AimOutline::dashPhase(double seconds, bool reduceMotion)
{
    if (reduceMotion) {
        return 0;
    }
    // At 0.15 s the phase is -20 × 0.15 / 0.6 = -5. A full period covers 20 points, two repeats of
    // the 6 + 4 pattern, so the wrap back to 0 shows no jump; a travel that is not a multiple of
    // 10 would.
    return -marchTravel * std::fmod(seconds, marchPeriod) / marchPeriod;
}

void AimOutline::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the phase up to date at once, since the clock ran on while the outline was hidden.
    tick();
    // A second show event without a hide between them must not start a second run of frames.
    if (!m_frames.isValid()) {
        m_frames = m_motion.frames(frameInterval, [this] { tick(); });
    }
}

void AimOutline::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.cancel();
    // The empty handle makes isMarching false and lets the next show start the frames again.
    m_frames = {};
}

void AimOutline::tick()
{
    const double phase = dashPhase(m_motion.sinceReferenceDate(), m_motion.reduceMotion());
    // With Reduce Motion the phase stays 0, so the ticks that still arrive cause no repaint.
    if (phase != m_phase) {
        m_phase = phase;
        m_border->update();
    }
}

void AimOutline::paintBorder(QPainter& painter, const QRectF& rect) const
{
    const double half = lineWidth / 2;
    QPainterPath border;
    // The path runs along the middle of the stroke: one point in with a radius of 5, a 2-point
    // line has its outer edge on the box with a radius of 6.
    border.addRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    QPen pen(Theme::accent().color(*m_box), lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes and their offset in line widths.
    pen.setDashPattern({ dashOn / lineWidth, dashOff / lineWidth });
    // With a 2-point line the pattern becomes 3 on and 2 off, and a phase of -5 becomes an offset
    // of -2.5.
    pen.setDashOffset(m_phase / lineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace plim
