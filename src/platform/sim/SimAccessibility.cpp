/*
 * Answers accessibility calls from a scripted element tree, on a simulated clock, and logs them. A
 * typical query takes m_mutex, lets begin check access and charge the application's call time,
 * works on the node it got, and records the outcome before returning. The scripting half changes
 * the same tree, the failures to play and the workspace's applications under the same mutex.
 * Loading, grafting, removing, quitting and scripted attribute changes also raise m_changes, which
 * structureStamp can report.
 */
#include "platform/sim/SimAccessibility.h"

#include "platform/sim/SimClock.h"
#include "platform/sim/SimDesktopDescription.h"
#include "platform/sim/SimWorkspace.h"

namespace plim::sim {

namespace {

using Operation = SimAccessibilityCall::Operation;

} // namespace

// Both are kept by reference and must outlive this object.
SimAccessibility::SimAccessibility(SimClock& clock, SimWorkspace& workspace)
    : m_clock(clock)
    , m_workspace(workspace)
{
}

// An element's own timeout counts only when it is above zero; otherwise the default applies.
double SimAccessibility::timeoutOf(const AXUIElement& element) const
{
    const double own = element.messagingTimeout();
    return own > 0 ? own : defaultMessagingTimeout;
}

// Appends one call to the log; the caller holds m_mutex. The element is stored as its label at the
// time of the call, and a null element is logged with a timeout of 0.
void SimAccessibility::record(Operation operation, const AXUIElement& element, QStringList attributes,
    std::optional<AXValue> argument, AXError result)
{
    m_log.append(SimAccessibilityCall { operation, m_tree.label(element), std::move(attributes),
        std::move(argument), element.isNull() ? 0 : timeoutOf(element), result });
}

// The common start of the calls on an element. A null node in the answer means the call must stop
// with the error beside it. The node points into the tree, so the caller must hold m_mutex before
// calling and for as long as it uses the node. The order of the checks decides which error wins:
// missing trust comes before a bad element, and neither moves the clock.
SimAccessibility::Access SimAccessibility::begin(const AXUIElement& element)
{
    if (!m_trusted) {
        return Access { nullptr, AXError::apiDisabled };
    }
    const std::optional<SimElementTree::Id> id = m_tree.idOf(element);
    if (!id) {
        return Access { nullptr, AXError::illegalArgument };
    }
    SimElementTree::Node* node = m_tree.find(*id);
    if (node == nullptr || !node->valid) {
        return Access { nullptr, AXError::invalidUIElement };
    }
    if (const SimElementTree::Application* app = m_tree.applicationOf(*node)) {
        const double timeout = timeoutOf(element);
        // A hung or too slow application costs the caller the whole timeout and no more. With a
        // timeout of 0.25, a call cost of 0.5 advances the clock by 0.25 and fails, while a cost
        // of exactly 0.25 advances it as far but succeeds.
        if (app->hung || app->callCost > timeout) {
            m_clock.advance(timeout);
            return Access { nullptr, AXError::cannotComplete };
        }
        m_clock.advance(app->callCost);
    }
    return Access { node, AXError::success };
}

// Makes the elements inside an answer anew through the element that was asked, as derived does, so
// they are not the bare handles the tree stores. Lists are walked to any depth; other values pass
// unchanged.
AXValue SimAccessibility::rewrap(const AXValue& value, const AXUIElement& from) const
{
    if (const std::optional<AXUIElement> element = value.asElement()) {
        return AXValue::fromElement(from.derived(element->sharedRef()));
    }
    if (const std::vector<AXValue>* list = value.asList()) {
        std::vector<AXValue> out;
        out.reserve(list->size());
        for (const AXValue& item : *list) {
            out.push_back(rewrap(item, from));
        }
        return AXValue::fromList(std::move(out));
    }
    return value;
}

bool SimAccessibility::isProcessTrusted() const
{
    std::lock_guard lock(m_mutex);
    // The entry is built by hand because record needs an element and this call has none. It skips
    // begin, so asking costs no time and works without trust.
    m_log.append(SimAccessibilityCall {
        Operation::isProcessTrusted, {}, {}, {}, 0, m_trusted ? AXError::success : AXError::apiDisabled });
    return m_trusted;
}

// Making a handle does not go through begin: it succeeds without trust and takes no time. The same
// holds for createApplication, where a missing or hung process shows only when the handle is used.
AXUIElement SimAccessibility::createSystemWide()
{
    std::lock_guard lock(m_mutex);
    AXUIElement element = m_tree.handle(SimElementTree::systemWideId);
    record(Operation::createSystemWide, element, {}, {}, AXError::success);
    return element;
}

AXUIElement SimAccessibility::createApplication(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    AXUIElement element = m_tree.applicationHandle(pid);
    record(Operation::createApplication, element, {}, {}, AXError::success);
    return element;
}

AXResult<AXUIElement> SimAccessibility::copyElementAtPosition(const AXUIElement& root, float x, float y)
{
    std::lock_guard lock(m_mutex);
    const AXValue where = AXValue::fromPoint(Point { x, y });
    // Each way out passes through this, so failed hit tests are logged with their point too.
    const auto finish = [&](AXResult<AXUIElement> result) {
        record(Operation::copyElementAtPosition, root, {}, where, result.error());
        return result;
    };
    const Access access = begin(root);
    if (access.node == nullptr) {
        return finish(access.error);
    }
    // The scripted error comes after begin, so lost trust or a hung application still takes
    // precedence and the call time is already spent.
    if (m_hitTestError) {
        return finish(*m_hitTestError);
    }
    const bool systemWide = access.node->id == SimElementTree::systemWideId;
    // The system-wide element searches all applications; any other root limits the search to its
    // own process.
    const std::optional<SimElementTree::Hit> hit
        = m_tree.hitTest(systemWide ? std::nullopt : std::optional(access.node->pid), Point { x, y });
    if (!hit) {
        return finish(AXError::noValue);
    }
    // The application to charge is known only after the hit, so its cost is added here, measured
    // against the timeout of the root. Where nothing is hit, this cost does not arise.
    if (systemWide) {
        // The window server finds the window; the application under it must then answer.
        if (const SimElementTree::Application* app = m_tree.application(hit->pid)) {
            const double timeout = timeoutOf(root);
            if (app->hung || app->callCost > timeout) {
                m_clock.advance(timeout);
                return finish(AXError::cannotComplete);
            }
            m_clock.advance(app->callCost);
        }
    }
    return finish(root.derived(m_tree.handle(hit->element).sharedRef()));
}

AXResult<ProcessId> SimAccessibility::pid(const AXUIElement& element)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    // The system-wide element belongs to no process, so it has no identifier to give.
    AXResult<ProcessId> result = access.node == nullptr   ? AXResult<ProcessId>(access.error)
        : access.node->id == SimElementTree::systemWideId ? AXResult<ProcessId>(AXError::illegalArgument)
                                                          : AXResult<ProcessId>(access.node->pid);
    record(Operation::pid, element, {}, {}, result.error());
    return result;
}

