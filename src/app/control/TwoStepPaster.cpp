#include "app/control/TwoStepPaster.h"

#include "app/foundation/AppSettings.h"
#include "clipboard/PasteboardWriter.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace plim {

namespace {

using Weak = std::weak_ptr<TwoStepPaster*>;

// Runs `step` on the paster when it still exists.
template <typename Step> auto guarded(const Weak& weak, Step step)
{
    return [weak, step]() {
        if (const auto self = weak.lock()) {
            step(**self);
        }
    };
}

} // namespace

TwoStepPastePlan::Modifiers twoStepModifiers(EventFlags flags)
{
    int raw = 0;
    if (flags & EventFlag::control) {
        raw |= TwoStepPastePlan::Modifiers::command;
    }
    if (flags & EventFlag::shift) {
        raw |= TwoStepPastePlan::Modifiers::shift;
    }
    if (flags & EventFlag::alt) {
        raw |= TwoStepPastePlan::Modifiers::option;
    }
    if (flags & EventFlag::super) {
        raw |= TwoStepPastePlan::Modifiers::control;
    }
    return TwoStepPastePlan::Modifiers { raw };
}

TwoStepPaster::TwoStepPaster(PasteboardWriter& writer, AppSettings& settings, const Platform& platform)
    : m_writer(writer)
    , m_settings(settings)
    , m_platform(platform)
    , m_log(platform.log, QStringLiteral("twostep"))
    , m_activateAndPaste(platform.workspace, platform.accessibility, platform.eventSystem, platform.scheduler)
    , m_self(std::make_shared<TwoStepPaster*>(this))
{
    m_activationObserver = m_platform.workspace.observe(WorkspaceNotificationKind::didActivateApplication,
        [weak = Weak(m_self)](const WorkspaceNotification&) {
            if (const auto self = weak.lock()) {
                (*self)->appActivated();
            }
        });
}

TwoStepPaster::~TwoStepPaster()
{
    m_self.reset();
    m_activationObserver.reset();
    removeKeyTap();
    m_housekeeping.cancel();
    m_countdown.cancel();
    m_destinationRetry.cancel();
    m_restore.cancel();
}

void TwoStepPaster::arm(const std::optional<QString>& text, const std::optional<QByteArray>& png)
{
    abandon();
    if (!png) {
        if (text) {
            m_writer.writeText(*text);
        }
        return;
    }
    if (!text || text->isEmpty()) {
        m_writer.writeImage(*png, pictureType);
        return;
    }
    std::optional<EventToken> tap;
    if (m_settings.twoStepPaste()) {
        tap = makeKeyTap();
    }
    if (!tap) {
        m_writer.writeImageWithText(*png, pictureType, *text);
        return;
    }
    const std::int64_t changeCount = m_writer.writeRichText(*text);
    m_payload = Payload { *text, *png };
    removeKeyTap();
    m_keyTap = tap;
    m_plan.arm(changeCount, m_platform.clock.uptime(), m_settings.twoStepDelayMS() / 1000.0);
    sync();
    m_log.info(QStringLiteral("two-step armed"));
}

std::optional<EventToken> TwoStepPaster::makeKeyTap()
{
    if (!m_platform.accessibility.isProcessTrusted()) {
        return std::nullopt;
    }
    EventSystem& events = m_platform.eventSystem;
    auto token = std::make_shared<EventToken>(0);
    const Weak weak(m_self);
    Scheduler& scheduler = m_platform.scheduler;
    const Pasteboard& board = m_platform.pasteboard;
    const std::optional<EventToken> made = events.addKeyDownTap(
        TwoStepPastePlan::pasteKeyCode, EventFlag::control,
        [weak, &scheduler, &board](InputEvent& event) {
            // Hand the press on and let it through untouched: the user's paste must reach the
            // application as typed. The requests for the clipboard are counted now, before the
            // application has the key: a later one is its paste taking the text.
            if (event.type == InputEventType::keyDown && event.keyCode == TwoStepPastePlan::pasteKeyCode) {
                const TwoStepPastePlan::Modifiers modifiers = twoStepModifiers(event.flags);
                const bool isRepeat = event.isRepeat;
                const std::optional<std::int64_t> requests = board.requestsForOwnContent();
                scheduler.main().post(guarded(weak, [modifiers, isRepeat, requests](TwoStepPaster& self) {
                    self.keyPressed(modifiers, isRepeat, requests);
                }));
            }
            return TapDisposition::pass;
        },
        [token, &events](TapDisabledReason) { events.setTapEnabled(*token, true); });
    if (made) {
        *token = *made;
    }
    return made;
}

