#include "capture/elements/MemoizedAccessibility.h"

#include <algorithm>

namespace plim {

namespace {

// A call that ran out of time may well succeed when asked again; every other answer stands for
// the read.
bool worthKeeping(AXError error)
{
    return error != AXError::cannotComplete;
}

bool isMissing(const AXValue& value)
{
    return value.wrappedType() == AXValueType::axError;
}

// Whether a batch entry that came back missing for this reason is what a single ask would answer
// too. An attribute without a value, or one the element does not have, is missing either way; any
// other failure in a batch (a list too long for it, a time-out) may be answered when asked alone.
const QString& roleAttribute()
{
    static const QString role = QStringLiteral("AXRole");
    return role;
}

bool answersAlone(AXError why)
{
    return why == AXError::noValue || why == AXError::attributeUnsupported;
}

} // namespace

MemoizedAccessibility::MemoizedAccessibility(Accessibility& accessibility)
    : m_accessibility(accessibility)
{
}

AXError MemoizedAccessibility::noted(AXError error)
{
    if (error == AXError::cannotComplete) {
        ++m_timedOut;
    }
    return error;
}

void MemoizedAccessibility::forget()
{
    std::lock_guard lock(m_mutex);
    m_known.clear();
    m_kept = 0;
}

bool MemoizedAccessibility::isProcessTrusted() const
{
    return m_accessibility.isProcessTrusted();
}

AXUIElement MemoizedAccessibility::createSystemWide()
{
    return m_accessibility.createSystemWide();
}

AXUIElement MemoizedAccessibility::createApplication(ProcessId pid)
{
    return m_accessibility.createApplication(pid);
}

AXResult<AXUIElement> MemoizedAccessibility::copyElementAtPosition(const AXUIElement& root, float x, float y)
{
    return noted(m_accessibility.copyElementAtPosition(root, x, y));
}

AXResult<ProcessId> MemoizedAccessibility::pid(const AXUIElement& element)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_known.find(element); found != m_known.end() && found->second.pid) {
            return *found->second.pid;
        }
    }
    const AXResult<ProcessId> answer = noted(m_accessibility.pid(element));
    if (worthKeeping(answer.error())) {
        std::lock_guard lock(m_mutex);
        if (m_kept < capacity) {
            m_known[element].pid = answer;
            ++m_kept;
        }
    }
    return answer;
}

std::optional<AXResult<AXValue>> MemoizedAccessibility::known(
    const AXUIElement& element, const QString& attribute) const
{
    const auto found = m_known.find(element);
    if (found == m_known.end()) {
        return std::nullopt;
    }
    const auto value = found->second.attributes.constFind(attribute);
    if (value == found->second.attributes.constEnd()) {
        return std::nullopt;
    }
    return *value;
}

void MemoizedAccessibility::keep(const AXUIElement& element, const QString& attribute, const AXResult<AXValue>& answer)
{
    if (!worthKeeping(answer.error()) || m_kept >= capacity) {
        return;
    }
    Known& entry = m_known[element];
    if (!entry.attributes.contains(attribute)) {
        ++m_kept;
    }
    entry.attributes.insert(attribute, answer);
}

AXResult<AXValue> MemoizedAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    {
        std::lock_guard lock(m_mutex);
        if (std::optional<AXResult<AXValue>> answer = known(element, attribute)) {
            return *answer;
        }
    }
    // An element's role is asked when a read climbs to it or decides what it is, and its subrole
    // (is it a password field?) is what such a read asks next: they go together. Its frame does
    // not: a read that climbs through a dozen containers wants none of theirs, and a backend that
    // knows the roles already would ask each frame on its own.
    if (attribute == roleAttribute()) {
        const AXResult<std::vector<AXValue>> together
            = copyMultipleAttributeValues(element, { roleAttribute(), QStringLiteral("AXSubrole") });
        if (!together.ok()) {
            return together.error();
        }
        std::lock_guard lock(m_mutex);
        if (std::optional<AXResult<AXValue>> answer = known(element, attribute)) {
            return *answer;
        }
        const AXValue& role = together.value().front();
        return isMissing(role) ? AXResult<AXValue>(role.asError().value_or(AXError::failure)) : AXResult<AXValue>(role);
    }
    const AXResult<AXValue> answer = noted(m_accessibility.copyAttributeValue(element, attribute));
    std::lock_guard lock(m_mutex);
    keep(element, attribute, answer);
    return answer;
}

