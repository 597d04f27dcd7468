/*
 * Walks another application's element tree through live accessibility requests, any of which may
 * go unanswered. probe gathers one element's facts in a batch and hands the child answer to
 * children; searchBelow queues those children and tests their probes in turn. ancestor, window and
 * describedTarget go the other way, up the "AXParent" links. Nothing is kept between calls, so a
 * repeated call asks the application again.
 */
#include "capture/elements/AccessibilityStructure.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/SecureField.h"

#include <deque>
#include <unordered_set>

namespace plim::AccessibilityTarget {

namespace {

const QString roleAttribute = QStringLiteral("AXRole");
const QString parentAttribute = QStringLiteral("AXParent");
const QString windowRole = QStringLiteral("AXWindow");
// Each of the two climbs in describedTarget has this bound to itself, so the second starts afresh
// with 3 steps.
constexpr int describedTargetClimb = 3;
constexpr int windowLookupLimit = 64;

bool isStaticTextWithOwnText(const Probe& probe)
{
    // An absent role equals no string, so the comparison is simply false then; the set lookup
    // needs its own check before the dereference.
    return probe.ownText
        && (probe.role == QStringLiteral("AXStaticText")
            || (probe.role && interactiveRoles().contains(*probe.role)));
}

} // namespace

std::optional<AXUIElement> ancestor(
    Accessibility& accessibility, const AXUIElement& element, const QString& role, int limit)
{
    std::unordered_set<AXUIElement> seen;
    std::optional<AXUIElement> current = element;
    // The order of the tests matters: first the limit, then whether there is an element, and only
    // then is it dereferenced and recorded. A failed insert means the parents have led back to an
    // element already examined.
    for (int examined = 0; examined < limit && current && seen.insert(*current).second; ++examined) {
        if (stringAttribute(accessibility, *current, roleAttribute) == role) {
            return current;
        }
        current = elementAttribute(accessibility, *current, parentAttribute);
    }
    return std::nullopt;
}

std::optional<AXUIElement> window(Accessibility& accessibility, const AXUIElement& element)
{
    if (stringAttribute(accessibility, element, roleAttribute) == windowRole) {
        return element;
    }
    // "AXWindow" serves here as the name of an attribute, not as a role. An element that names its
    // window directly saves the climb.
    if (std::optional<AXUIElement> own = elementAttribute(accessibility, element, windowRole)) {
        return own;
    }
    // The element itself is the first of the 64 examined, so at most 63 of its ancestors are.
    return ancestor(accessibility, element, windowRole, windowLookupLimit);
}

std::vector<AXUIElement> children(
    Accessibility& accessibility, const std::optional<AXValue>& childrenValue, const AXUIElement& element)
{
    if (!childrenValue) {
        return {};
    }
    if (const std::vector<AXValue>* list = childrenValue->asList()) {
        return elementsOnly(*list);
    }
    // Only this one error leads to a second reading. Other errors, and answers that are neither a
    // list nor an error, mean no children.
    if (childrenValue->asError() != AXError::failure) {
        return {};
    }
    // Some applications cannot put a long child list into a batch answer but give it by range.
    static const QString childrenAttribute = QStringLiteral("AXChildren");
    const AXResult<std::int64_t> count = accessibility.attributeValueCount(element, childrenAttribute);
    // A count of 0 or less ends here, before a range of that length is asked for.
    if (!count.ok() || count.value() <= 0) {
        return {};
    }
    const AXResult<std::vector<AXValue>> values
        = accessibility.copyAttributeValues(element, childrenAttribute, 0, count.value());
    return values.ok() ? elementsOnly(values.value()) : std::vector<AXUIElement> {};
}

std::optional<Probe> probe(Accessibility& accessibility, const AXUIElement& element)
{
    const AXResult<std::vector<AXValue>> batch
        = accessibility.copyMultipleAttributeValues(element, probeAttributes());
    // The size check is what makes the fixed indexes below valid; they follow the order of
    // probeAttributes().
    if (!batch.ok() || batch->size() != std::size_t(probeAttributes().size())) {
        return std::nullopt;
    }
    const std::vector<AXValue>& values = batch.value();
    Probe result;
    result.role = values[0].asString();
    const std::optional<QString> subrole = values[1].asString();
    result.hasTitle = isNonBlankValue(values[2]);
    result.ownText = result.hasTitle || isNonBlankValue(values[3]);
    // The extra request is made only for a static text whose title and description are both blank.
    // For a password field ownText stays false and the value is not fetched.
    if (!result.ownText && result.role == QStringLiteral("AXStaticText")
        && !isSecureField(result.role, subrole)) {
        result.ownText = isNonBlank(stringAttribute(accessibility, element, QStringLiteral("AXValue")));
    }
    const auto origin = batchValue(4, AXValueType::cgPoint, values);
    const auto size = batchValue(5, AXValueType::cgSize, values);
    // A position without a size, or a size without a position, gives no frame.
    if (origin && size) {
        result.frame = Rect(origin->first, origin->second, size->first, size->second);
    }
    result.children = children(accessibility, values[6], element);
    result.drawnSurface = subrole == QStringLiteral("AXCanvas");
    return result;
}

std::optional<Probe> probeStart(Accessibility& accessibility, const AXUIElement& element)
{
    static const QStringList structure { roleAttribute, QStringLiteral("AXChildren") };
    const AXResult<std::vector<AXValue>> batch = accessibility.copyMultipleAttributeValues(element, structure);
    if (!batch.ok() || batch->size() != std::size_t(structure.size())) {
        return std::nullopt;
    }
    const std::optional<QString> role = batch->front().asString();
    // An element that does not tell its role also gets the full probe, which asks for the role
    // again.
    if (!role || !containerRoles().contains(*role)) {
        return probe(accessibility, element);
    }
    Probe result;
    // The other fields keep the defaults of Probe, so a caller must not take them for facts about
    // the container.
    result.role = role;
    result.children = children(accessibility, batch->back(), element);
    return result;
}

bool searchBelow(Accessibility& accessibility, const AXUIElement& element, int limit,
    const std::function<bool(const Probe&)>& accepted)
{
    if (limit < 1) {
        return false;
    }
    // The start element is probed only for its children: it is neither passed to accepted nor
    // counted against the limit.
    const std::optional<Probe> start = probe(accessibility, element);
    if (!start) {
        return false;
    }
    std::deque<AXUIElement> queue(start->children.begin(), start->children.end());
    // Recording the start element from the outset keeps it from being probed again when a
    // descendant lists it as a child.
    std::unordered_set<AXUIElement> seen { element };
    int probes = 0;
    while (!queue.empty() && probes < limit) {
        const AXUIElement next = queue.front();
        queue.pop_front();
        if (!seen.insert(next).second) {
            continue;
        }
        // Counted before the probe, so an element that does not answer uses up the limit too,
        // while a duplicate skipped above does not. With limit 2 and two distinct children no
        // grandchild is reached, since both children stand before it in the queue.
        ++probes;
        const std::optional<Probe> found = probe(accessibility, next);
        if (!found) {
            continue;
        }
        if (accepted(*found)) {
            return true;
        }
        // Appending at the back keeps the search breadth-first: a whole level is probed before the
        // next one begins.
        queue.insert(queue.end(), found->children.begin(), found->children.end());
    }
    return false;
}

bool hasTextBelow(Accessibility& accessibility, const AXUIElement& element, int limit)
{
    return searchBelow(accessibility, element, limit, isStaticTextWithOwnText);
}

bool hasOwnLabel(Accessibility& accessibility, const AXUIElement& element)
{
    // Title and description count even for a password field; only the value further down is
    // withheld from one.
    if (isNonBlank(stringAttribute(accessibility, element, QStringLiteral("AXTitle")))
        || isNonBlank(stringAttribute(accessibility, element, QStringLiteral("AXDescription")))) {
        return true;
    }
    // The role is asked only when the subrole does not already tell a password field (or go
    // unanswered, which may hide one).
    const SubroleRead subrole = readSubrole(accessibility, element);
    if (isSecureField(std::nullopt, subrole)) {
        return false;
    }
    if (isSecureField(stringAttribute(accessibility, element, roleAttribute), subrole)) {
        return false;
    }
    return isNonBlank(stringAttribute(accessibility, element, QStringLiteral("AXValue")));
}

AXUIElement describedTarget(Accessibility& accessibility, const AXUIElement& element)
{
    const std::optional<QString> role = stringAttribute(accessibility, element, roleAttribute);
    if (role == QStringLiteral("AXImage")) {
        return element;
    }
    // Counting an absent role as a container ends the climb there, and it is also what makes the
    // later dereference of parentRole valid.
    const auto isContainer
        = [](const std::optional<QString>& r) { return !r || containerRoles().contains(*r); };

    // The first climb looks for the control around an element that is not interactive itself. A
    // static text in a group in a button passes the group at step 0 and returns the button at step
    // 1, whether or not the button has a label.
    if (!role || !interactiveRoles().contains(*role)) {
        AXUIElement current = element;
        for (int step = 0; step < describedTargetClimb; ++step) {
            const std::optional<AXUIElement> parent
                = elementAttribute(accessibility, current, parentAttribute);
            if (!parent) {
                break;
            }
            const std::optional<QString> parentRole = stringAttribute(accessibility, *parent, roleAttribute);
            if (isContainer(parentRole)) {
                break;
            }
            if (interactiveRoles().contains(*parentRole)) {
                if (role == QStringLiteral("AXStaticText") || hasOwnLabel(accessibility, *parent)) {
                    return *parent;
                }
                // For other roles an unlabelled control ends this climb, but the element's own
                // label and the second climb still get their turn.
                break;
            }
            current = *parent;
        }
    }

    if (hasOwnLabel(accessibility, element)) {
        return element;
    }

    // The second climb starts again from the element and runs only when it has no label of its
    // own. Here an ancestor need not be interactive, only labelled.
    AXUIElement current = element;
    for (int step = 0; step < describedTargetClimb; ++step) {
        const std::optional<AXUIElement> parent = elementAttribute(accessibility, current, parentAttribute);
        if (!parent) {
            return element;
        }
        const std::optional<QString> parentRole = stringAttribute(accessibility, *parent, roleAttribute);
        if (isContainer(parentRole)) {
            return element;
        }
        if (isNonBlank(stringAttribute(accessibility, *parent, QStringLiteral("AXTitle")))
            || isNonBlank(stringAttribute(accessibility, *parent, QStringLiteral("AXDescription")))) {
            return *parent;
        }
        // The password check stands first, so && keeps the value from even being requested when it
        // holds.
        if (!isSecureField(parentRole, readSubrole(accessibility, *parent))
            && isNonBlank(stringAttribute(accessibility, *parent, QStringLiteral("AXValue")))) {
            return *parent;
        }
        current = *parent;
    }
    // Three ancestors without a label leave the element to be described by itself.
    return element;
}

} // namespace plim::AccessibilityTarget
