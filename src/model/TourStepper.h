#pragma once

#include <set>

namespace plim {

// Where the onboarding tour stands: how many steps it has, which one is shown and which ones have
// been shown at least once. A plain value with no timer and no view; the tour window owns one and
// replaces it with a fresh one to start over.
//
// Kept by every operation: 0 <= index < count, index is in visited, visited only grows and holds
// only steps in 0 ..< count. A move to a step outside that range changes nothing (no wrap-around).
class TourStepper {
public:
    // A stepper at step 0 with only step 0 visited. A count below 1 is a programming error of the
    // caller and stops the program.
    explicit TourStepper(int count);

    int count() const { return m_count; }
    int index() const { return m_index; }
    const std::set<int>& visited() const { return m_visited; }

    bool isFirst() const { return m_index == 0; }
    bool isLast() const { return m_index == m_count - 1; }
    // True for a step seen before that is not the current one: the step bar shows the current
    // step as current, not as visited.
    bool wasVisited(int step) const;

    void next();
    void back();
    void jump(int step);

    bool operator==(const TourStepper&) const = default;

private:
    int m_count;
    int m_index = 0;
    std::set<int> m_visited;
};

} // namespace plim