AXResult<AXValue> SimAccessibility::copyAttributeValue(const AXUIElement& element, const QString& attribute)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    AXResult<AXValue> result = access.error;
    if (access.node != nullptr) {
        result = m_tree.read(*access.node, attribute);
        if (result.ok()) {
            result = rewrap(result.value(), element);
        }
    }
    record(Operation::copyAttributeValue, element, { attribute }, {}, result.error());
    return result;
}

AXResult<std::vector<AXValue>> SimAccessibility::copyMultipleAttributeValues(
    const AXUIElement& element, const QStringList& attributes)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    // Recorded before the attributes are read, so the log holds the outcome of the batch as a
    // whole. The failure of a single attribute appears only as an error value in its place in the
    // answers.
    record(Operation::copyMultipleAttributeValues, element, attributes, {}, access.error);
    if (access.node == nullptr) {
        return access.error;
    }
    std::vector<AXValue> answers;
    answers.reserve(std::size_t(attributes.size()));
    // Each attribute adds exactly one answer, in the order asked, so positions match. begin ran
    // once for the batch: five attributes at a call cost of 0.1 advance the clock by 0.1, not 0.5.
    for (const QString& attribute : attributes) {
        // A scripted batch failure hits the attribute here only; copyAttributeValue does not look
        // at it and can still read the value.
        if (access.node->batchFailures.contains(attribute)) {
            answers.push_back(AXValue::fromError(AXError::failure));
            continue;
        }
        const AXResult<AXValue> value = m_tree.read(*access.node, attribute);
        answers.push_back(value.ok() ? rewrap(value.value(), element) : AXValue::fromError(value.error()));
    }
    if (access.node->batchHook) {
        // The hook gets the finished answers by reference and may change them, even their number.
        // It runs while m_mutex is held.
        access.node->batchHook(answers);
    }
    return answers;
}

AXResult<std::int64_t> SimAccessibility::attributeValueCount(
    const AXUIElement& element, const QString& attribute)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    AXResult<std::int64_t> result = access.error;
    if (access.node != nullptr) {
        const AXResult<AXValue> value = m_tree.read(*access.node, attribute);
        if (!value.ok()) {
            result = value.error();
        } else if (const std::vector<AXValue>* list = value->asList()) {
            result = std::int64_t(list->size());
        } else {
            // An attribute that exists but holds no list is an error, whereas an empty list counts
            // as 0.
            result = AXError::illegalArgument;
        }
    }
    record(Operation::attributeValueCount, element, { attribute }, {}, result.error());
    return result;
}

