#pragma once

// Small reads through the accessibility interface that the desktop benchmarks use to find the
// sample window's widgets before they measure anything.
#include "platform/Accessibility.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace plim::bench {

inline std::optional<QString> stringOf(
    Accessibility& accessibility, const AXUIElement& element, const char* attribute)
{
    const AXResult<AXValue> value = accessibility.copyAttributeValue(element, QString::fromLatin1(attribute));
    return value.ok() ? value->asString() : std::nullopt;
}

inline std::vector<AXUIElement> childrenOf(Accessibility& accessibility, const AXUIElement& parent)
{
    std::vector<AXUIElement> found;
    const AXResult<AXValue> children = accessibility.copyAttributeValue(parent, QStringLiteral("AXChildren"));
    if (!children.ok() || children->asList() == nullptr) {
        return found;
    }
    for (const AXValue& child : *children->asList()) {
        if (std::optional<AXUIElement> element = child.asElement()) {
            found.push_back(*element);
        }
    }
    return found;
}

// The first child of `parent` with the role, in the order the application lists them.
inline std::optional<AXUIElement> childWithRole(
    Accessibility& accessibility, const AXUIElement& parent, const char* role)
{
    for (const AXUIElement& child : childrenOf(accessibility, parent)) {
        if (stringOf(accessibility, child, "AXRole") == QLatin1String(role)) {
            return child;
        }
    }
    return std::nullopt;
}

// The first element below `root` (breadth first, at most `budget` looked at) that `accepted` takes.
inline std::optional<AXUIElement> findBelow(Accessibility& accessibility, const AXUIElement& root,
    const std::function<bool(const AXUIElement&)>& accepted, int budget = 3000)
{
    std::deque<AXUIElement> pending { root };
    for (int looked = 0; !pending.empty() && looked < budget; ++looked) {
        const AXUIElement next = pending.front();
        pending.pop_front();
        if (accepted(next)) {
            return next;
        }
        for (const AXUIElement& child : childrenOf(accessibility, next)) {
            pending.push_back(child);
        }
    }
    return std::nullopt;
}

} // namespace plim::bench
