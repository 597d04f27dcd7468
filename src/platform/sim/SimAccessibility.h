#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimCallLog.h"
#include "platform/sim/SimElementTree.h"

#include <QString>

#include <mutex>
#include <optional>

namespace plim::sim {

class SimClock;
class SimWorkspace;

// The accessibility interface of the simulated desktop: applications with element trees that
// tests describe in a few lines (SimDesktopDescription), script while the code under test runs,
// and inspect afterwards through the call log.
//
// - Time: a call waits on the virtual clock, never on the wall clock. A hung application costs
//   every call its full messaging time-out (the clock moves on by it) and fails with
//   cannotComplete; an application with a call cost moves the clock by that much per call, and
//   fails the same way when the cost exceeds the time-out.
// - Elements that go invalid (removed, invalidated, their application quit) answer
//   invalidUIElement; without trust every element call answers apiDisabled.
// - Writes are stored (a later read sees them) unless the element refuses the attribute. Writing
//   "AXFocused" true also makes the element its application's "AXFocusedUIElement".
// - Loading an application also launches it in the SimWorkspace given at construction.
//
// Thread-safe: calls from several threads are answered one at a time. The clock and workspace
// must outlive this object.
class SimAccessibility final : public Accessibility {
public:
    // The time-out of an element on which none was set.
    static constexpr double defaultMessagingTimeout = 6.0;

    SimAccessibility(SimClock& clock, SimWorkspace& workspace);
    SimAccessibility(const SimAccessibility&) = delete;
    SimAccessibility& operator=(const SimAccessibility&) = delete;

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
    // Runs the steps here, unless the backend plays busy (setRunsTogetherBegun): then the clock
    // moves on by the time-out and nothing runs.
    bool runTogether(double timeoutSeconds, const std::function<void()>& steps) override;
    // None unless the desktop announces its changes (setAnnouncesChanges); then a count of every
    // change a test makes to the trees (load, graft, remove, invalidate, quit, an attribute set or
    // removed), whatever the element.
    std::optional<std::uint64_t> structureStamp(const AXUIElement& element) override;

    // Scripting. Names are the #names of the description; an unknown name throws
    // SimDescriptionError.

    // Adds the described applications in front of those already on the desktop.
    void load(const QString& description);
    // Appends the described elements to the children of `parent`.
    void graft(const QString& parent, const QString& description);
    void remove(const QString& name);
    void invalidate(const QString& name);
    // The application quits: its elements go invalid and the workspace forgets it.
    void quitApplication(ProcessId pid);
    void setHung(ProcessId pid, bool hung);
    void setCallCost(ProcessId pid, double seconds);
    void setTrusted(bool trusted);
    // Makes every hit test fail with `error` (none: answer from the trees again).
    void setHitTestError(std::optional<AXError> error);
    // Lets only the next `count` runs of calls together begin; the later ones find the backend
    // still busy (none: every run begins).
    void setRunsTogetherBegun(std::optional<int> count);
    // Whether the trees' changes are announced (structureStamp); off at first, since providers and
    // hooks change answers unannounced.
    void setAnnouncesChanges(bool announces);

    // A fresh handle on the element, with no time-out of its own.
    AXUIElement element(const QString& name) const;
    // The #name of the element a handle refers to (as the call log writes it).
    QString nameOf(const AXUIElement& element) const;
    void setAttribute(const QString& name, const QString& attribute, AXValue value);
    void removeAttribute(const QString& name, const QString& attribute);
    // What the element holds for the attribute now (written by the code under test, or stored).
    std::optional<AXValue> storedAttribute(const QString& name, const QString& attribute) const;
    void setWriteError(const QString& name, const QString& attribute, std::optional<AXError> error);
    void setParameterizedHandler(
        const QString& name, const QString& attribute, SimElementTree::ParameterizedHandler handler);
    // Answers the attribute through `provider` at every read, before any stored value (the
    // provider runs under the desktop's lock and must not call back into it).
    void setAttributeProvider(
        const QString& name, const QString& attribute, SimElementTree::AttributeProvider provider);
    // Lets a test change the answers of every multi-attribute read of the element.
    void setBatchHook(const QString& name, SimElementTree::BatchHook hook);

    SimCallLog& callLog() { return m_log; }
    const SimCallLog& callLog() const { return m_log; }

private:
    struct Access {
        SimElementTree::Node* node = nullptr;
        AXError error = AXError::success;
    };

    // Checks trust and the element, and charges the call's time to the virtual clock.
    Access begin(const AXUIElement& element);
    double timeoutOf(const AXUIElement& element) const;
    AXValue rewrap(const AXValue& value, const AXUIElement& from) const;
    void record(SimAccessibilityCall::Operation operation, const AXUIElement& element, QStringList attributes,
        std::optional<AXValue> argument, AXError result);
    SimElementTree::Node& nodeNamed(const QString& name);

    SimClock& m_clock;
    SimWorkspace& m_workspace;
    mutable std::recursive_mutex m_mutex;
    SimElementTree m_tree;
    mutable SimCallLog m_log; // the trust check is logged too
    bool m_trusted = true;
    std::optional<AXError> m_hitTestError;
    std::optional<int> m_runsTogetherLeft;
    bool m_announcesChanges = false;
    std::uint64_t m_changes = 0;
};

} // namespace plim::sim
