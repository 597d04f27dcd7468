#include "model/TourStepper.h"

#include <QtGlobal>

namespace plim {

TourStepper::TourStepper(int count)
    : m_count(count)
{
    // Checked in every build: a tour without steps would break the invariants the views rely on.
    if (count < 1) {
        qFatal("TourStepper needs at least one step, got %d", count);
    }
    m_visited.insert(0);
}

bool TourStepper::wasVisited(int step) const
{
    return step != m_index && m_visited.contains(step);
}

void TourStepper::next()
{
    jump(m_index + 1);
}

void TourStepper::back()
{
    jump(m_index - 1);
}

void TourStepper::jump(int step)
{
    if (step < 0 || step >= m_count) {
        return;
    }
    m_index = step;
    m_visited.insert(step);
}

} // namespace plim
