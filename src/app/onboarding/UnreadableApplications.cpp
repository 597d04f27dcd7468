/*
 * Sorts the running applications into two lists of names, those to restart and those that need a
 * launch switch, and words the advice for each list. A look at the files beside the program comes
 * first and settles the matter, so a Chromium-based program is not asked anything over
 * accessibility. The others are asked for their number of children, and their loaded libraries are
 * read when the answer is an error or zero.
 */
#include "app/onboarding/UnreadableApplications.h"

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace plim {

bool UnreadableApplications::isChromiumBased(const QString& executablePath)
{
    if (executablePath.isEmpty()) {
        return false;
    }
    // absolutePath() does not follow symbolic links, so the snapshots are looked for beside the
    // path as given: /opt/app/run leads to /opt/app/snapshot_blob.bin.
    const QString folder = QFileInfo(executablePath).absolutePath();
    return QFileInfo::exists(folder + QStringLiteral("/v8_context_snapshot.bin"))
        || QFileInfo::exists(folder + QStringLiteral("/snapshot_blob.bin"));
}

namespace {

bool wouldJoinAfterRestart(const std::optional<QByteArray>& libraries)
{
    return !libraries || UnreadableApplications::hasAccessibilityBridge(*libraries);
}

} // namespace

bool UnreadableApplications::hasAccessibilityBridge(const QByteArray& loadedLibraries)
{
    // Searched as plain text in the whole listing. The leading slash ties a match to the start of
    // a file name, and the open end lets a versioned name such as libQt6Gui.so.6 match too.
    static const std::array<QByteArrayView, 5> bridges { "/libQt6Gui.so", "/libQt5Gui.so",
        "/libatk-bridge-2.0.so", "/libgtk-4.so", "/libatspi.so" };
    return std::any_of(bridges.begin(), bridges.end(),
        [&](QByteArrayView bridge) { return loadedLibraries.contains(bridge); });
}

std::optional<QByteArray> UnreadableApplications::processLibraries(ProcessId pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // An empty text is reported as unreadable, which scan() counts in favour of a restart.
    const QByteArray text = maps.readAll();
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text);
}

UnreadableApplications::Report UnreadableApplications::scan(Accessibility& accessibility,
    const Workspace& workspace, ProcessId self, const LoadedLibraries& loadedLibraries)
{
    Report report;
    const std::vector<RunningApplication> running = workspace.runningApplications();
    // Sorted by name through pointers: the records themselves stay where they are.
    std::vector<const RunningApplication*> applications;
    applications.reserve(running.size());
    // Taken by reference, since the address of a loop copy would dangle. The pointers hold only
    // while `running` is left unchanged.
    for (const RunningApplication& application : running) {
        applications.push_back(&application);
    }
    // A missing name compares as empty text, which keeps the ordering consistent; the loop below
    // skips those entries.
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
            // Several processes can share one name, which is listed once.
            if (!report.launchSwitch.contains(name)) {
                report.launchSwitch << name;
            }
            continue;
        }
        AXUIElement element = accessibility.createApplication(application.processIdentifier);
        element.setMessagingTimeout(askTimeout);
        const AXResult<std::int64_t> windows = accessibility.attributeValueCount(element, QStringLiteral("AXChildren"));
        // A failed request counts like zero children. The library check stands last, so it is not
        // run for a name already listed.
        if ((!windows.ok() || windows.value() == 0) && !report.restart.contains(name)
            && wouldJoinAfterRestart(loadedLibraries(application.processIdentifier))) {
            report.restart << name;
        }
    }
    return report;
}

QString UnreadableApplications::advice(const Report& report)
{
    QStringList lines;
    if (!report.restart.isEmpty()) {
        // The two-argument arg() fills both places in one pass, so a name that itself contains
        // "%2" stays as it is.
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