AXResult<std::vector<AXValue>> MemoizedAccessibility::copyMultipleAttributeValues(
    const AXUIElement& element, const QStringList& attributes)
{
    std::vector<std::optional<AXResult<AXValue>>> answers(std::size_t(attributes.size()));
    QStringList missing;
    {
        std::lock_guard lock(m_mutex);
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            answers[std::size_t(i)] = known(element, attributes[i]);
            if (!answers[std::size_t(i)]) {
                missing.append(attributes[i]);
            }
        }
    }
    if (!missing.isEmpty()) {
        const AXResult<std::vector<AXValue>> asked = m_accessibility.copyMultipleAttributeValues(element, missing);
        if (!asked.ok()) {
            return noted(asked.error());
        }
        if (std::any_of(asked->begin(), asked->end(),
                [](const AXValue& value) { return value.asError() == AXError::cannotComplete; })) {
            noted(AXError::cannotComplete);
        }
        if (asked->size() != std::size_t(missing.size())) {
            // Not the answer the interface promises: passed on as it came, kept nowhere.
            return asked;
        }
        std::lock_guard lock(m_mutex);
        qsizetype next = 0;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (answers[i]) {
                continue;
            }
            const AXValue& value = asked.value()[std::size_t(next++)];
            answers[i] = AXResult<AXValue>(value);
            if (!isMissing(value)) {
                keep(element, attributes[qsizetype(i)], value);
            } else if (const std::optional<AXError> why = value.asError(); why && answersAlone(*why)) {
                keep(element, attributes[qsizetype(i)], AXResult<AXValue>(*why));
            }
        }
    }
    std::vector<AXValue> values;
    values.reserve(answers.size());
    for (const std::optional<AXResult<AXValue>>& answer : answers) {
        values.push_back(answer->ok() ? answer->value() : AXValue::fromError(answer->error()));
    }
    return values;
}

AXResult<std::int64_t> MemoizedAccessibility::attributeValueCount(const AXUIElement& element, const QString& attribute)
{
    {
        std::lock_guard lock(m_mutex);
        if (const std::optional<AXResult<AXValue>> list = known(element, attribute); list && list->ok()
            && list->value().asList() != nullptr) {
            return std::int64_t(list->value().asList()->size());
        }
        if (const auto found = m_known.find(element); found != m_known.end()) {
            if (const auto count = found->second.counts.constFind(attribute);
                count != found->second.counts.constEnd()) {
                return *count;
            }
        }
    }
    const AXResult<std::int64_t> answer = noted(m_accessibility.attributeValueCount(element, attribute));
    if (worthKeeping(answer.error())) {
        std::lock_guard lock(m_mutex);
        if (m_kept < capacity) {
            m_known[element].counts.insert(attribute, answer);
            ++m_kept;
        }
    }
    return answer;
}

AXResult<std::vector<AXValue>> MemoizedAccessibility::copyAttributeValues(
    const AXUIElement& element, const QString& attribute, std::int64_t index, std::int64_t maxValues)
{
    {
        std::lock_guard lock(m_mutex);
        if (const std::optional<AXResult<AXValue>> list = known(element, attribute); list && list->ok()
            && list->value().asList() != nullptr && index >= 0 && maxValues >= 0) {
            const std::vector<AXValue>& all = *list->value().asList();
            if (index <= std::int64_t(all.size())) {
                const std::int64_t end = std::min<std::int64_t>(std::int64_t(all.size()), index + maxValues);
                return std::vector<AXValue>(all.begin() + index, all.begin() + end);
            }
        }
    }
    return noted(m_accessibility.copyAttributeValues(element, attribute, index, maxValues));
}

AXResult<AXValue> MemoizedAccessibility::copyParameterizedAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& parameter)
{
    return noted(m_accessibility.copyParameterizedAttributeValue(element, attribute, parameter));
}

AXError MemoizedAccessibility::setAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& value)
{
    const AXError result = m_accessibility.setAttributeValue(element, attribute, value);
    std::lock_guard lock(m_mutex);
    if (const auto found = m_known.find(element); found != m_known.end()) {
        m_kept -= std::size_t(found->second.attributes.size() + found->second.counts.size())
            + (found->second.pid ? 1 : 0);
        m_known.erase(found);
    }
    return result;
}

bool MemoizedAccessibility::runTogether(double timeoutSeconds, const std::function<void()>& steps)
{
    return m_accessibility.runTogether(timeoutSeconds, steps);
}

std::optional<std::uint64_t> MemoizedAccessibility::structureStamp(const AXUIElement& element)
{
    return m_accessibility.structureStamp(element);
}

} // namespace plim
