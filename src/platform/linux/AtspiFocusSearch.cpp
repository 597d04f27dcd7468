/*
 * Finds the focused object of an application by reading its state. focusedIn() takes the first
 * window that says it is active and asks its collection for a match; walk() searches the window
 * object by object when that question fails for a reason other than time. The result of that one
 * window is final, so later windows are not tried.
 */
#include "platform/linux/AtspiFocusSearch.h"

#include <atspi/atspi-constants.h>

#include <QMap>

#include <deque>

namespace plim {

namespace {

const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");

// The collection's match rule for "has the focused state":
// (states ai, state match i, attributes a{ss}, attribute match i, roles ai, role match i,
//  interfaces as, interface match i, invert b).
QVariant focusedRule()
{
    constexpr int all = ATSPI_Collection_MATCH_ALL;
    // The states go as two 32-bit words, with the focused bit in the first and nothing in the
    // second. The empty lists, matched with "all", rule no object out.
    return QVariantList { QVariant::fromValue(QList<int> { int(1U << ATSPI_STATE_FOCUSED), 0 }), all,
        QVariant::fromValue(QMap<QString, QString>()), all, QVariant::fromValue(QList<int>()), all, QStringList(),
        all, false };
}

} // namespace

bool AtspiFocusSearch::isFocused(AtspiObject& object)
{
    // An object whose states cannot be read counts as not focused.
    const AXResult<AtspiStates> states = object.states();
    return states.ok() && states.value().has(ATSPI_STATE_FOCUSED);
}

AXResult<std::optional<AtspiWire::ObjectPath>> AtspiFocusSearch::focusedIn(
    AtspiObject& application, int budget)
{
    const AXResult<std::vector<AtspiWire::ObjectPath>> windows = application.children();
    if (!windows.ok()) {
        return windows.error();
    }
    for (const AtspiWire::ObjectPath& path : windows.value()) {
        AtspiObject window = application.other(path);
        const AXResult<AtspiStates> states = window.states();
        // A window that fails to answer is passed over like an inactive one, so it does not end
        // the search.
        if (!states.ok() || !states.value().has(ATSPI_STATE_ACTIVE)) {
            continue;
        }
        const AXResult<std::optional<AtspiWire::ObjectPath>> asked = askCollection(window);
        // A successful answer without an object counts too: the collection has looked, and a walk
        // would only repeat its work.
        if (asked.ok()) {
            return asked;
        }
        // The walk would share the deadline that has just run out, so the search ends with no
        // object rather than an error.
        if (asked.error() == AXError::cannotComplete) {
            return std::optional<AtspiWire::ObjectPath>();
        }
        return walk(window, budget);
    }
    return std::optional<AtspiWire::ObjectPath>();
}

AXResult<std::optional<AtspiWire::ObjectPath>> AtspiFocusSearch::askCollection(AtspiObject& window)
{
    // This error is what sends focusedIn() on to the walk.
    if (!window.implements(collectionInterface)) {
        return AXError::attributeUnsupported;
    }
    // The 1 limits the answer to a single match.
    const AtspiBus::Reply reply = window.call(collectionInterface, QStringLiteral("GetMatches"),
        { focusedRule(), uint(ATSPI_Collection_SORT_ORDER_CANONICAL), 1, true });
    if (!reply.ok()) {
        return reply.error;
    }
    const std::vector<AtspiWire::ObjectPath> found = AtspiWire::objectPaths(reply.first());
    if (found.empty()) {
        return std::optional<AtspiWire::ObjectPath>();
    }
    return std::optional(found.front());
}

std::optional<AtspiWire::ObjectPath> AtspiFocusSearch::walk(AtspiObject& window, int budget)
{
    std::deque<AtspiWire::ObjectPath> pending { { window.busName(), window.path() } };
    // Each object taken from the queue uses up budget, even one that fails to answer. With a
    // budget of 3, a window with five children has itself and its first two children read. The
    // limit also ends the walk if objects lead back to each other, since visited ones are not
    // remembered.
    for (; !pending.empty() && budget > 0; --budget) {
        const AtspiWire::ObjectPath path = std::move(pending.front());
        pending.pop_front();
        AtspiObject object = window.other(path);
        const AXResult<AtspiStates> states = object.states();
        if (!states.ok()) {
            if (states.error() == AXError::cannotComplete) {
                // Out of time: what is left is not looked at.
                return std::nullopt;
            }
            continue;
        }
        // Tested before the showing check, so a focused object is returned even if its children
        // would not be entered.
        if (states.value().has(ATSPI_STATE_FOCUSED)) {
            return path;
        }
        if (!states.value().has(ATSPI_STATE_SHOWING) || states.value().has(ATSPI_STATE_MANAGES_DESCENDANTS)) {
            continue;
        }
        const AXResult<std::vector<AtspiWire::ObjectPath>> children = object.children();
        // An object whose children cannot be listed is treated as a leaf, and the rest of the
        // queue is still searched.
        if (children.ok()) {
            pending.insert(pending.end(), children.value().begin(), children.value().end());
        }
    }
    return std::nullopt;
}

} // namespace plim
