#pragma once

#include "platform/Accessibility.h"

#include <atomic>

namespace plim {

// The Accessibility facility as one read sees it, every call passed on as it is, counting those
// that ran out of time: a read that met one holds less than the application shows, though nothing
// it got says where. A batch counts once, however many of its entries ran out of time. Unlike
// MemoizedAccessibility it keeps no answers, for a read that asks each element once.
//
// Thread-safe, like every Accessibility; the facility given must outlive it.
class TimeOutCounter final : public Accessibility {
public:
    explicit TimeOutCounter(Accessibility& accessibility);
    TimeOutCounter(const TimeOutCounter&) = delete;
    TimeOutCounter& operator=(const TimeOutCounter&) = delete;

    // The calls passed on so far that ran out of time.
    int timedOutCalls() const { return m_timedOut.load(); }

    // Accessibility
    bool isProcessTrusted() const override;
    AXUIElement createSystemWide() override;
    AXUIElement createApplication(ProcessId pid) override;
    AXResult<AXUIElement> copyElementAtPosition(const AXUIElement& root, float x, float y) override;
    AXResult<ProcessId> pid(const AXUIElement& element) override;
    AXResult<AXValue> copyAttributeValue(const AXUIElement& element, const QString& attribute) override;
    AXResult<std::vector<AXValue>> copyMultipleAttributeValues(
        const AXUIElement& element, const QStringList& attributes) override;
    AXResult<std::int64_t> attributeValueCount(const AXUIElement& element, const QString& attribute) override;
    AXResult<std::vector<AXValue>> copyAttributeValues(const AXUIElement& element, const QString& attribute,
        std::int64_t index, std::int64_t maxValues) override;
    AXResult<AXValue> copyParameterizedAttributeValue(
        const AXUIElement& element, const QString& attribute, const AXValue& parameter) override;
    AXError setAttributeValue(
        const AXUIElement& element, const QString& attribute, const AXValue& value) override;
    bool runTogether(double timeoutSeconds, const std::function<void()>& steps) override;
    std::optional<std::uint64_t> structureStamp(const AXUIElement& element) override;

private:
    template <typename T>
    AXResult<T> noted(AXResult<T> answer)
    {
        noted(answer.error());
        return answer;
    }
    AXError noted(AXError error);

    Accessibility& m_accessibility;
    std::atomic<int> m_timedOut { 0 };
};

} // namespace plim
