/*
 * Keeps one entry per comment and turns each into a pin window, an outline and a tooltip. A
 * repeating timer calls poll(), which first looks for lost elements, then copies what the probe
 * needs into jobs and judges them on the background queue. The verdicts return to the main queue
 * in applyOutcomes(), which stores them and calls render(), where windows are created, moved or
 * hidden. m_entries holds the state that render() paints from, and m_isPolling lets only one probe
 * be under way at a time. Callbacks that may run late hold a weak reference to m_alive and do
 * nothing once the overlay is destroyed.
 */
#include "app/commenting/CommentPinsOverlay.h"

#include "capture/scrolling/PinProbe.h"
#include "model/CoordinateSpace.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Screens.h"
#include "platform/WindowRole.h"
#include "platform/Workspace.h"

#include <QVariant>

#include <set>

namespace plim {

namespace {

    const QString category = QStringLiteral("comments");
    constexpr double half = PinBadgeView::size / 2.0;

    // The height of the first screen is the axis on which y is flipped between screen space and
    // accessibility space, so both directions must take it from here. Without screens it is 0.
    double firstHeight(const std::vector<Screen>& screens)
    {
        return screens.empty() ? 0 : screens.front().frame.height();
    }

} // namespace

// The parameter is moved from by the first initialiser, so the later ones read m_services instead.
// This relies on m_services being declared before them in the class.
CommentPinsOverlay::CommentPinsOverlay(Services services)
    : m_services(std::move(services))
    , m_tooltip(m_services.screens, m_services.appearance)
    , m_outlines(m_services.screens, m_services.workspace, m_services.appearance)
    , m_ownPID(m_services.workspace.currentProcessIdentifier())
{
}

// Callbacks already queued on the main queue check this flag through their weak reference, so they
// stop before touching a member of the destroyed overlay.
CommentPinsOverlay::~CommentPinsOverlay()
{
    *m_alive = false;
    m_timer.cancel();
}

Rect CommentPinsOverlay::accessibilityRect(const Rect& rect, const std::vector<Screen>& screens)
{
    return toAccessibilitySpace(rect, firstHeight(screens));
}

PinPanel* CommentPinsOverlay::panel(const QString& id) const
{
    const auto found = m_panels.find(id);
    return found == m_panels.end() ? nullptr : found->second.get();
}

// Brings the entries in line with the list while keeping what is known of the comments that stay.
// Going from {a, b} to {b, c}, a loses its window and entry, b keeps its element, anchor and
// verdict, and c gets an entry without an element, which the poll at the end may then look for.
void CommentPinsOverlay::setComments(const QList<Comment>& comments)
{
    std::set<QString> ids;
    for (const Comment& comment : comments) {
        ids.insert(comment.id);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (ids.count(it->first)) {
            ++it;
            continue;
        }
        if (auto panel = m_panels.find(it->first); panel != m_panels.end()) {
            // The tooltip belongs to the hovered badge. It is hidden here because the badge is
            // destroyed just below and can no longer be relied on to report that the pointer left.
            if (panel->second->badge().isHovered()) {
                m_tooltip.orderOut();
            }
            panel->second->orderOut();
            m_panels.erase(panel);
        }
        it = m_entries.erase(it);
    }
    for (const Comment& comment : comments) {
        // try_emplace leaves an existing entry as it is, so only its comment is replaced and
        // tracking goes on without a gap.
        auto [entry, inserted] = m_entries.try_emplace(comment.id);
        entry->second.comment = comment;
        if (PinPanel* shown = panel(comment.id)) {
            shown->badge().configure(comment.number, comment.status == CommentStatus::done);
        }
    }
    // The poll is needed for an empty list too: with no jobs it goes straight to render(), which
    // clears the outlines of the removed pins.
    syncTimer();
    poll();
}

// The comment must already have been given to setComments(), since no entry is created here.
// Element and anchor are set together, as the entry requires.
void CommentPinsOverlay::track(const QString& id, const AXUIElement& element, const PinAnchor& anchor)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        return;
    }
    // The time-out is set on a copy because the caller's element is const. It is set before the
    // process id is read, so that this read on the main thread is short as well.
    AXUIElement pinned = element;
    pinned.setMessagingTimeout(messagingTimeout);
    found->second.element = pinned;
    found->second.anchor = anchor;
    found->second.pid = PinProbe::pid(m_services.accessibility, pinned);
    poll();
}

// A probe may still be under way. Its outcomes then find no entry by their ids and are skipped,
// and applyOutcomes() resets m_isPolling.
void CommentPinsOverlay::clear()
{
    for (auto& [id, panel] : m_panels) {
        panel->orderOut();
    }
    m_panels.clear();
    m_entries.clear();
    // Forgetting the last painted state makes the next render() paint afresh rather than compare
    // with pins that no longer exist.
    m_lastRendered.reset();
    m_tooltip.orderOut();
    m_outlines.update({}, {});
    syncTimer();
}