void TwoStepPaster::removeKeyTap()
{
    if (m_keyTap) {
        m_platform.eventSystem.removeTap(*m_keyTap);
        m_keyTap.reset();
    }
}

std::optional<ProcessId> TwoStepPaster::frontmostProcess() const
{
    if (const auto front = m_platform.workspace.frontmostApplication()) {
        return front->processIdentifier;
    }
    return std::nullopt;
}

void TwoStepPaster::keyPressed(
    TwoStepPastePlan::Modifiers modifiers, bool isRepeat, std::optional<std::int64_t> requestsAtKey)
{
    const TwoStepPastePlan::Action decision = m_plan.pasteKeyDown(TwoStepPastePlan::pasteKeyCode, modifiers,
        isRepeat, m_platform.pasteboard.changeCount(), frontmostProcess(), m_platform.clock.uptime());
    m_log.debug(QStringLiteral("paste key seen (modifiers %1%2)")
                    .arg(modifiers.rawValue)
                    .arg(isRepeat ? QStringLiteral(", repeat") : QString()));
    firstPasteSeen(decision, requestsAtKey);
}

void TwoStepPaster::pasteIntoApp(const std::optional<RunningApplication>& application)
{
    // Our own Ctrl+V is not the user's paste: the tap is off while it is typed, so the keys go
    // straight to the application instead of waiting on the tap (on X11 a grab that holds the
    // keyboard until we let the key through), and the first paste is counted once, by the outcome.
    if (m_keyTap) {
        m_platform.eventSystem.setTapEnabled(*m_keyTap, false);
    }
    const std::optional<std::int64_t> requestsBefore = m_platform.pasteboard.requestsForOwnContent();
    m_activateAndPaste.run(application, ActivateAndPaste::Paste::yes,
        [weak = Weak(m_self), application, requestsBefore](ActivateAndPaste::Outcome outcome) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            TwoStepPaster& paster = **self;
            if (outcome != ActivateAndPaste::Outcome::posted || !application) {
                // Nothing was typed: the user's own paste is awaited as after any arming.
                if (paster.m_keyTap && paster.m_plan.isArmed()) {
                    paster.m_platform.eventSystem.setTapEnabled(*paster.m_keyTap, true);
                }
                return;
            }
            const TwoStepPastePlan::Action decision
                = paster.m_plan.pasteSent(paster.m_platform.pasteboard.changeCount(),
                    application->processIdentifier, paster.m_platform.clock.uptime());
            paster.firstPasteSeen(decision, requestsBefore);
        });
}

void TwoStepPaster::firstPasteSeen(
    const TwoStepPastePlan::Action& decision, std::optional<std::int64_t> requestsAtPaste)
{
    if (const auto* start = std::get_if<TwoStepPastePlan::StartCountdown>(&decision)) {
        m_requestsAtPaste = requestsAtPaste;
        m_textTakenAt.reset();
        m_destination = focusedFieldOfFrontApp();
        m_countdown.cancel();
        m_countdownDue = m_platform.clock.uptime() + start->after;
        m_countdown = m_platform.scheduler.main().postAfter(
            start->after, guarded(Weak(m_self), [](TwoStepPaster& self) { self.pastePicture(); }));
        if (!m_destination) {
            m_log.debug(QStringLiteral("no focused element at the paste yet; looking again"));
            lookForDestination();
        }
    } else if (!m_plan.isActive()) {
        m_log.debug(QStringLiteral("two-step given up at the first paste: the clipboard changed, the time "
                                   "ran out or no application is in front"));
    }
    sync();
}

bool TwoStepPaster::mayAskAgain() const
{
    const double from = std::max(m_countdownDue, m_textTakenAt.value_or(m_countdownDue));
    return m_platform.clock.uptime() + destinationRetryInterval < from + answerWait;
}

bool TwoStepPaster::textTaken() const
{
    const std::optional<std::int64_t> requests = m_platform.pasteboard.requestsForOwnContent();
    return !m_requestsAtPaste || !requests || *requests > *m_requestsAtPaste;
}

void TwoStepPaster::lookForDestination()
{
    m_destinationRetry = TaskHandle {};
    if (m_destination || !std::holds_alternative<TwoStepPastePlan::Countdown>(m_plan.stage)) {
        return;
    }
    // A look that would land after the last moment the picture waits for is left to the picture
    // itself, which gives up without a destination.
    if (!mayAskAgain()) {
        return;
    }
    m_destinationRetry = m_platform.scheduler.main().postAfter(
        destinationRetryInterval, guarded(Weak(m_self), [](TwoStepPaster& self) {
            self.m_destinationRetry = TaskHandle {};
            self.m_destination = self.focusedFieldOfFrontApp();
            self.lookForDestination();
        }));
}

