#pragma once

#include "platform/Accessibility.h"

#include <QHash>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace plim {

// The Accessibility facility as one read sees it: an attribute of an element asked a second time
// in the same read is answered from what the first call brought, so a read that looks at the same
// role, frame or parent from several of its steps pays for it once. Several attributes asked
// together are sent on only for those not known yet. What a read is told stays for that read
// alone: make one for each read and drop it at its end; forget() drops what it knows when the read
// has waited and the application may have changed meanwhile.
//
// An element's role is asked together with its subrole, position and size: the read that climbs
// to an element or decides what it is asks whether it is a password field and for its frame next,
// and a backend answers the four from one look at the element.
//
// Element positions (hit tests), parameterised attributes (text ranges, bounds) and writes always
// go through; a write makes the element's answers be asked again. A call that timed out, and an
// entry of a batch that came back missing for another reason than having no value, are asked again
// too. At most `capacity` answers are kept; past it, calls go straight through. Calls that ran out
// of time are counted: a read that met one may hold less than the application shows.
//
// Thread-safe, like every Accessibility; the facility given must outlive it.
class MemoizedAccessibility final : public Accessibility {
public:
    static constexpr std::size_t capacity = 20000;

    explicit MemoizedAccessibility(Accessibility& accessibility);
    MemoizedAccessibility(const MemoizedAccessibility&) = delete;
    MemoizedAccessibility& operator=(const MemoizedAccessibility&) = delete;

    // What the read knows goes: the next asks go to the application again.
    void forget();
    // The calls sent on so far that ran out of time (a batch counts once, however many of its
    // entries did).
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
    struct Known {
        QHash<QString, AXResult<AXValue>> attributes;
        QHash<QString, AXResult<std::int64_t>> counts;
        std::optional<AXResult<ProcessId>> pid;
    };

    std::optional<AXResult<AXValue>> known(const AXUIElement& element, const QString& attribute) const;
    void keep(const AXUIElement& element, const QString& attribute, const AXResult<AXValue>& answer);

    // Counts `error` when it is a time-out; returns it.
    AXError noted(AXError error);
    template <typename T>
    const AXResult<T>& noted(const AXResult<T>& answer)
    {
        noted(answer.error());
        return answer;
    }
    // An answer may also be a value that tells of a time-out.
    const AXResult<AXValue>& noted(const AXResult<AXValue>& answer)
    {
        noted(answer.ok() ? answer->asError().value_or(AXError::success) : answer.error());
        return answer;
    }

    Accessibility& m_accessibility;
    std::atomic<int> m_timedOut { 0 };
    mutable std::mutex m_mutex;
    std::unordered_map<AXUIElement, Known> m_known;
    std::size_t m_kept = 0;
};

} // namespace plim
