/*
 * Events of the paste move the stage from Armed to Countdown to Restoring to Idle and return what
 * the driver must do next. An event that does not fit the current stage returns NoAction and
 * changes nothing; a changed pasteboard ends the sequence in Idle. The change count ties the
 * stages together: arm records the count of the text, and pictureWritten replaces it with that of
 * the picture.
 */
#include "clipboard/TwoStepPastePlan.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// The limit itself still counts: armed at 1000, the plan is in time at 1300 and late at 1300.5.
bool inTime(double since, double now)
{
    return now - since <= TwoStepPastePlan::maxAge;
}

} // namespace

void TwoStepPastePlan::arm(std::int64_t changeCount, double now, double requestedDelay)
{
    // 0.05 becomes 0.1 and 5 becomes 2.0, but infinity and NaN become 0.3 instead of being
    // clamped.
    delay = std::isfinite(requestedDelay) ? std::min(std::max(minimumDelay, requestedDelay), maximumDelay)
                                          : defaultDelay;
    stage = Armed { changeCount, now };
}

TwoStepPastePlan::Action TwoStepPastePlan::beginCountdown(
    const Armed& armed, std::int64_t changeCount, std::optional<ProcessId> pid, double now)
{
    if (changeCount != armed.changeCount || !inTime(armed.since, now) || !pid) {
        stage = Idle {};
        return NoAction {};
    }
    // armed refers into stage, so its values are copied into the new Countdown before the
    // assignment destroys it; armed must not be read after this.
    stage = Countdown { armed.changeCount, armed.since, *pid };
    return StartCountdown { delay };
}

TwoStepPastePlan::Action TwoStepPastePlan::pasteKeyDown(int keyCode, Modifiers modifiers, bool isRepeat,
    std::int64_t changeCount, std::optional<ProcessId> frontmostPid, double now)
{
    const Armed* armed = std::get_if<Armed>(&stage);
    if (!armed) {
        return NoAction {};
    }
    if (keyCode != pasteKeyCode || modifiers.rawValue != Modifiers::command || isRepeat) {
        return NoAction {};
    }
    return beginCountdown(*armed, changeCount, frontmostPid, now);
}

TwoStepPastePlan::Action TwoStepPastePlan::pasteSent(
    std::int64_t changeCount, std::optional<ProcessId> frontmostPid, double now)
{
    const Armed* armed = std::get_if<Armed>(&stage);
    if (!armed) {
        return NoAction {};
    }
    return beginCountdown(*armed, changeCount, frontmostPid, now);
}

TwoStepPastePlan::Action TwoStepPastePlan::countdownElapsed(
    std::int64_t changeCount, std::optional<ProcessId> frontmostPid, double now)
{
    const Countdown* countdown = std::get_if<Countdown>(&stage);
    if (!countdown) {
        return NoAction {};
    }
    if (changeCount != countdown->changeCount || frontmostPid != countdown->pid
        || !inTime(countdown->since, now)) {
        stage = Idle {};
        return NoAction {};
    }
    // The stage stays Countdown until pictureWritten reports the new count; a tick with that count
    // in between would cancel the sequence.
    return PasteImage {};
}

TwoStepPastePlan::Action TwoStepPastePlan::pictureWritten(std::int64_t changeCount)
{
    if (!std::holds_alternative<Countdown>(stage)) {
        return NoAction {};
    }
    stage = Restoring { changeCount };
    return RestoreAfter { restoreDelay };
}

TwoStepPastePlan::Action TwoStepPastePlan::restoreDue(std::int64_t changeCount)
{
    const Restoring* restoring = std::get_if<Restoring>(&stage);
    if (!restoring) {
        return NoAction {};
    }
    // Compared first, because restoring points into stage and dangles once Idle is stored.
    const bool same = changeCount == restoring->changeCount;
    stage = Idle {};
    if (same) {
        return RestoreFullPlim {};
    }
    return NoAction {};
}

void TwoStepPastePlan::tick(std::int64_t changeCount, double now)
{
    if (const Armed* armed = std::get_if<Armed>(&stage)) {
        if (changeCount != armed->changeCount || !inTime(armed->since, now)) {
            stage = Idle {};
        }
    } else if (const Countdown* countdown = std::get_if<Countdown>(&stage)) {
        if (changeCount != countdown->changeCount || !inTime(countdown->since, now)) {
            stage = Idle {};
        }
    } else if (const Restoring* restoring = std::get_if<Restoring>(&stage)) {
        // Age no longer matters here; only the change count is checked.
        if (changeCount != restoring->changeCount) {
            stage = Idle {};
        }
    }
}

} // namespace plim