// A window can exist while its pin is hidden, because render() keeps hidden windows for reuse. The
// verdict is therefore checked as well as the window.
bool CommentPinsOverlay::flash(const QString& id)
{
    const auto found = m_entries.find(id);
    PinPanel* shown = panel(id);
    if (found == m_entries.end() || !found->second.verdict.isVisible() || !shown) {
        return false;
    }
    shown->badge().flash();
    return true;
}

// Keeps the timer running exactly while there are entries. Both branches test the present state,
// so calling this again without a change does nothing.
void CommentPinsOverlay::syncTimer()
{
    if (!m_entries.empty() && !m_timer.isValid()) {
        std::weak_ptr<bool> alive = m_alive;
        m_timer = m_services.scheduler.main().repeat(tick, tick / 10, [this, alive] {
            const auto live = alive.lock();
            if (live && *live) {
                poll();
            }
        });
    } else if (m_entries.empty() && m_timer.isValid()) {
        m_timer.cancel();
        m_timer = {};
    }
}

// One round of following the pins. The search for lost elements comes before the m_isPolling
// check, so it goes on while a slow probe is under way; an element found when no probe is running
// joins the jobs of this same round.
void CommentPinsOverlay::poll()
{
    refindMissing();
    if (m_isPolling) {
        return;
    }
    std::vector<Job> jobs;
    for (auto& [id, entry] : m_entries) {
        if (entry.element && entry.anchor) {
            // A process id that cannot be read leaves the last known one in place, which the probe
            // needs to tell a hung application from one that has quit.
            if (const ProcessId pid = PinProbe::pid(m_services.accessibility, *entry.element); pid > 0) {
                entry.pid = pid;
            }
            jobs.push_back(Job { id, *entry.element, *entry.anchor, entry.pid });
        }
    }
    // Without jobs no outcome will ever arrive to trigger painting, so it is done from here.
    if (jobs.empty()) {
        hideDetached();
        return;
    }
    m_isPolling = true;
    Accessibility& accessibility = m_services.accessibility;
    const Screens& screens = m_services.screens;
    const Workspace& workspace = m_services.workspace;
    SerialQueue& main = m_services.scheduler.main();
    std::weak_ptr<bool> alive = m_alive;
    const ProcessId ownPID = m_ownPID;
    // The background part works on its own copies and on the captured facilities. `this` is only
    // passed through to the main queue, because members may change or go away while the probe
    // runs.
    m_services.scheduler.postBackground([this, jobs = std::move(jobs), &accessibility, &screens, &workspace,
                                            &main, alive, ownPID] {
        const auto isRunning = [&workspace](ProcessId pid) { return pid > 0 && workspace.isProcessRunning(pid); };
        const std::vector<PinWindow> windows = PinProbe::windows(screens);
        std::map<QString, Outcome> outcomes;
        for (const Job& job : jobs) {
            // When the process and the window list alone settle the verdict, the slower
            // accessibility read is spared. The element is kept, so the pin can come back once the
            // situation changes.
            if (const auto quick = PinProbe::precheck(job.pid, isRunning(job.pid), windows)) {
                outcomes[job.id] = Outcome { quick, false };
                continue;
            }
            // An element that cannot tell its process is judged by the one it last told.
            const auto alive = [&](ProcessId pid) { return isRunning(pid > 0 ? pid : job.pid); };
            const std::optional<PinElementState> state
                = PinProbe::state(accessibility, job.element, messagingTimeout, alive);
            if (!state) {
                // A busy application: the pin keeps what it showed.
                outcomes[job.id] = Outcome { std::nullopt, false };
                continue;
            }
            // A gone element is dropped along with its verdict, which makes the entry a candidate
            // for refindMissing() in a later round.
            outcomes[job.id] = Outcome { PinProbe::verdict(state, windows, ownPID, job.anchor), state->isGone };
        }
        main.post([this, alive, outcomes = std::move(outcomes)] {
            const auto live = alive.lock();
            if (live && *live) {
                applyOutcomes(outcomes);
            }
        });
    });
}

