/*
 * Moves the tour's stepper and tells of it. Each edit goes through change(), which emits
 * stepperChanged before next() or jump() calls reachedEnd, so the page change is announced before
 * the owner hears of the end. The signal goes out even when the edit left the stepper where it
 * was.
 */
#include "app/onboarding/TourModel.h"

namespace plim {

TourModel::TourModel(QObject* parent)
    : QObject(parent)
    , m_stepper(int(allTourSteps.size()))
{
}

void TourModel::setStepper(const TourStepper& stepper)
{
    change([&stepper](TourStepper& current) { current = stepper; });
}

void TourModel::setActions(Actions actions)
{
    // Calling an empty std::function throws, so a missing callback is replaced by one that does
    // nothing, and next() and jump() can call without a test.
    if (!actions.reachedEnd) {
        actions.reachedEnd = [] { };
    }
    if (!actions.close) {
        actions.close = [] { };
    }
    m_actions = std::move(actions);
}

TourStep TourModel::currentStep() const
{
    return tourStepFromRawValue(m_stepper.index()).value_or(TourStep::aim);
}

void TourModel::next()
{
    if (m_stepper.isLast()) {
        // Copied first: the owner may replace the actions, or go away, while closing.
        const auto close = m_actions.close;
        close();
        return;
    }
    change([](TourStepper& stepper) { stepper.next(); });
    if (m_stepper.isLast()) {
        const auto reachedEnd = m_actions.reachedEnd;
        reachedEnd();
    }
}

void TourModel::jump(TourStep step)
{
    change([step](TourStepper& stepper) { stepper.jump(rawValue(step)); });
    if (m_stepper.isLast()) {
        const auto reachedEnd = m_actions.reachedEnd;
        reachedEnd();
    }
}

void TourModel::back()
{
    change([](TourStepper& stepper) { stepper.back(); });
}

void TourModel::change(const std::function<void(TourStepper&)>& edit)
{
    edit(m_stepper);
    emit stepperChanged();
}

} // namespace plim