std::optional<AXUIElement> TwoStepPaster::focusedElementOfFrontApp() const
{
    const std::optional<ProcessId> pid = frontmostProcess();
    if (!pid) {
        return std::nullopt;
    }
    AXUIElement application = m_platform.accessibility.createApplication(*pid);
    application.setMessagingTimeout(focusReadTimeout);
    const AXResult<AXValue> focused
        = m_platform.accessibility.copyAttributeValue(application, QStringLiteral("AXFocusedUIElement"));
    if (!focused.ok()) {
        return std::nullopt;
    }
    return focused.value().asElement();
}

std::optional<AXUIElement> TwoStepPaster::focusedFieldOfFrontApp() const
{
    const std::optional<AXUIElement> focused = focusedElementOfFrontApp();
    const std::optional<ProcessId> pid = frontmostProcess();
    if (!focused || !pid) {
        return std::nullopt;
    }
    AXUIElement application = m_platform.accessibility.createApplication(*pid);
    application.setMessagingTimeout(focusReadTimeout);
    // Outside the application's windows, or not known yet: asked again on the next look.
    return belonging(*focused, application) == Belonging::inside ? focused : std::nullopt;
}

TwoStepPaster::Belonging TwoStepPaster::belonging(const AXUIElement& element, const AXUIElement& application) const
{
    Accessibility& accessibility = m_platform.accessibility;
    const AXResult<AXValue> window = accessibility.copyAttributeValue(element, QStringLiteral("AXWindow"));
    if (!window.ok() && window.error() == AXError::cannotComplete) {
        return Belonging::unknown;
    }
    // Without a window of its own the element is either a window itself or lies outside them.
    const std::optional<AXUIElement> top = window.ok() ? window.value().asElement() : std::nullopt;
    if (!window.ok() && window.error() != AXError::noValue) {
        return Belonging::outside;
    }
    const AXResult<AXValue> parent = accessibility.copyAttributeValue(top.value_or(element), QStringLiteral("AXParent"));
    if (!parent.ok()) {
        return parent.error() == AXError::cannotComplete ? Belonging::unknown : Belonging::outside;
    }
    const std::optional<AXUIElement> up = parent.value().asElement();
    return up && *up == application ? Belonging::inside : Belonging::outside;
}

TwoStepPaster::FocusJudgement TwoStepPaster::judgeFocus(const AXUIElement& focused)
{
    if (focused == *m_destination) {
        return FocusJudgement::same;
    }
    Accessibility& accessibility = m_platform.accessibility;
    const std::optional<ProcessId> pid = frontmostProcess();
    if (!pid) {
        return FocusJudgement::moved;
    }
    AXUIElement application = accessibility.createApplication(*pid);
    application.setMessagingTimeout(focusReadTimeout);
    switch (belonging(focused, application)) {
    case Belonging::unknown:
        return FocusJudgement::unknown;
    case Belonging::outside: {
        // A node outside the application's windows names the focus (the window as the toolkit
        // under a browser sees it, as the window gets the keyboard back): the field keeps the
        // focus for as long as it says so itself.
        const AXResult<AXValue> still = accessibility.copyAttributeValue(*m_destination, QStringLiteral("AXFocused"));
        if (still.ok()) {
            return still.value().asBool() == true ? FocusJudgement::same : FocusJudgement::moved;
        }
        return still.error() == AXError::cannotComplete ? FocusJudgement::unknown : FocusJudgement::moved;
    }
    case Belonging::inside:
        break;
    }
    const AXResult<AXValue> role = accessibility.copyAttributeValue(*m_destination, QStringLiteral("AXRole"));
    if (!role.ok() && role.error() == AXError::cannotComplete) {
        // Too busy to say whether the field is still there.
        return FocusJudgement::unknown;
    }
    if (!role.ok() && role.error() == AXError::invalidUIElement) {
        // The application made the field anew as it took the text in (a browser rebuilds an
        // editable area it pastes into), so the field focused now is where the text went.
        m_log.debug(QStringLiteral("the field of the paste was made anew"));
        m_destination = focused;
        return FocusJudgement::same;
    }
    if (isWithin(*m_destination, focused) || isWithin(focused, *m_destination)) {
        // The focus went between the field and a part of it (a browser names the block it has
        // just inserted into an editable area for a moment): still the same field.
        m_destination = focused;
        return FocusJudgement::same;
    }
    return FocusJudgement::moved;
}

