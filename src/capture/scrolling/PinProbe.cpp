/*
 * Decides whether something pinned to an interface element can be shown, and where. state reads
 * the element and its ancestors through Accessibility, windows lists what is on screen, and
 * verdict combines both with a stored anchor. precheck can settle the question from the window
 * list alone, before the element is queried. The remaining functions make anchors, compare targets
 * by role and label, and find elements and their windows. Nothing is kept between calls, so each
 * answer holds only for the moment of its readings.
 */
#include "capture/scrolling/PinProbe.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "platform/Accessibility.h"
#include "platform/Screens.h"

#include <QRegularExpression>

#include <cerrno>
#include <csignal>

namespace plim::PinProbe {

namespace {

// Serves both as the role of a window and as the name of the attribute that leads from an element
// to its window.
const QString windowRole = QStringLiteral("AXWindow");

// The values are filled only when error is success.
struct Batch {
    AXError error = AXError::success;
    std::vector<AXValue> values;
};

// One multiple-attribute read; the values only when there is one per name.
Batch readAttributes(Accessibility& accessibility, const AXUIElement& element, const QStringList& names)
{
    AXResult<std::vector<AXValue>> result = accessibility.copyMultipleAttributeValues(element, names);
    if (!result.ok()) {
        return Batch { result.error(), {} };
    }
    std::vector<AXValue> values = std::move(result).value();
    // Callers index the values by the position of the name they asked for, so a list of another
    // length is turned into a failure.
    if (values.size() != std::size_t(names.size())) {
        return Batch { AXError::failure, {} };
    }
    return Batch { AXError::success, std::move(values) };
}

// Needs both halves; a position without a size gives no rectangle.
std::optional<Rect> rectFromValues(const AXValue& position, const AXValue& size)
{
    const std::optional<Point> origin = position.asPoint();
    const std::optional<Size> extent = size.asSize();
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Rect(*origin, *extent);
}

// Empty both when the read fails and when the value is not a boolean, so the caller chooses the
// default.
std::optional<bool> boolAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& name)
{
    const AXResult<AXValue> result = accessibility.copyAttributeValue(element, name);
    return result.ok() ? result.value().asBool() : std::nullopt;
}

PinElementState goneState(ProcessId pid)
{
    PinElementState gone;
    gone.pid = pid;
    gone.isGone = true;
    return gone;
}

// Removes white space other than line breaks at both ends.
QString trimmedOnLine(const QString& text)
{
    static const QRegularExpression ends(QStringLiteral("^[\\h]+|[\\h]+$"));
    return QString(text).remove(ends);
}

QString normalizedRole(const QString& role)
{
    QString result = trimmedOnLine(role);
    // The prefix is tested before lowering the case, so "AXButton" and "Button" both become
    // "button".
    if (result.startsWith(QLatin1String("AX"))) {
        result.remove(0, 2);
    }
    return result.toLower();
}

} // namespace

const QSet<QString>& clippingRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXScrollArea"), QStringLiteral("AXWebArea"),
        windowRole };
    return roles;
}