// Runs on the main thread, where each attempt may wait for another application, hence the limits
// on number and frequency.
void CommentPinsOverlay::refindMissing()
{
    if (!m_services.accessibility.isProcessTrusted() || (isAimBusy && isAimBusy())) {
        return;
    }
    const double now = m_services.clock.uptime();
    int attempts = 0;
    for (auto& [id, entry] : m_entries) {
        if (entry.element || entry.comment.target.isRegion) {
            continue;
        }
        // A lastRefind of 0 means never tried, so a first attempt does not wait. With a, b and c
        // lost at uptime 10.00, that round tries a and b; the one at 10.25 skips them as too
        // recent, without counting them, and tries c. a and b are due again from 12.00.
        if (attempts >= refindsPerTick || (entry.lastRefind > 0 && now - entry.lastRefind < refindInterval)) {
            continue;
        }
        // Noted before the attempt, so a failed one also has to wait out the interval.
        entry.lastRefind = now;
        ++attempts;
        if (auto found = refind(entry.comment.target)) {
            // Every later read of it, on this thread too, gives up as soon as a probe's does.
            found->first.setMessagingTimeout(messagingTimeout);
            entry.pid = PinProbe::pid(m_services.accessibility, found->first);
            entry.element = std::move(found->first);
            entry.anchor = found->second;
            m_services.log.write(LogLevel::debug, category,
                QStringLiteral("pin %1: element found again").arg(entry.comment.number));
        }
    }
}