bool TwoStepPaster::isWithin(const AXUIElement& element, const AXUIElement& container) const
{
    AXUIElement current = element;
    for (int level = 0; level < maxFieldDepth; ++level) {
        const AXResult<AXValue> parent = m_platform.accessibility.copyAttributeValue(current, QStringLiteral("AXParent"));
        const std::optional<AXUIElement> up = parent.ok() ? parent.value().asElement() : std::nullopt;
        if (!up) {
            return false;
        }
        if (*up == container) {
            return true;
        }
        current = *up;
    }
    return false;
}

QString TwoStepPaster::describe(const AXUIElement& element) const
{
    QStringList parts;
    for (const QString& attribute : { QStringLiteral("AXRole"), QStringLiteral("AXTitle") }) {
        const AXResult<AXValue> value = m_platform.accessibility.copyAttributeValue(element, attribute);
        parts << (value.ok() ? value.value().asString().value_or(QStringLiteral("?")) : QStringLiteral("?"));
    }
    return parts.join(u' ');
}

void TwoStepPaster::pastePicture()
{
    m_countdown = TaskHandle {};
    if (!m_settings.twoStepPaste()) {
        m_log.debug(QStringLiteral("two-step given up: the setting is off"));
        abandon();
        return;
    }
    const double now = m_platform.clock.uptime();
    if (!m_textTakenAt) {
        if (!textTaken()) {
            // The application has not asked for the text yet: the paste is still on its way to
            // it, and a picture put on the clipboard now would be pasted in the text's place, then
            // once more by our own Ctrl+V. It is waited for a while, then the picture is dropped.
            if (now + destinationRetryInterval < m_countdownDue + takeWait) {
                m_countdown = m_platform.scheduler.main().postAfter(destinationRetryInterval,
                    guarded(Weak(m_self), [](TwoStepPaster& self) { self.pastePicture(); }));
                return;
            }
            m_log.debug(QStringLiteral("two-step given up: the application never took the text"));
            abandon();
            return;
        }
        m_textTakenAt = now;
        if (!m_destination && !m_destinationRetry.isValid()) {
            // A busy application named no field while it was taking the text in; it is asked again.
            lookForDestination();
        }
    }
    const std::optional<AXUIElement> focused = m_destination ? focusedElementOfFrontApp() : std::nullopt;
    if (!focused && mayAskAgain()) {
        // The application is taking the text in just now and may be too busy to say where its
        // focus is, or to have named the field at all yet: it is asked again for a while.
        m_countdown = m_platform.scheduler.main().postAfter(destinationRetryInterval,
            guarded(Weak(m_self), [](TwoStepPaster& self) { self.pastePicture(); }));
        return;
    }
    const FocusJudgement judgement
        = focused && m_destination ? judgeFocus(*focused) : FocusJudgement::moved;
    if (judgement == FocusJudgement::unknown && mayAskAgain()) {
        // Too busy to say where the focus is: asked again for a while.
        m_countdown = m_platform.scheduler.main().postAfter(destinationRetryInterval,
            guarded(Weak(m_self), [](TwoStepPaster& self) { self.pastePicture(); }));
        return;
    }
    m_destinationRetry.cancel();
    m_destinationRetry = TaskHandle {};
    if (judgement != FocusJudgement::same) {
        m_log.debug(!m_destination ? QStringLiteral("two-step given up: no field was found at the paste")
                : !focused         ? QStringLiteral("two-step given up: the application did not say where its focus is")
                : judgement == FocusJudgement::unknown
                ? QStringLiteral("two-step given up: the application did not say whether the focus is still in the field")
                : QStringLiteral("two-step given up: the focus moved from %1 to %2")
                      .arg(describe(*m_destination), describe(*focused)));
        abandon();
        return;
    }
    const TwoStepPastePlan::Action decision = m_plan.countdownElapsed(
        m_platform.pasteboard.changeCount(), frontmostProcess(), m_platform.clock.uptime());
    if (!std::holds_alternative<TwoStepPastePlan::PasteImage>(decision) || !m_payload) {
        m_log.debug(QStringLiteral("two-step given up: the clipboard changed or another application came to the front"));
        sync();
        return;
    }
    m_destination.reset();
    const std::int64_t changeCount = m_writer.writeImage(m_payload->png, pictureType);
    const TwoStepPastePlan::Action next = m_plan.pictureWritten(changeCount);
    m_requestsAtPicture = m_platform.pasteboard.requestsForOwnContent();
    m_pictureTakenAt.reset();
    m_pictureWrittenAt = m_platform.clock.uptime();
    sync();
    postCommandV();
    if (const auto* restore = std::get_if<TwoStepPastePlan::RestoreAfter>(&next)) {
        m_restoreDelay = restore->seconds;
        // Where the desktop tells of the application's requests, it is watched for the picture's
        // from the start.
        m_restore = m_platform.scheduler.main().postAfter(
            m_requestsAtPicture ? restorePollInterval : restore->seconds, guarded(Weak(m_self), [](TwoStepPaster& self) { self.restoreCombined(); }));
    }
    m_log.info(QStringLiteral("two-step picture pasted"));
}

