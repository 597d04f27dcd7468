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
    QTemporaryDir chromium;
    ASSERT_TRUE(chromium.isValid());
    QFile snapshot(chromium.filePath(QStringLiteral("v8_context_snapshot.bin")));
    ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
    snapshot.close();

    sim::SimPlatform sim;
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

    const Report report = UnreadableApplications::scan(sim.accessibility(), sim.workspace(), 705);
    EXPECT_EQ(report.restart, (QStringList { QStringLiteral("Old Editor"), QStringLiteral("Terminal") }));
    EXPECT_EQ(report.launchSwitch, QStringList { QStringLiteral("Chromium") });
}

TEST(UnreadableApplicationsTest, AdviceNamesTheAppsAndTheExactSwitch)
{
    struct Case {
        Report report;
        QString advice;
    };
    const std::vector<Case> cases {
        { Report {}, QString() },
        { Report { { QStringLiteral("Files") }, {} }, QStringLiteral("Quit and reopen Files so Plim can read it.") },
        { Report { { QStringLiteral("Files"), QStringLiteral("Terminal") }, { QStringLiteral("Chromium") } },
            QStringLiteral("Quit and reopen Files, Terminal so Plim can read them.\nStart Chromium with "
                           "--force-renderer-accessibility to read web pages and Electron apps.") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnreadableApplications::advice(c.report), c.advice);
        EXPECT_EQ(c.report.isEmpty(), c.advice.isEmpty());
    }
}

} // namespace
} // namespace plim
