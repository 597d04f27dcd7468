#pragma once

#include "capture/elements/TextCalls.h"
#include "platform/AXUIElement.h"
#include "platform/AXValue.h"

#include <optional>

namespace plim {

class Accessibility;

// The text reads of one element through the Accessibility facility. Holds the element and the
// facility only; the messaging time-out set on the element (or on the root it came from) bounds
// every call. Ranges are accepted only with a location and a length of 0 or more; numbers are
// taken by their integer part and must be finite.
class AXCalls final : public TextCalls {
public:
    AXCalls(Accessibility& accessibility, AXUIElement element);

    const AXUIElement& element() const { return m_element; }

    std::optional<std::int64_t> numberOfCharacters() const override;
    std::optional<AXRange> visibleCharacterRange() const override;
    std::optional<AXRange> rangeForPosition(Point point) const override;
    std::optional<std::int64_t> lineForIndex(std::int64_t index) const override;
    std::optional<AXRange> rangeForLine(std::int64_t line) const override;
    std::optional<QString> stringForRange(AXRange range) const override;
    std::optional<Rect> boundsForRange(AXRange range) const override;

    // A range value with a location and length of 0 or more; none for anything else.
    static std::optional<AXRange> rangeValue(const std::optional<AXValue>& value);

private:
    std::optional<AXValue> parameterized(const QString& attribute, const AXValue& parameter) const;

    Accessibility* m_accessibility;
    AXUIElement m_element;
};

} // namespace plim
