/*
 * Watches modifiers, keys, clicks and pointer moves, and while the aim modifier is held alone
 * shows what a key press would take. A modifier change posts a delayed arming; once armed, moves
 * lead through update() to a read of the element under the pointer, or to the region once one is
 * anchored. Other keys, clicks and foreign modifiers interrupt, and an interrupted hold cannot arm
 * again until all modifiers are up. start() has to run before anything is heard. Timers and
 * monitors reach the controller through a weak handle, so a late callback after its end does
 * nothing.
 */
#include "app/control/PointerAimController.h"

#include "app/control/AimModifierMatch.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "effects/AimHighlight.h"
#include "effects/RegionHighlight.h"
#include "model/CoordinateSpace.h"
#include "platform/Clock.h"
#include "platform/Screens.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// Left out of the comparison, so that Caps Lock being on does not count as a modifier still held
// and keep a release from being seen.
constexpr EventFlags ignoredFlags = EventFlag::capsLock | EventFlag::numericPad | EventFlag::function;

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Both tests are needed: the destructor sets the shared pointer's target to null while the shared
// object itself may still be locked by a callback.
template <typename Self, typename Body> auto weakly(const std::weak_ptr<Self*>& weak, Body body)
{
    return [weak, body](auto&&... arguments) {
        if (const auto self = weak.lock(); self && *self) {
            body(**self, std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

// The emptied handle matters as much as the cancelling: isValid() is read elsewhere as "work is
// pending", and a stale handle would block the next arming or trailing update.
void cancel(TaskHandle& handle)
{
    handle.cancel();
    handle = {};
}

} // namespace

PointerAimController::PointerAimController(
    AppSettings& settings, const Platform& platform, EffectsEnvironment& effects, AimTargeting& targeting)
    : m_settings(settings)
    , m_platform(platform)
    , m_targeting(targeting)
    , m_log(platform.log, QStringLiteral("aim"))
    , m_highlight(std::make_unique<AimHighlight>(effects))
    , m_regionHighlight(std::make_unique<RegionHighlight>(effects))
    , m_self(std::make_shared<PointerAimController*>(this))
{
}

// Nulls the shared target first, so callbacks find no controller while the rest is taken down.
// Unlike stop() it does not go through reset(), so onAimingChanged is not called from here.
PointerAimController::~PointerAimController()
{
    *m_self = nullptr;
    for (EventToken token : m_monitors) {
        m_platform.eventSystem.removeMonitor(token);
    }
    cancel(m_armWork);
    cancel(m_trailingUpdate);
    cancel(m_aimRetry);
    cancel(m_holdTimeout);
    cancel(m_commentTimer);
}

Point PointerAimController::pointer() const
{
    return screenPoint(m_platform.eventSystem.pointerLocation().value_or(Point {}));
}

// Asks for the first screen's height at each call, so a change of screens is taken in.
Point PointerAimController::screenPoint(Point accessibilityPoint) const
{
    return toScreenSpace(accessibilityPoint, m_platform.screens.firstScreenHeight());
}

// Stops first, so a second start does not leave two sets of monitors handling each event twice. A
// monitor the desktop refuses gives no token and is passed over; the others still work.
void PointerAimController::start()
{
    stop();
    EventSystem& events = m_platform.eventSystem;
    const auto weak = weakSelf();
    const auto add = [this](std::optional<EventToken> token) {
        if (token) {
            m_monitors.push_back(*token);
        }
    };
    add(events.addGlobalMonitor(inputEventMask(InputEventType::flagsChanged),
        weakly(weak,
            [](PointerAimController& self, const InputEvent& event) {
                self.handleFlags(event.flags, event.timestamp);
            })));
    add(events.addGlobalMonitor(inputEventMask(InputEventType::keyDown),
        weakly(weak, [](PointerAimController& self, const InputEvent& event) {
            self.handleKeyDown(event.keyCode, event.timestamp, self.screenPoint(event.location));
        })));
    const InputEventMask mouseDowns = inputEventMask(
        InputEventType::leftMouseDown, InputEventType::rightMouseDown, InputEventType::otherMouseDown);
    add(events.addGlobalMonitor(
        mouseDowns, weakly(weak, [](PointerAimController& self, const InputEvent&) { self.interrupt(); })));
    const InputEventMask moves = inputEventMask(
        InputEventType::mouseMoved, InputEventType::leftMouseDragged, InputEventType::scrollWheel);
    add(events.addGlobalMonitor(
        moves, weakly(weak, [](PointerAimController& self, const InputEvent&) { self.handleMove(); })));
    // Covers the same event types as the global monitors above, so a type added to one side
    // belongs on the other too. It does not use weakly(), because the event has to be returned
    // even when the controller is gone.
    add(events.addLocalMonitor(
        mouseDowns | moves | inputEventMask(InputEventType::keyDown, InputEventType::flagsChanged),
        [weak](const InputEvent& event) -> std::optional<InputEvent> {
            if (const auto self = weak.lock(); self && *self) {
                PointerAimController& controller = **self;
                switch (event.type) {
                case InputEventType::leftMouseDown:
                case InputEventType::rightMouseDown:
                case InputEventType::otherMouseDown:
                    controller.interrupt();
                    break;
                case InputEventType::keyDown:
                    controller.handleKeyDown(
                        event.keyCode, event.timestamp, controller.screenPoint(event.location));
                    break;
                case InputEventType::flagsChanged:
                    controller.handleFlags(event.flags, event.timestamp);
                    break;
                default:
                    controller.handleMove();
                    break;
                }
            }
            // Never swallowed: the controller only watches.
            return event;
        }));
}

// Ends with reset(), so an aim that is on is reported as off and a pending arming is cancelled.
void PointerAimController::stop()
{
    for (EventToken token : m_monitors) {
        m_platform.eventSystem.removeMonitor(token);
    }
    m_monitors.clear();
    reset();
}

// Decides from the modifiers now down: none ends the aim or holds its region, the aim modifier
// starts the arming delay, and anything else resets. Modifiers foreign to the aim also mark the
// hold as interrupted.
void PointerAimController::handleFlags(EventFlags flags, std::optional<double> at)
{
    forgetKeyNames();
    const EventFlags relevant = flags & EventFlag::deviceIndependentMask & ~ignoredFlags;
    m_heldFlags = relevant;
    const AimModifier modifier = m_settings.aimModifier();
    const EventFlags required = eventFlags(modifier);
    // A comment pick outlives the release of the modifier: no modifier, or exactly the aim
    // modifier, leaves it running, and any other combination ends it.
    if (m_isPickingComment) {
        if (relevant != 0 && relevant != required) {
            interrupt();
        }
        return;
    }
    m_log.debug(QStringLiteral("flags %1 interrupted=%2 aiming=%3")
                    .arg(relevant)
                    .arg(m_isInterrupted ? 1 : 0)
                    .arg(m_isAiming ? 1 : 0));

    // All keys up is what lifts an interruption. A region being drawn is turned into a held
    // selection here; a plain outline has no anchor, so currentSelection() gives nothing and the
    // aim ends. A selection held already survives this event.
    if (relevant == 0) {
        m_isInterrupted = false;
        if (m_isAiming) {
            if (const std::optional<AimSelection> selection = currentSelection()) {
                holdSelection(*selection);
                return;
            }
        }
        if (!m_heldSelection) {
            reset();
        }
        return;
    }
    // Gets the unfiltered flags, as the left and right Option tests below do.
    if (isAimModifierHeld(modifier, flags)) {
        if (m_isInterrupted) {
            reset();
            return;
        }
        // A repeated event for the same hold must not start the delay over or arm twice.
        if (m_isAiming || m_armWork.isValid()) {
            return;
        }
        // The event's own time, not the time it is handled: lateAimKey() compares it with a key's
        // time to tell whether the aim would have been armed by then.
        m_armModifierAt = at;
        m_armWork = m_platform.scheduler.main().postAfter(
            aimArmDelay(modifier), weakly(weakSelf(), [](PointerAimController& self) { self.arm(); }));
        return;
    }
    // With Option as the aim modifier, adding Shift leaves Shift outside `required`, so the hold
    // is a shortcut of some application. Letting go of Shift alone does not arm afterwards; Option
    // has to go up too.
    if ((relevant & ~required) != 0) {
        m_isInterrupted = true;
        reset();
        return;
    }
    // A part of the modifier, or Option on the wrong side.
    if (modifier == AimModifier::leftOption || modifier == AimModifier::rightOption) {
        const bool left = (flags & EventFlag::leftAlt) != 0;
        const bool right = (flags & EventFlag::rightAlt) != 0;
        const bool namedDown = modifier == AimModifier::leftOption ? left : right;
        // The wrong Option, or both at once, spoils the hold until everything is released. A mere
        // part of a two-key modifier is not marked, so pressing its second key can still arm.
        if (!namedDown || (left && right)) {
            m_isInterrupted = true;
        }
    }
    reset();
}

// Runs from the delay, or early from handleKeyDown(), which cancels the delay first. The handle is
// cleared because its work is done, and aiming is set before the callback and the update, which
// rely on it. The update is forced since the pointer may not have moved.
void PointerAimController::arm()
{
    m_armWork = {};
    releaseHeldSelection();
    m_highlight->hide();
    m_regionHighlight->hide();
    m_isAiming = true;
    m_log.debug(QStringLiteral("aim armed"));
    if (onAimingChanged) {
        onAimingChanged(true);
    }
    update(true);
}

// Tells which aim key a press was, if it came at least the arming delay after the modifier. With a
// delay of 0.1 s and the modifier down at 5.00, a key at 5.10 counts and one at 5.05 does not.
// Without both times nothing is assumed. The comment key is not among those looked for, so it
// gives no result.
std::optional<AimKey> PointerAimController::lateAimKey(std::uint32_t keyCode, std::optional<double> at) const
{
    // Times in whole milliseconds, as the X server gives them, subtract with a rounding error.
    constexpr double rounding = 1e-6;
    if (!at || !m_armModifierAt || *at - *m_armModifierAt < aimArmDelay(m_settings.aimModifier()) - rounding) {
        return std::nullopt;
    }
    for (AimKey key : { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste }) {
        if (keyCode == m_settings.keyCode(key)) {
            return key;
        }
    }
    return std::nullopt;
}

// Sorts a key press by what is going on: a comment pick, a pending arming, an aim, or a held
// selection. Keys that belong to that state return early; whatever is left falls through to
// interrupt(), since the user is typing or using a shortcut.
void PointerAimController::handleKeyDown(
    std::uint16_t keyCode, std::optional<double> at, std::optional<Point> place)
{
    forgetKeyNames();
    const std::uint32_t code = keyCode;
    if (m_isPickingComment) {
        if (code != escapeKeyCode && code != m_settings.keyCode(AimKey::comment)) {
            interrupt();
        }
        return;
    }
    // A busy program can get the aim modifier and a key pressed well after it in one go, with the
    // arming still pending: by their own times the aim had armed when the key came, so the key is
    // the aim's, not an interruption. It went to the application as well (the aim's keys are hot
    // keys only while aiming); what it does in the aim still has to happen.
    if (!m_isAiming && m_armWork.isValid()) {
        if (const std::optional<AimKey> key = lateAimKey(code, at)) {
            m_log.debug(QStringLiteral("aim key before the arming: armed at once"));
            // The order counts: the delay is cancelled so it cannot arm a second time, and the key
            // is passed on only once the aim is on.
            cancel(m_armWork);
            arm();
            if (onLateAimKey) {
                onLateAimKey(*key, place, at);
            }
            return;
        }
    }
    // The aim's own keys must not interrupt it, so they return here whether or not the press is
    // passed on.
    if (m_isAiming) {
        for (AimKey key :
            { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste, AimKey::comment }) {
            if (code == m_settings.keyCode(key)) {
                // Armed, but the key went down before the hot keys had taken hold at the desktop:
                // it went to the application in front and no hot key press will come for it.
                const std::optional<double> heldSince = aimKeysHeldSince ? aimKeysHeldSince() : std::nullopt;
                // If the hot keys took hold at 10.20, a press at 10.15 is passed on here, and one
                // at 10.25 is left to its hot key. lateAimKey() still has to agree that the press
                // came late enough after the modifier.
                if (at && heldSince && *at < *heldSince && onLateAimKey) {
                    if (const std::optional<AimKey> late = lateAimKey(code, at)) {
                        m_log.debug(QStringLiteral("aim key before its hot key took hold"));
                        onLateAimKey(*late, place, at);
                    }
                }
                return;
            }
        }
    }
    // Escape and the keys that can act on a held selection leave it alone. The region key is not
    // in this list, so it ends the held selection like any other key.
    if (m_heldSelection) {
        if (code == escapeKeyCode) {
            return;
        }
        for (AimKey key : { AimKey::copy, AimKey::copyWithScreenshot, AimKey::paste, AimKey::comment }) {
            if (code == m_settings.keyCode(key)) {
                return;
            }
        }
    }
    interrupt();
}

void PointerAimController::interrupt()
{
    forgetKeyNames();
    // Marked only while a modifier is down. With none held, no release would follow to clear the
    // mark, and the next hold of the aim modifier would be refused.
    if (m_heldFlags != 0) {
        m_isInterrupted = true;
    }
    m_log.debug(QStringLiteral("aim interrupted (held: %1)").arg(m_heldFlags));
    reset();
}

// A comment pick comes first, as it can go on after the modifier is up and aiming has no say in
// it.
void PointerAimController::handleMove()
{
    if (m_isPickingComment) {
        commentPickTick();
        return;
    }
    if (!m_isAiming) {
        return;
    }
    if (!m_regionAnchor) {
        update(false);
        return;
    }
    regionMove();
}

// Reads what is under the pointer and shows it. An unforced call is dropped for a tiny move and
// put off when the last read is too recent; a forced one skips both tests, for arming and for
// reads repeated at the same place.
void PointerAimController::update(bool forced)
{
    const double now = m_platform.clock.uptime();
    const Point location = pointer();
    if (!forced) {
        // Back where the last read was made, what shows is still right, so a postponed read is
        // dropped too. After a key this is also what keeps the outline away until the pointer
        // really moves.
        if (m_lastPoint && distance(location, *m_lastPoint) < minimumMove) {
            cancel(m_trailingUpdate);
            return;
        }
        // With 0.01 s of the interval left, the read is made 0.01 s from now, so the last move of
        // a burst is not lost.
        if (now - m_lastUpdate < updateInterval) {
            scheduleTrailingUpdate(updateInterval - (now - m_lastUpdate));
            return;
        }
    }
    cancel(m_trailingUpdate);
    cancel(m_aimRetry);
    // Forced reads keep the count. Since a retry is a forced read, clearing it there would let a
    // place that stays incomplete be retried without end.
    if (!forced) {
        m_aimRetriesHere = 0;
    }
    m_lastUpdate = now;
    m_lastPoint = location;
    // The first update that passes the tests above after a key ends the pause, and the flag is
    // cleared before the callback so it is told once.
    if (m_resumePending) {
        m_resumePending = false;
        if (onAimResumed) {
            onAimResumed();
        }
    }
    if (m_regionAnchor) {
        updateRegion(true);
        return;
    }

    // Reads again at the same place, for the targeting and for the retry below. It gives up when
    // the pointer has moved on, since the move brings its own read, or when a region has been
    // anchored meanwhile.
    const auto refresh = [weak = weakSelf(), location] {
        if (const auto self = weak.lock(); self && *self) {
            PointerAimController& controller = **self;
            // After a key, the outline waits for the pointer to move on.
            if (controller.m_isAiming && !controller.m_regionAnchor && !controller.m_resumePending
                && distance(controller.pointer(), location) < minimumMove) {
                controller.update(true);
            }
        }
    };
    const AccessibilityTarget::AimRead read = m_targeting.aimRead(location, refresh);
    if (read.incomplete && m_aimRetriesHere < aimRetries) {
        // What shows may be the element before, or the whole view for its line: aimed again while
        // the pointer stays, as it would be on the next move.
        ++m_aimRetriesHere;
        m_aimRetry = m_platform.scheduler.main().postAfter(aimRetryDelay, std::move(refresh));
    }
    if (read.peek) {
        showOutline(elementCaption(*read.peek), read.peek->frame);
        m_outlinedFrame = read.peek->frame;
        return;
    }
    // No element here, so the frame of the one before must not stay behind as if it were still
    // outlined.
    m_outlinedFrame.reset();
    const AimCaption caption = statusCaption(read);
    m_lastCaption = caption;
    m_highlight->showCaption(caption, location);
}

// One pending read is enough: it takes the pointer's place when it runs, so later requests add
// nothing. The lower bound keeps the delay above zero.
void PointerAimController::scheduleTrailingUpdate(double delay)
{
    if (m_trailingUpdate.isValid()) {
        return;
    }
    m_trailingUpdate = m_platform.scheduler.main().postAfter(
        std::max(delay, 0.001), weakly(weakSelf(), [](PointerAimController& self) {
            // Cleared before update(), which may need to schedule another one. A region anchored
            // in the meantime drops the read.
            self.m_trailingUpdate = {};
            if ((self.m_isAiming || self.m_isPickingComment) && !self.m_regionAnchor) {
                self.update(false);
            }
        }));
}

// Remembers names so that captions drawn at each move do not look them up again. An entry holds
// only for the key code it was made with: after a change in the settings it misses, is erased and
// is made anew.
QString PointerAimController::keyName(AimKey key) const
{
    const std::uint32_t keyCode = m_settings.keyCode(key);
    for (const KeyNameEntry& entry : m_keyNames) {
        if (entry.key == key && entry.keyCode == keyCode) {
            return entry.name;
        }
    }
    std::erase_if(m_keyNames, [key](const KeyNameEntry& entry) { return entry.key == key; });
    QString name = KeyCombo::keyName(keyCode, m_platform.hotKeys);
    m_keyNames.push_back(KeyNameEntry { key, keyCode, name });
    return name;
}

// Called on key, modifier and interrupting events, so a name is kept across pointer moves but not
// from one hold to the next.
void PointerAimController::forgetKeyNames()
{
    m_keyNames.clear();
}

QString PointerAimController::modifierGlyphs() const
{
    return DesktopWords::text(KeyCombo::modifierGlyphs(modifierMask(m_settings.aimModifier())));
}

AimCaption PointerAimController::statusCaption(const AccessibilityTarget::AimRead& read) const
{
    AimCaption caption;
    if (read.status) {
        caption.title = read.status->title();
        caption.detail = read.status->detail();
    } else {
        caption.title = QStringLiteral("Accessibility content unavailable here");
    }
    // The area key is not offered over a secure field, nor during a comment pick, where it would
    // interrupt.
    const bool secure = read.status && read.status->kind == AccessibilityTarget::AimStatus::Case::secureField;
    if (!m_isPickingComment && !secure) {
        caption.keys.push_back(AimShortcut { keyName(AimKey::region), QStringLiteral("select an area") });
    }
    return caption;
}

// Builds the title from role and label: role "button" with label "Save" gives "button · Save", and
// without a label the role stands alone. A picture keeps its label for the detail line instead,
// and is not offered the extra screenshot.
AimCaption PointerAimController::elementCaption(const AccessibilityTarget::Peek& peek) const
{
    const QString separator = QStringLiteral(" \u00B7 ");
    const QString named = peek.label ? peek.role + separator + *peek.label : peek.role;
    AimCaption caption;
    if (m_isPickingComment) {
        caption.title = named;
        caption.detail = QStringLiteral("screenshot included");
        caption.keys = { AimShortcut { QString(), QStringLiteral("point and pause") },
            AimShortcut { QStringLiteral("esc"), QStringLiteral("cancel") } };
        return caption;
    }
    if (peek.isPicture) {
        caption.title = peek.role;
        caption.detail
            = peek.label ? QStringLiteral("alt: ") + *peek.label : QStringLiteral("no accessible text");
        caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy picture") },
            AimShortcut { keyName(AimKey::region), QStringLiteral("select") },
            AimShortcut { keyName(AimKey::comment), QStringLiteral("comment") } };
        return caption;
    }
    caption.title = named;
    caption.keys = { AimShortcut { keyName(AimKey::copy), QStringLiteral("copy") },
        AimShortcut { keyName(AimKey::copyWithScreenshot), QStringLiteral("+ screenshot") },
        AimShortcut { keyName(AimKey::region), QStringLiteral("select") },
        AimShortcut { keyName(AimKey::comment), QStringLiteral("comment") } };
    return caption;
}

void PointerAimController::showOutline(const AimCaption& caption, const Rect& rect)
{
    m_lastCaption = caption;
    m_highlight->show(caption, {}, rect);
}

void PointerAimController::showRegion(
    const AimCaption& caption, const Rect& rect, const std::optional<std::vector<Rect>>& members)
{
    m_lastCaption = caption;
    m_regionHighlight->show(caption, rect);
    // No value leaves the members as they are; an empty list is still passed on.
    if (members) {
        m_regionHighlight->setMembers(*members);
    }
}

// Gives what a key would take now: the held selection first, then the region from its anchor to
// `at` or the pointer, then the element at the anchor. Without an anchor there is nothing, and the
// plain outlined element is not reported here.
std::optional<AimSelection> PointerAimController::currentSelection(std::optional<Point> at) const
{
    if (m_heldSelection) {
        return m_heldSelection;
    }
    if (!m_regionAnchor) {
        return std::nullopt;
    }
    // The autoscroller's wheel clicks may go where the region was anchored (a place the scroll
    // area is known to take them), and the pointer with each of them for a moment: a key pressed
    // then has its place there, not where the user holds the pointer, and the region would be
    // empty. The pointer now is where the user holds it.
    if (at && m_regionClicked && distance(*at, *m_regionAnchor) < 1) {
        at.reset();
    }
    // Both the rectangle and its box are needed; if either is missing, the element at the anchor
    // is tried.
    if (const std::optional<Rect> rect = regionRect(at)) {
        if (const std::optional<Rect> box = regionBox(at)) {
            return AimRegionSelection { *box, *rect };
        }
    }
    if (m_anchorPeek) {
        // The region is too small (or a scroll offset carried its anchor onto the pointer): the
        // element at the anchor is taken. Said with the rect and the offset, for a fault report.
        const Point to = at.value_or(pointer());
        // The anchor moves with the scrolled content: set at y 400 with an offset of 50, it is
        // logged as 450.
        const double anchorY = m_regionAnchor->y + m_scrollOffset;
        m_log.debug(QStringLiteral(
            "aim: region of %1,%2 %3x%4 (offset %5) too small, the element at its anchor taken")
                        .arg(std::min(m_regionAnchor->x, to.x))
                        .arg(std::min(anchorY, to.y))
                        .arg(std::abs(m_regionAnchor->x - to.x))
                        .arg(std::abs(anchorY - to.y))
                        .arg(m_scrollOffset));
        return AimElementSelection { *m_regionAnchor, m_anchorPeek->frame };
    }
    return std::nullopt;
}

// Ends everything, a pending arming included, since clearShown() cancels it. Listeners hear of the
// end only if the aim was on, and by then the region is already gone.
void PointerAimController::reset()
{
    clearShown();
    m_resumePending = false;
    if (m_isAiming) {
        m_isAiming = false;
        if (onAimingChanged) {
            onAimingChanged(false);
        }
    }
    releaseHeldSelection();
}

// Clears the picture after a key but keeps aiming on, so onAimingChanged is not called and the
// next real move outlines again without a new hold.
void PointerAimController::resetAfterKey(std::optional<Point> keyPlace)
{
    // Aiming ends with every change of the modifiers, so it is on only while the aim modifier
    // alone is still down.
    if (!m_isAiming || m_isPickingComment) {
        reset();
        return;
    }
    clearShown();
    releaseHeldSelection();
    // Set after clearShown(), which forgets the last point that the next lines put back.
    m_resumePending = true;
    // Where the key was pressed counts as outlined: the pointer's jitter brings nothing back. The
    // key's own place needs no question to the desktop, which would hold up the plim's read.
    m_lastPoint = keyPlace ? *keyPlace : pointer();
    m_log.debug(QStringLiteral("aim goes on after the key"));
}

// Takes down timers, comment pick, region and outlines, but leaves the aiming flag, the pending
// resume and the held selection to the callers, which treat them differently.
void PointerAimController::clearShown()
{
    cancel(m_trailingUpdate);
    cancel(m_aimRetry);
    cancel(m_armWork);
    cancel(m_commentTimer);
    m_commentOrigin.reset();
    m_commentPoint.reset();
    if (m_isPickingComment) {
        // Cleared before the callback, so a listener that leads back here does not get told twice.
        m_isPickingComment = false;
        if (onCommentPickingChanged) {
            onCommentPickingChanged(false);
        }
    }
    m_lastPoint.reset();
    m_regionAnchor.reset();
    m_regionClicked = false;
    if (m_regionScroll) {
        m_regionScroll->stop();
        m_regionScroll.reset();
    }
    // The offset was measured from the anchor just dropped; kept, it would shift the next region.
    m_scrollOffset = 0;
    m_anchorPeek.reset();
    m_regionPeek.reset();
    m_regionBlocks.clear();
    m_highlight->hide();
    m_outlinedFrame.reset();
    m_regionHighlight->hide();
}

} // namespace plim
