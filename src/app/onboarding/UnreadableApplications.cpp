#include "app/onboarding/UnreadableApplications.h"

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QFileInfo>

#include <algorithm>

namespace plim {

bool UnreadableApplications::isChromiumBased(const QString& executablePath)
{
    if (executablePath.isEmpty()) {
        return false;
    }
    const QString folder = QFileInfo(executablePath).absolutePath();
    return QFileInfo::exists(folder + QStringLiteral("/v8_context_snapshot.bin"))
        || QFileInfo::exists(folder + QStringLiteral("/snapshot_blob.bin"));
}

UnreadableApplications::Report UnreadableApplications::scan(
    Accessibility& accessibility, const Workspace& workspace, ProcessId self)
{
    Report report;
    const std::vector<RunningApplication> running = workspace.runningApplications();
    // Sorted by name through pointers: the records themselves stay where they are.
    std::vector<const RunningApplication*> applications;
    applications.reserve(running.size());
    for (const RunningApplication& application : running) {
        applications.push_back(&application);
    }
    std::sort(applications.begin(), applications.end(), [](const RunningApplication* a, const RunningApplication* b) {
        return a->localizedName.value_or(QString()) < b->localizedName.value_or(QString());
    });
    for (const RunningApplication* entry : applications) {
        const RunningApplication& application = *entry;
        if (application.processIdentifier == self || application.isTerminated || !application.localizedName) {
            continue;
        }
        const QString name = *application.localizedName;
        if (isChromiumBased(application.executablePath.value_or(QString()))) {
            if (!report.launchSwitch.contains(name)) {
                report.launchSwitch << name;
            }
            continue;
        }
        AXUIElement element = accessibility.createApplication(application.processIdentifier);
        element.setMessagingTimeout(askTimeout);
        const AXResult<std::int64_t> windows = accessibility.attributeValueCount(element, QStringLiteral("AXChildren"));
        if ((!windows.ok() || windows.value() == 0) && !report.restart.contains(name)) {
            report.restart << name;
        }
    }
    return report;
}

QString UnreadableApplications::advice(const Report& report)
{
    QStringList lines;
    if (!report.restart.isEmpty()) {
        lines << QStringLiteral("Quit and reopen %1 so Plim can read %2.")
                     .arg(report.restart.join(QStringLiteral(", ")),
                         report.restart.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    if (!report.launchSwitch.isEmpty()) {
        lines << QStringLiteral("Start %1 with %2 to read web pages and Electron apps.")
                     .arg(report.launchSwitch.join(QStringLiteral(", ")), launchSwitch);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace plim
