/*
 * Stands in front of another Accessibility and forwards calls to it. Answers that carry an AXError
 * pass through noted(), which adds to one atomic counter when the error is cannotComplete and
 * hands the answer back unchanged. Calls whose return type has no room for an error are forwarded
 * without counting.
 */
#include "capture/elements/TimeOutCounter.h"

#include <algorithm>

namespace plim {

TimeOutCounter::TimeOutCounter(Accessibility& accessibility)
    : m_accessibility(accessibility)
{
}

// The template overload in the header hands its answer's error to this one, so the counter grows
// here alone. It runs for successful answers too, so other errors and successes must pass through
// untouched.
AXError TimeOutCounter::noted(AXError error)
{
    if (error == AXError::cannotComplete) {
        ++m_timedOut;
    }
    return error;
}

bool TimeOutCounter::isProcessTrusted() const
{
    return m_accessibility.isProcessTrusted();
}

AXUIElement TimeOutCounter::createSystemWide()
{
    return m_accessibility.createSystemWide();
}

AXUIElement TimeOutCounter::createApplication(ProcessId pid)
{
    return m_accessibility.createApplication(pid);
}

AXResult<AXUIElement> TimeOutCounter::copyElementAtPosition(const AXUIElement& root, float x, float y)
{
    return noted(m_accessibility.copyElementAtPosition(root, x, y));
}

AXResult<ProcessId> TimeOutCounter::pid(const AXUIElement& element)
{
    return noted(m_accessibility.pid(element));
}

AXResult<AXValue> TimeOutCounter::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    return noted(m_accessibility.copyAttributeValue(element, attribute));
}

AXResult<std::vector<AXValue>> TimeOutCounter::copyMultipleAttributeValues(
    const AXUIElement& element, const QStringList& attributes)
{
    // Kept in a local instead of going straight through noted(), because a batch can succeed as a
    // whole while single entries hold cannotComplete.
    AXResult<std::vector<AXValue>> answer = m_accessibility.copyMultipleAttributeValues(element, attributes);
    if (!answer.ok()) {
        noted(answer.error());
    } else if (std::any_of(answer->begin(), answer->end(),
                   [](const AXValue& value) { return value.asError() == AXError::cannotComplete; })) {
        // The search ends at the first such entry, so three timed-out entries out of five add 1.
        noted(AXError::cannotComplete);
    }
    return answer;
}

AXResult<std::int64_t> TimeOutCounter::attributeValueCount(const AXUIElement& element, const QString& attribute)
{
    return noted(m_accessibility.attributeValueCount(element, attribute));
}

AXResult<std::vector<AXValue>> TimeOutCounter::copyAttributeValues(
    const AXUIElement& element, const QString& attribute, std::int64_t index, std::int64_t maxValues)
{
    return noted(m_accessibility.copyAttributeValues(element, attribute, index, maxValues));
}

AXResult<AXValue> TimeOutCounter::copyParameterizedAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& parameter)
{
    return noted(m_accessibility.copyParameterizedAttributeValue(element, attribute, parameter));
}

AXError TimeOutCounter::setAttributeValue(const AXUIElement& element, const QString& attribute, const AXValue& value)
{
    return noted(m_accessibility.setAttributeValue(element, attribute, value));
}

// Nothing is counted here, not even a false result. A call made inside the steps counts if it is
// made through this object.
bool TimeOutCounter::runTogether(double timeoutSeconds, const std::function<void()>& steps)
{
    return m_accessibility.runTogether(timeoutSeconds, steps);
}

std::optional<std::uint64_t> TimeOutCounter::structureStamp(const AXUIElement& element)
{
    return m_accessibility.structureStamp(element);
}

} // namespace plim
