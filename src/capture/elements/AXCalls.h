#pragma once

#include "capture/elements/TextCalls.h"
#include "platform/AXResult.h"
#include "platform/AXUIElement.h"
#include "platform/AXValue.h"

#include <functional>
#include <optional>

namespace plim {

class Accessibility;

// The text reads of one element through the Accessibility facility. Holds the element and the
// facility; the messaging time-out set on the element (or on the root it came from) bounds every
// call. Ranges are accepted only with a location and a length of 0 or more; numbers are taken by
// their integer part and must be finite.
//
// A call the element leaves unanswered past its time-out (a busy application answers late) makes
// the element count as not answering (unanswered()): an absent answer then says nothing of the
// text, and the caller must not take it for "no such position". With `askLateAgain`, such a call
// is first asked once more, until one has gone unanswered twice; later calls are asked once each.
class AXCalls final : public TextCalls {
public:
    AXCalls(Accessibility& accessibility, AXUIElement element, bool askLateAgain = false);

    const AXUIElement& element() const { return m_element; }
    // Whether a call went unanswered even when asked again.
    bool unanswered() const { return m_unanswered; }

    std::optional<std::int64_t> numberOfCharacters() const override;
    std::optional<AXRange> visibleCharacterRange() const override;
    std::optional<AXRange> rangeForPosition(Point point) const override;
    std::optional<std::int64_t> lineForIndex(std::int64_t index) const override;
    std::optional<AXRange> rangeForLine(std::int64_t line) const override;
    std::optional<QString> stringForRange(AXRange range) const override;
    std::optional<Rect> boundsForRange(AXRange range) const override;
    void measureCharactersAhead(const std::vector<std::int64_t>& indexes) const override;
    // "AXSelectedTextRange": the selection, or the caret as an empty range.
    std::optional<AXRange> selectedTextRange() const;

    // A range value with a location and length of 0 or more; none for anything else.
    static std::optional<AXRange> rangeValue(const std::optional<AXValue>& value);

private:
    std::optional<AXValue> attribute(const QString& attribute) const;
    std::optional<AXValue> parameterized(const QString& attribute, const AXValue& parameter) const;
    // The answer of `call`, asked once more when it ran out of time and no call has twice.
    std::optional<AXValue> answer(const std::function<AXResult<AXValue>()>& call) const;

    Accessibility* m_accessibility;
    AXUIElement m_element;
    bool m_askLateAgain;
    mutable bool m_unanswered = false;
};

} // namespace plim
