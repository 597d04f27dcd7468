#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "platform/AXRange.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace plim {

// The raw text reads of one text element: a plain attribute or a parameterised one each, asked
// once per call, with no memory of earlier answers. Every failure of the element (an error, no
// value, a value of another kind) is an absent answer; nothing throws. Ranges count UTF-16 units
// of the element's text; points and rectangles are in the accessibility space.
//
// Synchronous on the caller's thread; each call waits at most the element's messaging time-out.
class TextCalls {
public:
    virtual ~TextCalls() = default;

    // "AXNumberOfCharacters".
    virtual std::optional<std::int64_t> numberOfCharacters() const = 0;
    // "AXVisibleCharacterRange".
    virtual std::optional<AXRange> visibleCharacterRange() const = 0;
    // "AXRangeForPosition".
    virtual std::optional<AXRange> rangeForPosition(Point point) const = 0;
    // "AXLineForIndex".
    virtual std::optional<std::int64_t> lineForIndex(std::int64_t index) const = 0;
    // "AXRangeForLine".
    virtual std::optional<AXRange> rangeForLine(std::int64_t line) const = 0;
    // "AXStringForRange".
    virtual std::optional<QString> stringForRange(AXRange range) const = 0;
    // "AXBoundsForRange": the rectangle as the element gives it; whether it is usable is the
    // caller's test.
    virtual std::optional<Rect> boundsForRange(AXRange range) const = 0;
    // "AXBoundsForCharacters": the characters at several indexes measured together, where the
    // element's backend can send the questions at once, so that the boundsForRange() of each (of
    // length 1) that follows is answered from what it keeps. Does nothing where it cannot.
    virtual void measureCharactersAhead(const std::vector<std::int64_t>& indexes) const { (void)indexes; }
};

} // namespace plim
