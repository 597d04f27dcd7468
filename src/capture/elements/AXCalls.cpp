/*
 * Reads an element's text properties by sending named accessibility attributes and unpacking the
 * replies. The reads that return a value pass through answer(), which retries late calls and
 * records in m_unanswered that the element stayed silent; rangeValue() and integerValue() then
 * turn malformed replies into absent ones. Since an absent result can mean either, a caller has to
 * consult unanswered() before drawing conclusions from it.
 */
#include "capture/elements/AXCalls.h"

#include "platform/Accessibility.h"

#include <cmath>

namespace plim {

namespace {

// Far beyond any text an element shows, and still exact in a double.
constexpr double largestWholeNumber = 9.0e15;

std::optional<std::int64_t> integerValue(const std::optional<AXValue>& value)
{
    // The finite and size checks come before the cast, because converting a double that does not
    // fit into std::int64_t is undefined. Truncation goes toward zero: 3.9 gives 3 and -0.5 gives
    // 0.
    const std::optional<double> number = value ? value->asNumber() : std::nullopt;
    if (!number || !std::isfinite(*number) || std::fabs(*number) > largestWholeNumber) {
        return std::nullopt;
    }
    return std::int64_t(std::trunc(*number));
}

} // namespace

AXCalls::AXCalls(Accessibility& accessibility, AXUIElement element, bool askLateAgain)
    : m_accessibility(&accessibility)
    , m_element(std::move(element))
    , m_askLateAgain(askLateAgain)
{
}

std::optional<AXRange> AXCalls::rangeValue(const std::optional<AXValue>& value)
{
    const std::optional<AXRange> range = value ? value->asRange() : std::nullopt;
    if (!range || range->location < 0 || range->length < 0) {
        return std::nullopt;
    }
    return range;
}

std::optional<AXValue> AXCalls::answer(const std::function<AXResult<AXValue>()>& call) const
{
    AXResult<AXValue> result = call();
    // Any other error is a real reply, for instance that the attribute is not supported, so it is
    // neither retried nor counted as silence.
    if (result.error() != AXError::cannotComplete) {
        return result.toOptional();
    }
    // With m_askLateAgain, a call that is late once and then answered leaves the flag down, so the
    // next late call gets its retry too. Once both tries are late the flag is up, and later calls
    // cost one time-out each instead of two.
    if (m_askLateAgain && !m_unanswered) {
        result = call();
    }
    // The flag is never lowered again, so a later success does not hide that an earlier read is
    // missing.
    m_unanswered = m_unanswered || result.error() == AXError::cannotComplete;
    return result.toOptional();
}

std::optional<AXValue> AXCalls::attribute(const QString& attribute) const
{
    return answer([&] { return m_accessibility->copyAttributeValue(m_element, attribute); });
}

std::optional<AXValue> AXCalls::parameterized(const QString& attribute, const AXValue& parameter) const
{
    return answer(
        [&] { return m_accessibility->copyParameterizedAttributeValue(m_element, attribute, parameter); });
}

std::optional<std::int64_t> AXCalls::numberOfCharacters() const
{
    return integerValue(attribute(QStringLiteral("AXNumberOfCharacters")));
}

std::optional<AXRange> AXCalls::visibleCharacterRange() const
{
    return rangeValue(attribute(QStringLiteral("AXVisibleCharacterRange")));
}

std::optional<AXRange> AXCalls::selectedTextRange() const
{
    return rangeValue(attribute(QStringLiteral("AXSelectedTextRange")));
}

std::optional<AXRange> AXCalls::rangeForPosition(Point point) const
{
    return rangeValue(parameterized(QStringLiteral("AXRangeForPosition"), AXValue::fromPoint(point)));
}

std::optional<std::int64_t> AXCalls::lineForIndex(std::int64_t index) const
{
    return integerValue(parameterized(QStringLiteral("AXLineForIndex"), AXValue::fromNumber(double(index))));
}

std::optional<AXRange> AXCalls::rangeForLine(std::int64_t line) const
{
    return rangeValue(parameterized(QStringLiteral("AXRangeForLine"), AXValue::fromNumber(double(line))));
}

std::optional<QString> AXCalls::stringForRange(AXRange range) const
{
    const std::optional<AXValue> value
        = parameterized(QStringLiteral("AXStringForRange"), AXValue::fromRange(range));
    return value ? value->asString() : std::nullopt;
}

std::optional<Rect> AXCalls::boundsForRange(AXRange range) const
{
    const std::optional<AXValue> value
        = parameterized(QStringLiteral("AXBoundsForRange"), AXValue::fromRange(range));
    // A reply of another wrapped type is taken as absent before any attempt to read it as a
    // rectangle.
    if (!value || value->wrappedType() != AXValueType::cgRect) {
        return std::nullopt;
    }
    return value->asRect();
}

// Calls the facility directly and not through answer(), so a late reply here neither raises
// m_unanswered nor uses up the retry of a later read.
void AXCalls::measureCharactersAhead(const std::vector<std::int64_t>& indexes) const
{
    std::vector<AXValue> list;
    list.reserve(indexes.size());
    for (const std::int64_t index : indexes) {
        list.push_back(AXValue::fromNumber(double(index)));
    }
    // Only ahead of the reads that follow: whatever it met (a backend that cannot, a late answer)
    // is theirs to meet again.
    (void)m_accessibility->copyParameterizedAttributeValue(
        m_element, QStringLiteral("AXBoundsForCharacters"), AXValue::fromList(std::move(list)));
}

} // namespace plim
