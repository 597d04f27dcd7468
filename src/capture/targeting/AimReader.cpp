#include "capture/targeting/AimReader.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityRoleHelpers.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "capture/elements/AccessibilityTargetSearch.h"
#include "capture/elements/MemoizedAccessibility.h"
#include "capture/elements/TextRangeTarget.h"
#include "capture/media/SliderMemory.h"
#include "capture/targeting/AccessibilityTargetPeeks.h"
#include "capture/targeting/AccessibilityTextAim.h"
#include "capture/targeting/AimCache.h"
#include "capture/targeting/AimFollowUp.h"
#include "platform/AXReadMemo.h"
#include "platform/AXReadMemoScope.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace plim {

using AccessibilityTarget::AimRead;
using AccessibilityTarget::HitResult;
using AccessibilityTarget::Peek;

AimReader::AimReader(Facilities facilities)
    : m_facilities(facilities)
{
}

AimRead AimReader::aimRead(
    Point screenPoint, std::optional<ProcessId> target, std::function<void()> followUpCallback)
{
    AimCache& cache = m_facilities.cache;
    if (!AccessibilityTarget::isTrusted(m_facilities.accessibility)) {
        return {};
    }
    // The steps below look at the same role, frame and parents again and again; each is asked once.
    MemoizedAccessibility memo(m_facilities.accessibility);
    Accessibility& ax = memo;
    // Below the attributes, the backend keeps what each call told for the length of this read (an
    // element's states, name, frame, children and text are asked once however many attributes
    // are made of them); the handles the aim keeps for later ask afresh once it is over.
    const auto read = std::make_shared<AXReadMemo>();
    const AXReadMemoScope readScope(read);
    AXUIElement systemWide = ax.createSystemWide().remembering(read);
    systemWide.setMessagingTimeout(messagingTimeout);
    const Point axPoint = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
    // The calls of each step below are made together: a backend that makes its calls on a
    // thread of its own is handed each step once, not each call. What a step may touch there is
    // the reads and what only reads (the workspace's own process, the screens, the clock, the
    // role rules); the aim cache, the switches and the follow-up stay here, between steps.
    // A hit test that cannot begin is busy, as one that timed out (nothing, with a target to fall
    // back on: its windows could not be read either).
    HitResult hit = target ? HitResult::nothing() : HitResult::busy();
    std::optional<AccessibilityTarget::Described> described;
    std::optional<Peek> peek;
    std::optional<TextRangeTarget::Aim> aim;
    const auto describe = [&](const AXUIElement& element) {
        described = AccessibilityTarget::describedElement(ax, m_facilities.roleRules, element, axPoint);
        peek = AccessibilityTarget::makePeek(ax, m_facilities.screens, described->element);
        aim = AccessibilityTarget::textAim(ax, m_facilities.clock, described->element, axPoint);
        // The follow-up asks for the element's process and window first; they come with the rest.
        if (ax.pid(described->element).toOptional() != m_facilities.workspace.currentProcessIdentifier()) {
            (void)AccessibilityTarget::window(ax, described->element);
        }
    };
    // What the choice after the hit test takes from this thread's state, read here: the element
    // the last settled read outlined, and the process last found with its accessibility on. An
    // element of that process, away from that outline, is read in the same hand-over as the hit
    // test; any other waits for the choice to be made here.
    std::optional<std::pair<AXUIElement, Rect>> outlined;
    if (const std::optional<AimCache::Entry>& last = cache.lastAim(); last && last->settled && last->peek) {
        outlined = std::pair(last->hit, last->peek->frame);
    }
    const std::optional<ProcessId> switchedOn = m_switchedOn;
    bool describedAlong = false;
    ax.runTogether(messagingTimeout, [&] {
        hit = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, target, axPoint);
        if (hit.kind != HitResult::Kind::element || !switchedOn
            || (outlined && outlined->first == hit.element && outlined->second.contains(screenPoint))
            || ax.pid(hit.element).toOptional() != switchedOn) {
            return;
        }
        describe(hit.element);
        describedAlong = true;
    });

    if (hit.kind == HitResult::Kind::busy) {
        // The outline of the last full read stays until a hit test succeeds or finds nothing.
        const std::optional<AimCache::Entry>& last = cache.lastAim();
        return AimRead { last ? last->peek : std::nullopt, std::nullopt, true };
    }
    if (hit.kind == HitResult::Kind::nothing) {
        cache.empty();
        return {};
    }
    const AXUIElement& element = hit.element;
    if (const std::optional<AimCache::Entry>& last = cache.lastAim(); last && last->settled
        && last->hit == element && last->peek && last->peek->frame.contains(screenPoint)) {
        const Peek reused = *last->peek;
        const AXUIElement described = last->described;
        m_facilities.followUp.followUpReuse(described, std::move(followUpCallback));
        // The hit test's answers go on for a plim of this place, as a full read's do.
        cache.updatePoint(axPoint, m_facilities.clock.uptime(), read->handOver());
        return AimRead { reused, std::nullopt };
    }

    const std::optional<ProcessId> pid = ax.pid(element).toOptional();
    if (pid && m_facilities.switches.switchOnAccessibility(*pid)) {
        // An application switched on just now builds its tree while it is read: what the hit
        // test saw of it is not worth keeping for the rest of the read, nor a description made
        // before (a process that took the number of the one switched on last).
        read->close();
        describedAlong = false;
    }
    // Switched on now or before, its next reads need no switch.
    m_switchedOn = pid;
    if (!describedAlong && !ax.runTogether(messagingTimeout, [&] { describe(element); })) {
        // Still busy since the hit test: each call waits its own turn.
        describe(element);
    }
    const AXUIElement& d = described->element;

    bool blank = false;
    if (aim) {
        if (aim->text.isEmpty()) {
            peek.reset();
            blank = true;
        } else {
            peek = Peek { AccessibilityTarget::flip(m_facilities.screens, aim->rect),
                peek ? peek->role : QStringLiteral("text"), TextRangeTarget::quotedExcerpt(aim->text),
                false };
        }
    }
    // Only a remembered player can widen the outline; without one its window is not looked up.
    if (const std::optional<Rect> media = m_facilities.sliders.records().empty()
            ? std::nullopt
            : AccessibilityTarget::mediaFrame(
                ax, m_facilities.sliders, d, AccessibilityTarget::elementFrame(ax, d))) {
        const QString role = peek
            ? peek->role
            : shortRoleName(AccessibilityTarget::stringAttribute(ax, d, QStringLiteral("AXRole"))
                                .value_or(QStringLiteral("AXGroup")));
        peek = Peek { AccessibilityTarget::flip(m_facilities.screens, *media), role,
            peek ? peek->label : std::nullopt, false };
    }

    // A read that ran out of time somewhere may have settled for less than the element shows (its
    // whole frame for want of the line's): not kept for the moves that follow, and told.
    const bool incomplete = memo.timedOutCalls() > 0;
    m_facilities.followUp.followUpAim(ax, d, !peek && !target, std::move(followUpCallback), screenPoint);
    // A settled read's answers go on for a plim of this place (PointObserver); this read's own
    // handles, the kept ones too, ask afresh from here on.
    const bool settled = described->settled && !incomplete;
    std::shared_ptr<AXReadMemo> told = read->handOver();
    const double now = m_facilities.clock.uptime();
    cache.fill(AimCache::Entry {
        element, peek, settled, d, axPoint, settled ? std::move(told) : nullptr, now, now });

    if (peek) {
        return AimRead { peek, std::nullopt, incomplete };
    }
    if (blank) {
        return AimRead { std::nullopt, AccessibilityTarget::AimStatus::blankLine(), incomplete };
    }
    return AimRead { std::nullopt, AccessibilityTarget::aimStatus(ax, d), incomplete };
}

std::optional<std::pair<AXUIElement, Peek>> AimReader::aimedElement(
    std::optional<ProcessId> target, Point screenPoint)
{
    const AimRead read = aimRead(screenPoint, target, nullptr);
    const std::optional<AimCache::Entry>& last = m_facilities.cache.lastAim();
    if (!read.peek || !last || !last->peek) {
        return std::nullopt;
    }
    return std::pair(last->described, *read.peek);
}

} // namespace plim
