#pragma once

#include "app/onboarding/TourStep.h"
#include "model/TourStepper.h"

#include <QObject>

#include <functional>

namespace plim {

// The tour's state: where it stands (a TourStepper over all seven steps) and the owner's two
// callbacks, told when the tour arrives at its last page and when the user asks to finish there.
// The pages, the step bar and the window observe `stepperChanged`; every operation that moves
// the stepper emits it once.
//
// Main thread. The callbacks run synchronously inside next() and jump(); both may be told more
// than once while the tour is open, so whoever handles them must accept repeats.
class TourModel final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // The tour has just arrived at its last step, or a jump left it there.
        std::function<void()> reachedEnd = [] { };
        // Next was asked for on the last step.
        std::function<void()> close = [] { };
    };

    explicit TourModel(QObject* parent = nullptr);

    const TourStepper& stepper() const { return m_stepper; }
    // The owner restarts the tour by handing it a fresh stepper.
    void setStepper(const TourStepper& stepper);
    const Actions& actions() const { return m_actions; }
    void setActions(Actions actions);

    // The step shown: the one the stepper's index names, the first when it names none.
    TourStep currentStep() const;

    // The Next button, Return and the right arrow: on the last step asks to close and stays;
    // otherwise one step on, telling reachedEnd when that is the last step.
    void next();
    // A click on a step's dot: moves there (when it is a step of this stepper) and tells
    // reachedEnd whenever the tour then stands on its last step, moved or not.
    void jump(TourStep step);
    // The Back button and the left arrow: one step back, nothing told.
    void back();

signals:
    void stepperChanged();

private:
    void change(const std::function<void(TourStepper&)>& edit);

    TourStepper m_stepper;
    Actions m_actions;
};

} // namespace plim