// An empty result means that the element's condition could not be learned, while isGone means it
// no longer exists. verdict reports both as gone, so a caller that wants to tell them apart must
// look at the state first.
std::optional<PinElementState> state(Accessibility& accessibility, const AXUIElement& element, float timeout,
    const std::function<bool(ProcessId)>& alive)
{
    AXUIElement target = element;
    target.setMessagingTimeout(timeout);
    const ProcessId processID = pid(accessibility, target);

    const Batch own = readAttributes(accessibility, target,
        { QStringLiteral("AXRole"), QStringLiteral("AXPosition"), QStringLiteral("AXSize"),
            QStringLiteral("AXParent") });
    if (own.error == AXError::cannotComplete) {
        // A busy application does not answer either; only a process that has ended is gone.
        return alive(processID) ? std::nullopt : std::optional(goneState(processID));
    }
    // Here the element itself has been destroyed, so it is gone even if its process still runs.
    if (own.error == AXError::invalidUIElement) {
        return goneState(processID);
    }
    if (own.error != AXError::success) {
        return std::nullopt;
    }

    PinElementState result;
    result.pid = processID;
    result.role = own.values[0].asString();
    result.frame = rectFromValues(own.values[1], own.values[2]);
    // A successful read with neither role nor frame is handled like no answer: the process decides
    // between gone and unknown.
    if (!result.role && !result.frame) {
        return alive(processID) ? std::nullopt : std::optional(goneState(processID));
    }
    // Without a frame there is nothing to clip, so the ancestors are not read; verdict hides such
    // a state.
    if (!result.frame) {
        return result;
    }

    // Shrinks with each clipping ancestor: an element spanning y 0 to 300 inside a scroll area
    // spanning 100 to 400 keeps 100 to 300.
    Rect visible = *result.frame;
    std::optional<AXUIElement> window;
    std::optional<Rect> windowFrame;
    std::optional<AXUIElement> ancestor = own.values[3].asElement();
    // The step limit bounds the number of calls to the other application, and ends the walk even
    // if the parents form a loop.
    for (int step = 0; ancestor && step < maximumAncestors; ++step) {
        const Batch batch = readAttributes(accessibility, *ancestor,
            { QStringLiteral("AXParent"), QStringLiteral("AXRole"), QStringLiteral("AXPosition"),
                QStringLiteral("AXSize") });
        // An unreadable ancestor ends the walk, but the clipping gathered so far is kept.
        if (batch.error != AXError::success) {
            break;
        }
        const std::optional<QString> role = batch.values[1].asString();
        const std::optional<Rect> frame = rectFromValues(batch.values[2], batch.values[3]);
        // A window without a readable frame does not end the walk here; it can still be found
        // through the attribute below.
        if (role && clippingRoles().contains(*role) && frame) {
            visible = visible.intersection(*frame);
            if (*role == windowRole) {
                window = ancestor;
                windowFrame = frame;
                break;
            }
        }
        ancestor = batch.values[0].asElement();
    }

    // The walk starts at the parent, so an element that is itself a window has to be recognised
    // separately.
    if (result.role == windowRole) {
        window = target;
        windowFrame = result.frame;
    } else if (!window) {
        window = AccessibilityTarget::elementAttribute(accessibility, target, windowRole);
        windowFrame = std::nullopt;
    }
    // An empty intersection is stored as a zero rectangle rather than left out, because verdict
    // takes a missing one to mean the whole frame is visible.
    result.visible = visible.isNull() ? Rect(0, 0, 0, 0) : visible;

    if (window) {
        // Only a window found through the attribute still needs its frame read.
        if (!windowFrame) {
            const Batch frame = readAttributes(
                accessibility, *window, { QStringLiteral("AXPosition"), QStringLiteral("AXSize") });
            if (frame.error == AXError::success) {
                windowFrame = rectFromValues(frame.values[0], frame.values[1]);
            }
        }
        result.windowFrame = windowFrame;
        // A window that does not report the attribute is taken as not minimized.
        result.windowMinimized
            = boolAttribute(accessibility, *window, QStringLiteral("AXMinimized")).value_or(false);
    }
    return result;
}

std::vector<PinWindow> windows(const Screens& screens)
{
    std::vector<PinWindow> result;
    // The order is kept as delivered, since verdict takes an earlier window to lie above a later
    // one.
    for (const WindowInfo& info :
        screens.windowList(WindowListScope::onScreenOnly, DesktopElements::include)) {
        result.push_back(PinWindow { info.ownerPID, info.bounds, info.layer, info.alpha });
    }
    return result;
}

// The tests run from the element outward: existence, minimized window, clipping, then the windows
// over one probe point. The first that fails gives the reason, so a minimized window is reported
// as such even if the element is clipped too.
PinVerdict verdict(const std::optional<PinElementState>& state, const std::vector<PinWindow>& windows,
    ProcessId ownPID, const PinAnchor& anchor)
{
    if (!state || state->isGone) {
        return PinVerdict::hidden(PinHiddenReason::gone);
    }
    if (state->windowMinimized) {
        return PinVerdict::hidden(PinHiddenReason::minimized);
    }
    if (!state->frame || state->frame->width() < 1 || state->frame->height() < 1) {
        return PinVerdict::hidden(PinHiddenReason::clipped);
    }
    const Rect& frame = *state->frame;
    const Rect clip = state->visible.value_or(frame);
    // Follows the element as it moves: an offset of (10, 20) on an element now at (100, 200) puts
    // the target at (110, 220).
    const Rect target(frame.minX() + anchor.offset.width, frame.minY() + anchor.offset.height,
        anchor.size.width, anchor.size.height);
    const Rect shown = target.intersection(clip);
    if (shown.isNull() || shown.width() < 1 || shown.height() < 1) {
        return PinVerdict::hidden(PinHiddenReason::clipped);
    }
    // Half the size caps the inset, keeping the point within small remainders: with 6 points of
    // width left it moves in by at most 3.
    const double inset = std::min({ PinPlacement::inset, shown.width() / 2, shown.height() / 2 });
    const Point point { shown.minX() + inset, shown.minY() + inset };
    // An empty list says nothing about covering, so the geometry alone decides.
    if (windows.empty()) {
        return PinVerdict::visible(point, shown);
    }

    bool first = true;
    for (const PinWindow& window : windows) {
        // Skips our own windows, nearly transparent ones and those away from the point. Windows at
        // layer 20 or above count only when they belong to the element's process, so another
        // application's high-layer window does not hide the pin.
        const bool counts = window.ownerPID != ownPID && window.alpha > 0.05 && window.frame.contains(point)
            && (window.layer < 20 || window.ownerPID == state->pid);
        if (!counts) {
            continue;
        }
        if (window.ownerPID == state->pid) {
            // The process's topmost counted window settles it: visible if no other application's
            // counted window came before it, covered otherwise.
            return first ? PinVerdict::visible(point, shown) : PinVerdict::hidden(PinHiddenReason::covered);
        }
        first = false;
    }
    // None of the process's windows lies under the point, whether or not others do.
    return PinVerdict::hidden(PinHiddenReason::otherSpace);
}

