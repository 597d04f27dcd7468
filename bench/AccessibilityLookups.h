#pragma once

// Small reads through the accessibility interface that the desktop benchmarks use to find the
// sample window's widgets before they measure anything.
#include "platform/Accessibility.h"

#include <QString>

#include <optional>

namespace plim::bench {

inline std::optional<QString> stringOf(
    Accessibility& accessibility, const AXUIElement& element, const char* attribute)
{
    const AXResult<AXValue> value = accessibility.copyAttributeValue(element, QString::fromLatin1(attribute));
    return value.ok() ? value->asString() : std::nullopt;
}

// The first child of `parent` with the role, in the order the application lists them.
inline std::optional<AXUIElement> childWithRole(
    Accessibility& accessibility, const AXUIElement& parent, const char* role)
{
    const AXResult<AXValue> children = accessibility.copyAttributeValue(parent, QStringLiteral("AXChildren"));
    if (!children.ok() || children->asList() == nullptr) {
        return std::nullopt;
    }
    for (const AXValue& child : *children->asList()) {
        if (child.asElement()
            && stringOf(accessibility, *child.asElement(), "AXRole") == QLatin1String(role)) {
            return child.asElement();
        }
    }
    return std::nullopt;
}

} // namespace plim::bench