AXResult<std::vector<AXValue>> SimAccessibility::copyAttributeValues(
    const AXUIElement& element, const QString& attribute, std::int64_t index, std::int64_t maxValues)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    AXResult<std::vector<AXValue>> result = access.error;
    if (access.node != nullptr) {
        const AXResult<AXValue> value = m_tree.read(*access.node, attribute);
        // The pointer leads into value, which therefore has to stay alive until the slice is
        // built.
        const std::vector<AXValue>* list = value.ok() ? value->asList() : nullptr;
        if (!value.ok()) {
            result = value.error();
        } else if (list == nullptr || index < 0 || maxValues < 0 || index > std::int64_t(list->size())) {
            result = AXError::illegalArgument;
        } else {
            std::vector<AXValue> slice;
            // Comparing i - index with maxValues avoids the sum index + maxValues, which could
            // overflow for a very large maxValues.
            for (std::int64_t i = index; i < std::int64_t(list->size()) && i - index < maxValues; ++i) {
                slice.push_back(rewrap((*list)[std::size_t(i)], element));
            }
            result = std::move(slice);
        }
    }
    record(Operation::copyAttributeValues, element, { attribute },
        AXValue::fromRange(AXRange { index, maxValues }), result.error());
    return result;
}

AXResult<AXValue> SimAccessibility::copyParameterizedAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& parameter)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    AXResult<AXValue> result = access.error;
    if (access.node != nullptr) {
        // The tree computes the answer from the parameter, and elements in it are rewrapped like
        // those of a plain attribute.
        result = m_tree.readParameterized(*access.node, attribute, parameter);
        if (result.ok()) {
            result = rewrap(result.value(), element);
        }
    }
    record(Operation::copyParameterizedAttributeValue, element, { attribute }, parameter, result.error());
    return result;
}

AXError SimAccessibility::setAttributeValue(
    const AXUIElement& element, const QString& attribute, const AXValue& value)
{
    std::lock_guard lock(m_mutex);
    const Access access = begin(element);
    AXError result = access.error;
    if (access.node != nullptr) {
        // A scripted write error leaves the stored value as it was.
        const auto refused = access.node->writeErrors.find(attribute);
        if (refused != access.node->writeErrors.end()) {
            result = refused->second;
        } else {
            // An attribute the node did not have is created by the write.
            access.node->attributes.insert_or_assign(attribute, value);
            // Focusing an element also makes it the focused element of its application, so a later
            // read of AXFocusedUIElement finds it. Writing false leaves the application's value
            // alone.
            if (attribute == QStringLiteral("AXFocused") && value.asBool() == true) {
                if (const SimElementTree::Application* app = m_tree.applicationOf(*access.node)) {
                    if (SimElementTree::Node* appNode = m_tree.find(app->element)) {
                        appNode->attributes.insert_or_assign(QStringLiteral("AXFocusedUIElement"),
                            AXValue::fromElement(m_tree.handle(access.node->id)));
                    }
                }
            }
        }
    }
    record(Operation::setAttributeValue, element, { attribute }, value, result);
    return result;
}

// Scripting

SimElementTree::Node& SimAccessibility::nodeNamed(const QString& name)
{
    return *m_tree.find(m_tree.idOf(name));
}

void SimAccessibility::load(const QString& description)
{
    // Parsing touches no shared state, so it is done before the lock is taken.
    const std::vector<SimAppDraft> apps = SimDesktopDescription::parseApplications(description);
    std::lock_guard lock(m_mutex);
    ++m_changes;
    // The tree turns the drafts into nodes and gives back the applications, which are then
    // launched in the workspace, so both know the same processes. However many there are,
    // m_changes rises by one.
    for (RunningApplication& app : m_tree.addApplications(apps, m_clock.now())) {
        m_workspace.launch(std::move(app));
    }
}

void SimAccessibility::graft(const QString& parent, const QString& description)
{
    const std::vector<SimElementDraft> elements = SimDesktopDescription::parseElements(description);
    std::lock_guard lock(m_mutex);
    ++m_changes;
    m_tree.graft(m_tree.idOf(parent), elements);
}

void SimAccessibility::remove(const QString& name)
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    m_tree.remove(m_tree.idOf(name));
}

void SimAccessibility::invalidate(const QString& name)
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    m_tree.invalidate(m_tree.idOf(name));
}

void SimAccessibility::quitApplication(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    // Tree and workspace are updated under one lock, so no call on this object falls between the
    // two.
    m_tree.quit(pid);
    m_workspace.quit(pid);
}

// From the next call on, each request to this application uses up its timeout and fails. An
// identifier the tree does not know is ignored.
void SimAccessibility::setHung(ProcessId pid, bool hung)
{
    std::lock_guard lock(m_mutex);
    if (SimElementTree::Application* app = m_tree.application(pid)) {
        app->hung = hung;
    }
}

