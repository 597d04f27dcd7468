#include "capture/elements/AccessibilityAttributes.h"

#include "model/TextHelpers.h"

#include <cmath>
#include <limits>

namespace plim::AccessibilityTarget {

namespace {

std::optional<AXValue> read(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    return accessibility.copyAttributeValue(element, attribute).toOptional();
}

} // namespace

bool isTrusted(const Accessibility& accessibility)
{
    return accessibility.isProcessTrusted();
}

std::optional<QString> stringAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    return value ? value->asString() : std::nullopt;
}

std::optional<AXUIElement> elementAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    return value ? value->asElement() : std::nullopt;
}

std::optional<std::vector<AXUIElement>> elementsAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    if (!value || value->asList() == nullptr) {
        return std::nullopt;
    }
    return elementsOnly(*value->asList());
}

std::optional<AXValue> valueAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    std::optional<AXValue> value = read(accessibility, element, attribute);
    if (!value || !value->isWrapped()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> numberAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    return value ? value->asNumber() : std::nullopt;
}

std::optional<QStringList> stringListAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    if (!value || value->asList() == nullptr) {
        return std::nullopt;
    }
    QStringList strings;
    for (const AXValue& item : *value->asList()) {
        const std::optional<QString> string = item.asString();
        if (!string) {
            return std::nullopt;
        }
        strings.append(*string);
    }
    return strings;
}

std::optional<std::int64_t> intAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<double> number = numberAttribute(accessibility, element, attribute);
    // Only a number that is exactly a whole number converts; 2^63 itself is out of range.
    constexpr double limit = 9223372036854775808.0;
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number >= limit
        || *number < -limit) {
        return std::nullopt;
    }
    return std::int64_t(*number);
}

std::optional<QUrl> urlAttribute(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const std::optional<AXValue> value = read(accessibility, element, attribute);
    if (!value) {
        return std::nullopt;
    }
    if (std::optional<QUrl> url = value->asURL()) {
        return url;
    }
    if (const std::optional<QString> text = value->asString()) {
        return addressFromText(*text);
    }
    return std::nullopt;
}

std::optional<QUrl> addressFromText(const QString& text)
{
    QUrl address(text, QUrl::StrictMode);
    if (text.isEmpty() || !address.isValid()) {
        return std::nullopt;
    }
    return address;
}

bool isNonBlank(const std::optional<QString>& text)
{
    return text && trimmedOrNil(*text).has_value();
}

bool isNonBlankValue(const std::optional<AXValue>& value)
{
    return value && isNonBlank(value->asString());
}

bool isMissing(const AXValue& value)
{
    return value.wrappedType() == AXValueType::axError;
}

std::vector<AXUIElement> elementsOnly(const std::vector<AXValue>& values)
{
    std::vector<AXUIElement> elements;
    for (const AXValue& value : values) {
        if (std::optional<AXUIElement> element = value.asElement()) {
            elements.push_back(std::move(*element));
        }
    }
    return elements;
}

const AXValue* batchAnswer(int index, const std::vector<AXValue>& batch)
{
    if (index < 0 || std::size_t(index) >= batch.size() || isMissing(batch[std::size_t(index)])) {
        return nullptr;
    }
    return &batch[std::size_t(index)];
}

std::optional<std::pair<double, double>> batchValue(
    int index, AXValueType type, const std::vector<AXValue>& batch)
{
    const AXValue* value = batchAnswer(index, batch);
    if (value == nullptr || value->wrappedType() != type) {
        return std::nullopt;
    }
    if (const std::optional<Point> point = value->asPoint()) {
        return std::pair { point->x, point->y };
    }
    if (const std::optional<Size> size = value->asSize()) {
        return std::pair { size->width, size->height };
    }
    return std::nullopt;
}

std::optional<QString> batchString(int index, const std::vector<AXValue>& batch)
{
    const AXValue* value = batchAnswer(index, batch);
    std::optional<QString> string = value ? value->asString() : std::nullopt;
    if (!string || string->isEmpty()) {
        return std::nullopt;
    }
    return string;
}

} // namespace plim::AccessibilityTarget