// Looks at the centre of the frame the comment was made on, in the first running application that
// matches by bundle id or, without one, by name. What lies there is accepted only if its role and
// label match, so an element that has moved off that spot is not found.
std::optional<std::pair<AXUIElement, PinAnchor>> CommentPinsOverlay::refind(const CommentTarget& target)
{
    if (!m_services.aimedElement) {
        return std::nullopt;
    }
    std::vector<RunningApplication> candidates;
    if (target.bundleID) {
        candidates = m_services.workspace.runningApplications(*target.bundleID);
    } else {
        for (const RunningApplication& app : m_services.workspace.runningApplications()) {
            if (app.localizedName == target.app) {
                candidates.push_back(app);
            }
        }
    }
    // Points into candidates, which must stay unchanged for as long as it is used.
    const RunningApplication* chosen = nullptr;
    for (const RunningApplication& app : candidates) {
        if (!app.isTerminated) {
            chosen = &app;
            break;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    const auto aimed = m_services.aimedElement(
        chosen->processIdentifier, Point { target.frame.midX(), target.frame.midY() });
    if (!aimed) {
        return std::nullopt;
    }
    const auto isRunning = [this](ProcessId pid) { return pid > 0 && m_services.workspace.isProcessRunning(pid); };
    const std::optional<PinElementState> state
        = PinProbe::state(m_services.accessibility, aimed->first, messagingTimeout, isRunning);
    // No state means the application did not answer in time, and without a frame no anchor can be
    // worked out. Either way the entry stays lost until a later attempt.
    if (!state || !state->frame || state->isGone) {
        return std::nullopt;
    }
    if (!PinProbe::isSameTarget(target.role, target.label, state->role.value_or(QString()), aimed->second.label)) {
        return std::nullopt;
    }
    // The aimed frame is in screen space and is flipped first, so that the anchor is worked out
    // from two rectangles in the same space.
    const Rect peekFrame = accessibilityRect(aimed->second.frame, m_services.screens.screens());
    return std::make_pair(aimed->first, PinProbe::anchor(peekFrame, *state->frame));
}

// The flag is reset first, so the next tick can probe again whatever the outcomes hold. Comments
// removed while the probe ran are skipped by id.
void CommentPinsOverlay::applyOutcomes(const std::map<QString, Outcome>& outcomes)
{
    m_isPolling = false;
    for (const auto& [id, outcome] : outcomes) {
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) {
            continue;
        }
        if (outcome.dropElement) {
            found->second.element.reset();
            found->second.anchor.reset();
        }
        // An outcome without a verdict comes from a busy application, and the pin then stays as it
        // was.
        if (outcome.verdict) {
            found->second.verdict = *outcome.verdict;
        }
    }
    render();
}

// Reached when no entry has an element to probe. Verdicts left from an earlier round would
// otherwise keep pins on screen.
void CommentPinsOverlay::hideDetached()
{
    for (auto& [id, entry] : m_entries) {
        if (!entry.element) {
            entry.verdict = PinVerdict::hidden(PinHiddenReason::gone);
        }
    }
    render();
}

// Compares the real windows with the verdicts. render() needs this besides its remembered state,
// which would not show that a window was hidden or shown by other means.
bool CommentPinsOverlay::isUpToDate(const std::map<QString, PaintedPin>& painted) const
{
    bool anyVisible = false;
    for (const auto& [id, pin] : painted) {
        anyVisible = anyVisible || pin.verdict.isVisible();
    }
    if (m_outlines.isVisible() != anyVisible) {
        return false;
    }
    for (const auto& [id, entry] : m_entries) {
        const PinPanel* shown = panel(id);
        const bool visible = shown && shown->isVisible();
        if (visible != entry.verdict.isVisible()) {
            return false;
        }
    }
    return true;
}

// Paints the entries, or returns early when screens, verdicts and done states are the same as last
// time and the windows agree. The screens count because their height enters every conversion.
void CommentPinsOverlay::render()
{
    const std::vector<Screen> screens = m_services.screens.screens();
    std::vector<Rect> frames;
    for (const Screen& screen : screens) {
        frames.push_back(screen.frame);
    }
    std::map<QString, PaintedPin> painted;
    for (const auto& [id, entry] : m_entries) {
        painted[id] = PaintedPin { entry.verdict, entry.comment.status == CommentStatus::done };
    }
    if (frames == m_lastScreens && m_lastRendered && *m_lastRendered == painted && isUpToDate(painted)) {
        return;
    }
    m_lastScreens = frames;
    m_lastRendered = painted;
    const double height = firstHeight(screens);
    std::vector<Rect> open;
    std::vector<Rect> done;
    // The one application all shown pins are in, for the outlines' place in the stack.
    std::optional<ProcessId> owner;
    bool oneOwner = true;
    for (auto& [id, entry] : m_entries) {
        if (!entry.verdict.isVisible()) {
            entry.shownRect.reset();
            if (PinPanel* shown = panel(id); shown && shown->isVisible()) {
                if (shown->badge().isHovered()) {
                    m_tooltip.orderOut();
                }
                shown->orderOut();
            }
            continue;
        }
        PinPanel* shown = panel(id);
        if (!shown) {
            shown = &makePanel(entry);
        }
        // The pin lies on its element's window: whatever covers that window covers the pin.
        const QVariant pid = entry.pid > 0 ? QVariant(uint(entry.pid)) : QVariant();
        // An unknown process gives an invalid QVariant, which removes the property. Setting it
        // only on a difference avoids needless change events four times a second.
        if (shown->property(markOwnerProperty) != pid) {
            shown->setProperty(markOwnerProperty, pid);
        }
        // Each pin is compared with the one before it, and one difference is enough: with
        // processes 501, 501, 502 the third clears oneOwner, and the outlines are given no owner.
        if (owner && *owner != entry.pid) {
            oneOwner = false;
        }
        owner = entry.pid;
        const Rect rect = toScreenSpace(entry.verdict.rect, height);
        entry.shownRect = rect;
        (entry.comment.status == CommentStatus::done ? done : open).push_back(rect);
        // The window system places windows by their top-left corner, y down.
        const Point point = *entry.verdict.point;
        // The verdict's point is the centre of the pin, so half a badge is taken off each way. It
        // is not flipped, unlike the rectangle above, because move() also counts y downwards. If
        // the badge were 24 wide, x = 300.4 would give 288.
        const QPoint origin(int(std::lround(point.x - half)), int(std::lround(point.y - half)));
        if (shown->pos() != origin) {
            shown->move(origin);
        }
        // Shown only after the move, so a pin that returns does not flash up at its old place.
        if (!shown->isVisible()) {
            shown->orderFront();
        }
    }
    m_outlines.update(open, done, oneOwner ? owner : std::nullopt);
}

// The window is owned by m_panels. The returned reference stays valid until the entry's comment is
// removed or everything is cleared.
PinPanel& CommentPinsOverlay::makePanel(const Entry& entry)
{
    auto panel = std::make_unique<PinPanel>(m_services.screens, m_services.scheduler.main(), m_services.appearance);
    panel->composites = [&workspace = m_services.workspace] { return workspace.compositesWindows(); };
    panel->badge().configure(entry.comment.number, entry.comment.status == CommentStatus::done);
    // The callbacks capture a copy of the id and look the entry up when they run, since the entry
    // may be gone by then.
    const QString id = entry.comment.id;
    std::weak_ptr<bool> alive = m_alive;
    panel->badge().onHover = [this, alive, id](bool entered) {
        const auto live = alive.lock();
        if (live && *live) {
            hoverChanged(id, entered);
        }
    };
    panel->badge().onClick = [this, alive, id] {
        const auto live = alive.lock();
        if (live && *live) {
            pinClicked(id);
        }
    };
    PinPanel& made = *panel;
    m_panels[id] = std::move(panel);
    return made;
}

// Anything but entering a known pin hides the tooltip. The window's geometry counts y downwards
// and is flipped, as the tooltip is placed in screen space.
void CommentPinsOverlay::hoverChanged(const QString& id, bool entered)
{
    const auto found = m_entries.find(id);
    PinPanel* shown = panel(id);
    if (entered && found != m_entries.end() && shown) {
        const std::vector<Screen> screens = m_services.screens.screens();
        const QRect geometry = shown->frameGeometry();
        const Rect pinFrame = toScreenSpace(
            Rect { double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height()) },
            firstHeight(screens));
        m_tooltip.show(found->second.comment.number, found->second.comment.text, pinFrame);
    } else {
        m_tooltip.orderOut();
    }
}

void CommentPinsOverlay::pinClicked(const QString& id)
{
    m_tooltip.orderOut();
    // Runs a copy, so the handler may replace onOpen while it is being called.
    if (auto open = onOpen) {
        open(id);
    }
}

} // namespace plim
