#pragma once

#include "platform/Accessibility.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiCallCounter.h"
#include "platform/linux/AtspiCallLog.h"
#include "platform/linux/AtspiTextLines.h"
#include "platform/linux/AtspiToolkitSwitch.h"
#include "platform/linux/AtspiTreeChanges.h"
#include "platform/linux/AtspiWindowStack.h"
#include "platform/linux/AtspiWorker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AtspiApplications;
class AtspiAttributeReader;
class AtspiElementRef;
class AtspiFocusTracker;
class AtspiHitTest;
class AtspiObject;
class AtspiWindowWatch;

// The accessibility interface on the desktop's accessibility bus (AT-SPI 2).
//
// - Threads: every call on the bus runs on one worker thread (AtspiWorker). A call waits for its
//   turn and its answer at most until its deadline: the element's messaging time-out from the
//   moment of the call (defaultMessagingTimeout when the element has none). Past it the call gives
//   cannotComplete, whatever another caller's request to a slow application is doing.
// - Elements are references to objects on the bus; an object its application has dropped, or of
//   an application that quit, gives invalidUIElement.
// - Attributes are the program's vocabulary mapped onto the bus's roles, states and interfaces
//   (AtspiAttributeReader, AtspiTextReader); text ranges are in UTF-16 units.
// - The element at a point comes from the window stack (which window and process is on top), then
//   the application's own hit test (AtspiHitTest).
// - Writing "AXManualAccessibility" or "AXEnhancedUserInterface" true turns on the toolkit switch
//   of the session and asks the application and its windows for their attributes, which makes
//   browser engines build their trees; restoreToolkitSwitch() (and destruction) set the switch back
//   to what it was.
// - "Trusted" means the accessibility bus is there: no other permission exists on this desktop.
//
// Calls may come from any thread; the object must outlive the handles it made.
class AtspiAccessibility final : public Accessibility {
public:
    static constexpr double defaultMessagingTimeout = 6.0;

    // Connects to the session's accessibility bus; without one every call fails with apiDisabled.
    explicit AtspiAccessibility(std::unique_ptr<AtspiWindowStack> windows);
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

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
    // The steps run on the worker thread, where every call within is made at once.
    bool runTogether(double timeoutSeconds, const std::function<void()>& steps) override;
    // Counted from what the applications announce on the bus (AtspiTreeChanges).
    std::optional<std::uint64_t> structureStamp(const AXUIElement& element) override;

    // Sets the session's toolkit switch back to what it was before this object turned it on.
    void restoreToolkitSwitch();

    // How many calls went to applications, by kind.
    const AtspiCallCounter& callCounter() const { return m_counter; }

    // At quit: every later request fails at once with cannotComplete, so readers still at work
    // on other threads come to their end without waiting on applications. Any thread.
    void refuseRequests();

    // What was asked of applications, for tests that check it; off unless a test records.
    AtspiCallLog& callLog() { return m_log; }

private:
    using Deadline = AtspiBus::Deadline;

    template <typename T>
    AXResult<T> request(
        const AXUIElement& element, std::function<AXResult<T>(const AtspiElementRef&, Deadline)> task);
    // The object under the request's deadline, as the read's record left it when there is one.
    // Where the application's window of `size` (as its toolkit tells it) lies on screen, for a
    // toolkit that answers in window coordinates (AtspiPlacing's locator). Worker thread.
    std::optional<Point> windowOrigin(const QString& busName, const Size& size, Deadline deadline);
    AtspiObject objectFor(
        const AtspiElementRef& ref, Deadline deadline, const std::shared_ptr<AtspiReadRecord>& record);
    // The record of the read the element belongs to; null outside a remembered read.
    static std::shared_ptr<AtspiReadRecord> recordOf(const AXUIElement& element);
    // The object's fetch for a request that needs `needs`, with what its read will want next when
    // the read keeps a record (`remembered`). Worker thread.
    void fetchFor(AtspiObject& object, std::uint32_t needs, bool remembered) const;
    AXResult<AXValue> readSystemWide(const QString& attribute, const AXUIElement& from) const;
    AXResult<AXValue> readList(const AXUIElement& element, const QString& attribute);
    AXError write(AtspiObject& object, const QString& attribute, const AXValue& value);

    AtspiCallCounter m_counter;
    AtspiCallLog m_log;
    std::atomic<bool> m_refusing { false };
    AtspiToolkitSwitch m_switch;
    std::unique_ptr<AtspiWindowStack> m_windows;
    std::unique_ptr<AtspiBus> m_bus;
    std::unique_ptr<AtspiApplications> m_applications;
    std::unique_ptr<AtspiAttributeReader> m_reader;
    std::unique_ptr<AtspiHitTest> m_hitTest;
    // These two live on the worker thread; made and dropped there.
    std::unique_ptr<AtspiFocusTracker> m_focus;
    AtspiTreeChanges m_treeChanges;
    std::unique_ptr<AtspiWindowWatch> m_windowWatch;
    // Worker thread only.
    AtspiTextLines m_lines;
    // Last: stopped first, so no task outlives what it uses.
    AtspiWorker m_worker;
};

} // namespace plim