// An empty result means undecided, not visible: the caller still needs state and verdict. That is
// the answer for an ended process, an empty list, or a process with at least one window listed.
std::optional<PinVerdict> precheck(ProcessId pid, bool alive, const std::vector<PinWindow>& windows)
{
    if (!alive || windows.empty()) {
        return std::nullopt;
    }
    for (const PinWindow& window : windows) {
        if (window.ownerPID == pid) {
            return std::nullopt;
        }
    }
    return PinVerdict::hidden(PinHiddenReason::otherSpace);
}

// The inverse of the target computation in verdict: applying the anchor to the same element frame
// gives the same target back.
PinAnchor anchor(const Rect& target, const Rect& elementFrame)
{
    return PinAnchor { Size { target.minX() - elementFrame.minX(), target.minY() - elementFrame.minY() },
        target.size };
}

std::optional<QString> normalizedLabel(const std::optional<QString>& label)
{
    if (!label) {
        return std::nullopt;
    }
    static const QRegularExpression space(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString joined = label->split(space, Qt::SkipEmptyParts).join(u' ').toLower();
    // A label of white space alone compares like a missing one.
    return joined.isEmpty() ? std::nullopt : std::optional(joined);
}

bool isSameTarget(const QString& role, const std::optional<QString>& label, const QString& otherRole,
    const std::optional<QString>& otherLabel)
{
    // Two missing labels are equal, so the role alone then decides.
    return normalizedRole(role) == normalizedRole(otherRole)
        && normalizedLabel(label) == normalizedLabel(otherLabel);
}

ProcessId pid(Accessibility& accessibility, const AXUIElement& element)
{
    const AXResult<ProcessId> result = accessibility.pid(element);
    // 0 stands for an unknown process, and isAlive answers false for it.
    return result.ok() ? result.value() : 0;
}

bool isAlive(ProcessId pid)
{
    // 0 would probe our own process group and a negative id a whole group: neither is the
    // process asked about.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing; kill only checks that the process exists and may be signalled.
    if (::kill(pid, 0) == 0) {
        return true;
    }
    // The process exists but belongs to someone we may not signal.
    return errno == EPERM;
}

std::optional<AXUIElement> elementAt(Accessibility& accessibility, Point point, float timeout)
{
    // Asking the system-wide element searches across applications instead of within one.
    AXUIElement systemWide = accessibility.createSystemWide();
    systemWide.setMessagingTimeout(timeout);
    return accessibility.copyElementAtPosition(systemWide, float(point.x), float(point.y)).toOptional();
}

// Tries the cheapest route first: the element itself, then its window attribute, then a climb
// through the parents.
std::optional<AXUIElement> windowOf(Accessibility& accessibility, const AXUIElement& element)
{
    if (AccessibilityTarget::stringAttribute(accessibility, element, QStringLiteral("AXRole"))
        == windowRole) {
        return element;
    }
    if (std::optional<AXUIElement> window
        = AccessibilityTarget::elementAttribute(accessibility, element, windowRole)) {
        return window;
    }
    AXUIElement current = element;
    for (int step = 0; step < maximumAncestors; ++step) {
        const Batch batch = readAttributes(
            accessibility, current, { QStringLiteral("AXParent"), QStringLiteral("AXRole") });
        // Unlike in state, a failed read gives up entirely, since a partial climb has no window to
        // offer.
        if (batch.error != AXError::success) {
            return std::nullopt;
        }
        const std::optional<AXUIElement> parent = batch.values[0].asElement();
        if (!parent) {
            return std::nullopt;
        }
        if (batch.values[1].asString() == windowRole) {
            return current;
        }
        current = *parent;
    }
    return std::nullopt;
}

} // namespace plim::PinProbe