// The seconds each answered call adds to the clock. A cost above the caller's timeout makes calls
// fail just as a hung application does.
void SimAccessibility::setCallCost(ProcessId pid, double seconds)
{
    std::lock_guard lock(m_mutex);
    if (SimElementTree::Application* app = m_tree.application(pid)) {
        app->callCost = seconds;
    }
}

void SimAccessibility::setTrusted(bool trusted)
{
    std::lock_guard lock(m_mutex);
    m_trusted = trusted;
}

// Runs the steps as one group and returns true, or returns false without running them when the
// scripted number of groups is used up. With a count of 2, two groups run and the third is refused
// after its timeout has passed on the clock. With no count set, groups are not limited.
bool SimAccessibility::runTogether(double timeoutSeconds, const std::function<void()>& steps)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_runsTogetherLeft) {
            if (*m_runsTogetherLeft == 0) {
                m_clock.advance(timeoutSeconds > 0 ? timeoutSeconds : defaultMessagingTimeout);
                return false;
            }
            --*m_runsTogetherLeft;
        }
    }
    // The lock is released by now, because the steps may call back into this object, whose methods
    // take m_mutex.
    steps();
    return true;
}

// One stamp covers the whole tree, whichever element is asked about. Equal stamps mean that
// m_changes did not move in between; no stamp means that changes are not announced. Counting goes
// on while announcing is off, so turning it on later does not restart the numbers.
std::optional<std::uint64_t> SimAccessibility::structureStamp(const AXUIElement& element)
{
    (void)element;
    std::lock_guard lock(m_mutex);
    return m_announcesChanges ? std::optional(m_changes) : std::nullopt;
}

void SimAccessibility::setAnnouncesChanges(bool announces)
{
    std::lock_guard lock(m_mutex);
    m_announcesChanges = announces;
}

void SimAccessibility::setRunsTogetherBegun(std::optional<int> count)
{
    std::lock_guard lock(m_mutex);
    m_runsTogetherLeft = count;
}

// The error stays in force for all later hit tests until it is set to nothing.
void SimAccessibility::setHitTestError(std::optional<AXError> error)
{
    std::lock_guard lock(m_mutex);
    m_hitTestError = error;
}

// Gives a test the handle of a named element without a log entry, a trust check or any time on the
// clock.
AXUIElement SimAccessibility::element(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return m_tree.handle(m_tree.idOf(name));
}

QString SimAccessibility::nameOf(const AXUIElement& element) const
{
    std::lock_guard lock(m_mutex);
    return m_tree.label(element);
}

void SimAccessibility::setAttribute(const QString& name, const QString& attribute, AXValue value)
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    nodeNamed(name).attributes.insert_or_assign(attribute, std::move(value));
}

void SimAccessibility::removeAttribute(const QString& name, const QString& attribute)
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    nodeNamed(name).attributes.erase(attribute);
}

// Looks straight into the node's stored attributes and returns a copy, so a test can see what a
// write left behind. Providers are not consulted, elements are not rewrapped and nothing is
// logged.
std::optional<AXValue> SimAccessibility::storedAttribute(const QString& name, const QString& attribute) const
{
    std::lock_guard lock(m_mutex);
    const SimElementTree::Node* node = m_tree.find(m_tree.idOf(name));
    const auto found = node->attributes.find(attribute);
    if (found == node->attributes.end()) {
        return std::nullopt;
    }
    return found->second;
}

// With an error, later writes of the attribute through setAttributeValue are refused with it; with
// none, they are accepted again. setAttribute ignores it, so a script can still change the value.
void SimAccessibility::setWriteError(
    const QString& name, const QString& attribute, std::optional<AXError> error)
{
    std::lock_guard lock(m_mutex);
    SimElementTree::Node& node = nodeNamed(name);
    if (error) {
        node.writeErrors.insert_or_assign(attribute, *error);
    } else {
        node.writeErrors.erase(attribute);
    }
}

void SimAccessibility::setParameterizedHandler(
    const QString& name, const QString& attribute, SimElementTree::ParameterizedHandler handler)
{
    std::lock_guard lock(m_mutex);
    nodeNamed(name).parameterized.insert_or_assign(attribute, std::move(handler));
}

void SimAccessibility::setAttributeProvider(
    const QString& name, const QString& attribute, SimElementTree::AttributeProvider provider)
{
    std::lock_guard lock(m_mutex);
    nodeNamed(name).providers.insert_or_assign(attribute, std::move(provider));
}

// Replaces the node's earlier hook; an empty one switches it off, since
// copyMultipleAttributeValues tests it before calling.
void SimAccessibility::setBatchHook(const QString& name, SimElementTree::BatchHook hook)
{
    std::lock_guard lock(m_mutex);
    nodeNamed(name).batchHook = std::move(hook);
}

} // namespace plim::sim
