/*
 * Keeps one grab's outcome in state shared between copies and passes it to callers that ask before
 * or after it arrives.
 */
#include "app/control/EarlyShot.h"

namespace plim {

EarlyShot::EarlyShot(const Rect& rect)
    : m_rect(rect)
    , m_state(std::make_shared<State>())
{
}

bool EarlyShot::covers(const Rect& early, const Rect& finalRect)
{
    const Rect common = early.intersection(finalRect);
    if (common.isNull()) {
        return false;
    }
    const Rect both = early.unionWith(finalRect);
    // For 100 x 100 rectangles, a sideways shift of 10 passes (9000 of 11000); 20 fails (8000 of
    // 12000).
    return common.width() * common.height() >= both.width() * 0.8 * both.height();
}

void EarlyShot::deliver(std::optional<Grab> grab) const
{
    if (m_state->finished) {
        return;
    }
    m_state->finished = true;
    m_state->grab = std::move(grab);
    // Moved out first, so a callback that calls reuse cannot alter the list being walked.
    auto waiting = std::move(m_state->waiting);
    m_state->waiting.clear();
    for (auto& done : waiting) {
        done(m_state->grab);
    }
}

void EarlyShot::reuse(const Rect& finalRect, std::function<void(std::optional<Grab>)> done) const
{
    if (!covers(m_rect, finalRect)) {
        done(std::nullopt);
        return;
    }
    if (m_state->finished) {
        done(m_state->grab);
        return;
    }
    m_state->waiting.push_back(std::move(done));
}

} // namespace plim