void TwoStepPaster::postCommandV()
{
    EventSystem& events = m_platform.eventSystem;
    // Ctrl and V alone, in a state of our own: modifiers the user still holds (Alt, Shift) are let
    // go around the key and pressed again after it, so they do not mix into the paste.
    events.postKeyEvent(TwoStepPastePlan::pasteKeyCode, KeyDirection::down, EventFlag::control,
        EventSourceState::privateState, EventTapLocation::hid);
    events.postKeyEvent(TwoStepPastePlan::pasteKeyCode, KeyDirection::up, EventFlag::control,
        EventSourceState::privateState, EventTapLocation::hid);
}

void TwoStepPaster::restoreCombined()
{
    m_restore = TaskHandle {};
    if (const std::optional<double> wait = restoreWait()) {
        m_restore = m_platform.scheduler.main().postAfter(
            *wait, guarded(Weak(m_self), [](TwoStepPaster& self) { self.restoreCombined(); }));
        return;
    }
    const TwoStepPastePlan::Action decision = m_plan.restoreDue(m_platform.pasteboard.changeCount());
    if (std::holds_alternative<TwoStepPastePlan::RestoreFullPlim>(decision) && m_payload) {
        m_writer.writeImageWithText(m_payload->png, pictureType, m_payload->text);
    }
    sync();
}

std::optional<double> TwoStepPaster::restoreWait()
{
    const std::optional<std::int64_t> requests = m_platform.pasteboard.requestsForOwnContent();
    if (!requests || !m_requestsAtPicture) {
        return std::nullopt;
    }
    const double now = m_platform.clock.uptime();
    if (!m_pictureTakenAt && *requests > *m_requestsAtPicture) {
        m_pictureTakenAt = now;
    }
    // Text and picture go back together the restore delay after the application first asked for
    // the picture, never before: an application still on its way to our Ctrl+V would otherwise
    // find the text there again and paste it a second time. One that never asks is given a while.
    const double due = m_pictureTakenAt ? std::max(m_pictureWrittenAt, *m_pictureTakenAt) + m_restoreDelay
                                        : m_pictureWrittenAt + pictureWait;
    if (now + 1e-9 >= due) {
        return std::nullopt;
    }
    return std::min(restorePollInterval, due - now);
}

void TwoStepPaster::housekeepingTick()
{
    m_plan.tick(m_platform.pasteboard.changeCount(), m_platform.clock.uptime());
    sync();
}

void TwoStepPaster::appActivated()
{
    if (m_destination || m_destinationRetry.isValid()) {
        m_log.debug(QStringLiteral("two-step given up: another application came to the front"));
        abandon();
    }
}

void TwoStepPaster::abandon()
{
    m_plan.reset();
    sync();
}

void TwoStepPaster::cancel()
{
    const TwoStepPastePlan::Action decision = m_plan.restoreDue(m_platform.pasteboard.changeCount());
    if (std::holds_alternative<TwoStepPastePlan::RestoreFullPlim>(decision) && m_payload) {
        m_writer.writeImageWithText(m_payload->png, pictureType, m_payload->text);
    }
    abandon();
}

void TwoStepPaster::sync()
{
    if (!m_plan.isArmed()) {
        removeKeyTap();
    }
    if (m_plan.isActive()) {
        if (!m_housekeeping.isValid()) {
            m_housekeeping = m_platform.scheduler.main().repeat(housekeepingInterval, 0,
                guarded(Weak(m_self), [](TwoStepPaster& self) { self.housekeepingTick(); }));
        }
        return;
    }
    m_payload.reset();
    m_destination.reset();
    m_requestsAtPaste.reset();
    m_textTakenAt.reset();
    m_requestsAtPicture.reset();
    m_pictureTakenAt.reset();
    m_countdown.cancel();
    m_countdown = TaskHandle {};
    m_destinationRetry.cancel();
    m_destinationRetry = TaskHandle {};
    m_restore.cancel();
    m_restore = TaskHandle {};
    m_housekeeping.cancel();
    m_housekeeping = TaskHandle {};
}

} // namespace plim
