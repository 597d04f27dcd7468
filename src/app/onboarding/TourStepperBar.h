#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"
#include "app/onboarding/TourStep.h"
#include "model/TourStepper.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace plim {

class TourStepDot;

// The row of numbered dots across the top of the tour: one equal column per step, a hairline
// track through the dots' centres, an accent progress line from the first dot to the current one
// (sliding in 0.18 s, at once under Reduce Motion), and a TourStepDot per step. A click on a dot
// hands its step to `select`. Drawn from a copy of the tour's stepper. Main thread; the motion
// bundle must outlive the bar.
class TourStepperBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 54;

    TourStepperBar(const TourStepper& stepper, std::function<void(TourStep)> select, const KitMotion& motion,
        QWidget* parent = nullptr);

    const TourStepper& stepper() const { return m_stepper; }
    void setStepper(const TourStepper& stepper);
    const std::vector<TourStepDot*>& dots() const { return m_dots; }

    double columnWidth() const;
    // The progress line's width now: from the first dot's centre towards the current one's.
    double progressWidth() const { return m_progress * columnWidth(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLooks();
    void layoutDots();

    TourStepper m_stepper;
    std::function<void(TourStep)> m_select;
    const KitMotion& m_motion;
    KitTransition m_slide;
    std::vector<TourStepDot*> m_dots;
    // In columns, so a resize keeps it in place.
    double m_progress = 0;
};

} // namespace plim
