/*
 * Shows the tour's steps as a row of equal columns, a dot in each, with a track and a progress
 * line painted behind them. A click changes nothing here: it only hands its step to the callback,
 * and the bar follows when setStepper() brings the new state. That call restyles the dots at once
 * and slides the line, whose end is m_progress, which paintEvent() multiplies by the column width.
 */
#include "app/onboarding/TourStepperBar.h"

#include "app/foundation/Theme.h"
#include "app/onboarding/TourStepDot.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

TourStepperBar::TourStepperBar(
    const TourStepper& stepper, std::function<void(TourStep)> select, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_stepper(stepper)
    , m_select(std::move(select))
    , m_motion(motion)
    , m_slide(motion)
{
    setAccessibleName(QStringLiteral("Steps"));
    for (const TourStep step : allTourSteps) {
        auto* dot = new TourStepDot(step, int(allTourSteps.size()), this);
        connect(dot, &QAbstractButton::clicked, this, [this, step] {
            if (m_select) {
                m_select(step);
            }
        });
        m_dots.push_back(dot);
    }
    m_progress = m_stepper.index();
    applyLooks();
    setMinimumHeight(barHeight);
}

void TourStepperBar::setStepper(const TourStepper& stepper)
{
    if (stepper == m_stepper) {
        return;
    }
    // Starts from where the line stands, not from the old index: a change made at 1.4 on the way
    // to 2 goes on from 1.4 without a jump.
    const double from = m_progress;
    const double to = stepper.index();
    m_stepper = stepper;
    applyLooks();
    const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
    m_slide.start(duration, TimingFunction::easeOut, [this, from, to](double progress) {
        m_progress = from + (to - from) * progress;
        update();
    });
}

double TourStepperBar::columnWidth() const
{
    return double(width()) / double(m_dots.size());
}

QSize TourStepperBar::sizeHint() const
{
    return QSize(int(m_dots.size()) * 96, barHeight);
}

void TourStepperBar::applyLooks()
{
    for (TourStepDot* dot : m_dots) {
        const int raw = rawValue(dot->step());
        // Current is tested first, so a current step that also counts as visited keeps the current
        // look.
        dot->setLook(raw == m_stepper.index() ? TourStepDot::Look::current
                : m_stepper.wasVisited(raw)   ? TourStepDot::Look::seen
                                              : TourStepDot::Look::plain);
    }
}

void TourStepperBar::layoutDots()
{
    const double column = columnWidth();
    for (std::size_t i = 0; i < m_dots.size(); ++i) {
        // Rounded outwards, so neighbours leave no gap: seven columns in 780 are 111.43 wide, the
        // first dot covers 0 to 112 and the second starts at 111.
        m_dots[i]->setGeometry(QRectF(column * double(i), 0, column, barHeight).toAlignedRect());
    }
}

void TourStepperBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDots();
}

void TourStepperBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double column = columnWidth();
    const double y = TourStepDot::dotSize / 2 - 1;
    const auto capsule = [&](double length, const QColor& colour) {
        if (length <= 0) {
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(column / 2, y, length, 2), 1, 1);
        painter.fillPath(path, colour);
    };
    // Between the first and last centres lie one column fewer than there are dots: six for seven.
    capsule(column * double(m_dots.size() - 1), Theme::line().color(*this));
    capsule(column * m_progress, Theme::accent().color(*this));
}

} // namespace plim
