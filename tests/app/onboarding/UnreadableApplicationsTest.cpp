/*
 * Checks how running applications are sorted into those to quit and reopen and those to start with
 * a switch, and how that report becomes advice for the user. The scan test builds a simulated
 * desktop and passes a lookup for mapped libraries, so no real process is read. The other two
 * tests work on plain values: a report turned into text, and library listings searched for an
 * accessibility bridge.
 */
#include "app/onboarding/UnreadableApplications.h"

#include "platform/sim/SimPlatform.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

using Report = UnreadableApplications::Report;

TEST(UnreadableApplicationsTest, NamesAppsWithoutATreeAndThoseNeedingTheirSwitch)
{
    // An empty v8_context_snapshot.bin lies beside the path given as Chromium's executable. The
    // executable itself is never created, so the expected result must not depend on it existing.
    QTemporaryDir chromium;
    ASSERT_TRUE(chromium.isValid());
    QFile snapshot(chromium.filePath(QStringLiteral("v8_context_snapshot.bin")));
    ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
    snapshot.close();

    sim::SimPlatform sim;
    // Files has a window in its tree, while Terminal and Plim are listed without one. Plim's pid,
    // 705, is the one passed to the scan, and Plim appears in neither expected list.
    sim.accessibility().load(QStringLiteral(R"(
app pid=700 name="Files" #files
  AXWindow title="Home" frame=0,0,800,600
app pid=701 name="Terminal" #terminal
app pid=705 name="Plim" #plim
)"));
    RunningApplication old { 702, QStringLiteral("org.example.Old"), QStringLiteral("Old Editor") };
    sim.workspace().launch(old);
    RunningApplication browser { 703, QStringLiteral("chromium"), QStringLiteral("Chromium") };
    browser.executablePath = chromium.filePath(QStringLiteral("chromium"));
    sim.workspace().launch(browser);

    // A panel drawn without a toolkit bridge stays off the bus whatever happens: no restart helps.
    RunningApplication panel { 704, QStringLiteral("trayer"), QStringLiteral("Panel") };
    sim.workspace().launch(panel);
    // Stands in for reading a process's mapped libraries. Terminal maps the ATK bridge, so a
    // restart can help it; Panel maps GTK 2 alone and must be left out. Old Editor gets no listing
    // and is still named.
    const auto libraries = [](ProcessId pid) -> std::optional<QByteArray> {
        switch (pid) {
        case 701:
            return QByteArray(
                "7f00-7f01 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libvte-2.91.so.0\n"
                "7f02-7f03 r-xp 0 08:01 2 /usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0.0.0\n");
        case 704:
            return QByteArray(
                "7f00-7f01 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0.2400.33\n");
        default:
            return std::nullopt; // not readable: named
        }
    };
    const Report report = UnreadableApplications::scan(sim.accessibility(), sim.workspace(), 705, libraries);
    // Old Editor (702) comes before Terminal (701), so the expected order follows the names and
    // not the pids.
    EXPECT_EQ(report.restart, (QStringList { QStringLiteral("Old Editor"), QStringLiteral("Terminal") }));
    EXPECT_EQ(report.launchSwitch, QStringList { QStringLiteral("Chromium") });
}

TEST(UnreadableApplicationsTest, AdviceNamesTheAppsAndTheExactSwitch)
{
    struct Case {
        Report report;
        QString advice;
    };
    // One name takes "it" and two take "them". When both lists are filled, the switch advice goes
    // on a second line.
    const std::vector<Case> cases {
        { Report {}, QString() },
        { Report { { QStringLiteral("Files") }, {} }, QStringLiteral("Quit and reopen Files so Plim can read it.") },
        { Report { { QStringLiteral("Files"), QStringLiteral("Terminal") }, { QStringLiteral("Chromium") } },
            QStringLiteral("Quit and reopen Files, Terminal so Plim can read them.\nStart Chromium with "
                           "--force-renderer-accessibility to read web pages and Electron apps.") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnreadableApplications::advice(c.report), c.advice);
        // An empty report and an empty advice must go together, so a caller may test either one.
        EXPECT_EQ(c.report.isEmpty(), c.advice.isEmpty());
    }
}

TEST(UnreadableApplicationsTest, OnlyAToolkitsBridgeJoinsTheBusAfterARestart)
{
    // Each entry is text in the form of a Linux process's maps listing, with the library's path
    // last. The final case is an empty listing, which counts as no bridge, unlike the scan's
    // missing listing, which still gets the application named.
    const std::vector<std::pair<QByteArray, bool>> cases {
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.4.2\n", true },
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libQt5Gui.so.5.15.8\n", true },
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libatk-bridge-2.0.so.0.0.0\n", true },
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libgtk-4.so.1.1000.0\n", true },
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0.2400.33\n", false },
        { "7f-80 r-xp 0 08:01 1 /usr/lib/x86_64-linux-gnu/libX11.so.6.4.0\n", false },
        // A library that only names a toolkit in its own name is no bridge.
        { "7f-80 r-xp 0 08:01 1 /opt/tool/libmyQt6GuiHelpers.so\n", false },
        { "", false },
    };
    for (const auto& [maps, bridged] : cases) {
        EXPECT_EQ(UnreadableApplications::hasAccessibilityBridge(maps), bridged) << maps.toStdString();
    }
}

} // namespace
} // namespace plim
