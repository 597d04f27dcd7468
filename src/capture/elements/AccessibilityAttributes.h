#pragma once

#include "platform/AXValueType.h"
#include "platform/Accessibility.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The typed readers through which every read of another application asks the Accessibility
// facility. Each makes one call, runs on the caller's thread, and turns a failed call, a missing
// value or a value of another kind into an absent result: nothing throws, nothing is logged.
// None of them knows what the element is; callers never ask a password field
// (AccessibilityTarget::isSecureField) for its value, selection or text.
namespace plim::AccessibilityTarget {

// Whether this process may read other applications (no prompt).
bool isTrusted(const Accessibility& accessibility);

std::optional<QString> stringAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
std::optional<AXUIElement> elementAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
// A list whose entries that are not elements are dropped, the rest kept in order; an empty list
// stays empty.
std::optional<std::vector<AXUIElement>> elementsAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
// A wrapped value (point, size, rectangle, range or error) for the caller to decode.
std::optional<AXValue> valueAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
std::optional<double> numberAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
// A list of strings only.
std::optional<QStringList> stringListAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
// A number that is a whole number within range.
std::optional<std::int64_t> intAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);
// An address as it comes, or a string parsed as one.
std::optional<QUrl> urlAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute);

// The address a text stands for; none for an empty text or one that does not parse strictly.
std::optional<QUrl> addressFromText(const QString& text);
// A string that is not empty once white space and line breaks are trimmed.
bool isNonBlank(const std::optional<QString>& text);
// A value that is such a string.
bool isNonBlankValue(const std::optional<AXValue>& value);
// Whether a batch answer counts as missing: an error value (wrapped type 5).
bool isMissing(const AXValue& value);
// The entries that are elements, in order.
std::vector<AXUIElement> elementsOnly(const std::vector<AXValue>& values);

// The point (x, y) or size (width, height) answered at `index` of a multi-attribute read; none
// when the answer is missing, an error, or not a wrapped value of `type`.
std::optional<std::pair<double, double>> batchValue(
    int index, AXValueType type, const std::vector<AXValue>& batch);
// The answer at `index` when it is a non-empty string.
std::optional<QString> batchString(int index, const std::vector<AXValue>& batch);
// The answer at `index`, when there is one and it is not an error value.
const AXValue* batchAnswer(int index, const std::vector<AXValue>& batch);

} // namespace plim::AccessibilityTarget
