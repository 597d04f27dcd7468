/*
 * Turns on accessibility trees in other applications and later undoes it. prepareApp guards the
 * entry, switchOnAccessibility records the process and writes through trySwitch, and trySwitch
 * enters each success in the ledger, from which restoreSwitches works. The set of handled
 * processes and the ledger are kept apart: the first stops repeated attempts, the second tells
 * what has to be set back.
 */
#include "capture/elements/AccessibilitySwitches.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "platform/Accessibility.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace plim {

namespace {

const QString manualAccessibility = QStringLiteral("AXManualAccessibility");
const QString enhancedUserInterface = QStringLiteral("AXEnhancedUserInterface");
constexpr double switchOffTimeout = 0.1;

// Every entry of a folder, hidden ones included, in name order; empty when it cannot be listed.
QStringList entries(const QString& path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

AccessibilitySwitches::AccessibilitySwitches(
    Accessibility& accessibility, Workspace& workspace, Scheduler& scheduler)
    : m_accessibility(accessibility)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
{
}

void AccessibilitySwitches::prepareApp(ProcessId pid)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    // These two checks are made only here; a direct call of switchOnAccessibility goes without
    // them.
    if (!AccessibilityTarget::isTrusted(m_accessibility) || pid == m_workspace.currentProcessIdentifier()) {
        return;
    }
    switchOnAccessibility(pid);
}

bool AccessibilitySwitches::trySwitch(
    const AXUIElement& application, ProcessId pid, std::optional<Date> launchDate, const QString& attribute)
{
    // A refused write leaves no ledger entry, so restoreSwitches does not write to a switch that
    // never took effect.
    if (m_accessibility.setAttributeValue(application, attribute, AXValue::fromBool(true))
        != AXError::success) {
        return false;
    }
    m_ledger.switches.insert(AXSwitchLedger::Switch { pid, attribute, launchDate });
    return true;
}

bool AccessibilitySwitches::switchOnAccessibility(ProcessId pid)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    // Every aim asks again for the process it reads: one handled already is told by its start
    // alone, without describing the whole application.
    if (const std::optional<Date> started = m_workspace.launchDate(pid);
        started && m_switchedProcesses.contains(ProcessKey { pid, started })) {
        return false;
    }
    const std::optional<RunningApplication> running = m_workspace.runningApplication(pid);
    const std::optional<Date> launchDate = running ? running->launchDate : std::nullopt;
    // Recorded before any attempt, so an attempt that fails is not repeated.
    if (!m_switchedProcesses.insert(ProcessKey { pid, launchDate }).second) {
        return false;
    }
    const AXUIElement application = m_accessibility.createApplication(pid);
    bool switched = trySwitch(application, pid, launchDate, manualAccessibility);
    if (running && isChromiumBased(*running)) {
        // trySwitch stands left of || so that the second write is made even when the first
        // succeeded; the other way round it would be skipped.
        switched = trySwitch(application, pid, launchDate, enhancedUserInterface) || switched;
    }
    return switched;
}

bool AccessibilitySwitches::isChromiumBased(const RunningApplication& application)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (!application.bundlePath) {
        return false;
    }
    const QString& bundle = *application.bundlePath;
    // The folders are read once per bundle path, because a false verdict is remembered as well as
    // a true one.
    if (const auto known = m_chromiumVerdicts.find(bundle); known != m_chromiumVerdicts.end()) {
        return known->second;
    }
    const QString frameworks = bundle + QStringLiteral("/Contents/Frameworks");
    bool verdict = false;
    for (const QString& name : entries(frameworks)) {
        // The name alone is not enough: "Foo Framework.framework" counts only when its "Helpers"
        // folder holds something like "Foo Helper (Renderer).app".
        if (name.endsWith(QStringLiteral(" Framework.framework"))
            && name != QStringLiteral("Electron Framework.framework")
            && hasRendererHelper(name, frameworks)) {
            verdict = true;
            break;
        }
    }
    m_chromiumVerdicts.emplace(bundle, verdict);
    return verdict;
}

bool AccessibilitySwitches::hasRendererHelper(const QString& frameworkName, const QString& frameworksPath)
{
    const QStringList helpers = entries(frameworksPath + u'/' + frameworkName + QStringLiteral("/Helpers"));
    return std::any_of(helpers.begin(), helpers.end(),
        [](const QString& name) { return name.endsWith(QStringLiteral("Helper (Renderer).app")); });
}

void AccessibilitySwitches::restoreSwitches()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    std::vector<AXSwitchLedger::Switch> kept;
    // The entries still valid are copied out first, so the ledger can be emptied before the first
    // write.
    for (const AXSwitchLedger::Switch& item : m_ledger.switches) {
        const std::optional<RunningApplication> running = m_workspace.runningApplication(item.pid);
        // Only the very process that was switched on: an id now held by a later process, or a
        // process whose start the desktop did not tell, is left alone.
        if (running && !running->isTerminated && item.launchDate && running->launchDate == item.launchDate) {
            kept.push_back(item);
        }
    }
    // Within one process "AXEnhancedUserInterface" sorts before "AXManualAccessibility", so the
    // two are set back in the reverse of the order in which they were written.
    std::sort(kept.begin(), kept.end(), [](const AXSwitchLedger::Switch& a, const AXSwitchLedger::Switch& b) {
        return a.pid != b.pid ? a.pid < b.pid : a.attribute < b.attribute;
    });
    m_ledger.switches.clear();
    // Forgetting the handled processes lets a later call switch them on again. The verdicts per
    // bundle path stay.
    m_switchedProcesses.clear();
    for (const AXSwitchLedger::Switch& item : kept) {
        AXUIElement application = m_accessibility.createApplication(item.pid);
        // The time-out is set before the write, so an application that does not answer cannot hold
        // the main thread for the facility's default wait.
        application.setMessagingTimeout(switchOffTimeout);
        m_accessibility.setAttributeValue(application, item.attribute, AXValue::fromBool(false));
    }
}

bool AccessibilitySwitches::hasSwitched(ProcessId pid, std::optional<Date> launchDate) const
{
    // An absent launch date matches only a process that was recorded without one.
    return m_switchedProcesses.contains(ProcessKey { pid, launchDate });
}

} // namespace plim
