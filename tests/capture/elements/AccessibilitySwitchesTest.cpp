/*
 * Checks how accessibility switches are written into other applications and taken back. The
 * fixture builds app bundles in a temporary directory and loads simulated applications whose paths
 * point into it; each test then drives m_switches and compares the logged writes, the stored
 * attributes or the ledger with what is expected. Two records matter: the attempt made for a
 * process, which stops a second one, and the ledger of switches that took effect, which
 * restoreSwitches() works from. Both tell processes apart by id and launch date, so the dates in
 * the script and in the expectations must agree.
 */
#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilitySwitches.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace plim {
namespace {

using Operation = sim::SimAccessibilityCall::Operation;

const QString manual = QStringLiteral("AXManualAccessibility");
const QString enhanced = QStringLiteral("AXEnhancedUserInterface");

class Switches : public test::AccessibilityFixture {
protected:
    Switches()
    {
        // Two frameworks, of which only the first has a "(Renderer)" helper. The second gives
        // hasRendererHelper() a framework that exists and still has to fail.
        makeBundle(QStringLiteral("chrome"),
            { QStringLiteral("Google Chrome Framework.framework/Helpers/Google Chrome Helper (Renderer).app"),
                QStringLiteral("Electron Framework.framework/Helpers/Nope.app") });
        // A renderer helper is present here, but under the Electron framework, so this application
        // gets one switch and not two.
        makeBundle(QStringLiteral("electron"),
            { QStringLiteral("Electron Framework.framework/Helpers/Slack Helper (Renderer).app") });
        makeBundle(
            QStringLiteral("nohelper"), { QStringLiteral("Foo Framework.framework/Helpers/Foo Helper.app") });
        // The three paths go into one arg() call, which replaces all markers in a single pass;
        // chained calls could replace a "%1" inside a path already inserted. The "#" labels are
        // the element names that writes() reports.
        sim().load(QStringLiteral(R"(
app pid=100 name="Chrome" path="%1" launched=1000 #chrome
app pid=200 name="Slack" path="%2" launched=1000 #slack
app pid=300 name="Foo" path="%3" launched=1000 #foo
app pid=400 name="Bare" launched=1000 #bare
app pid=500 name="Refuser" launched=1000 refuse=AXManualAccessibility #refuser
)")
                       .arg(bundle(QStringLiteral("chrome")), bundle(QStringLiteral("electron")),
                           bundle(QStringLiteral("nohelper"))));
    }

    QString bundle(const QString& name) const { return m_root.path() + u'/' + name + QStringLiteral(".app"); }

    // mkpath() creates the missing parents too, and the helpers stay empty directories, so a
    // verdict can rest only on their names and places. ASSERT_TRUE leaves by a plain return, which
    // works in this void function but would not compile in the constructor.
    void makeBundle(const QString& name, const QStringList& entries)
    {
        for (const QString& entry : entries) {
            ASSERT_TRUE(QDir().mkpath(bundle(name) + QStringLiteral("/Contents/Frameworks/") + entry));
        }
    }

    struct Write {
        QString element;
        QString attribute;
        bool value;
        double timeout;
        bool operator==(const Write&) const = default;
    };

    // Gives the writes logged since the last clear, in call order, so comparing the vectors checks
    // the order as well as the content.
    std::vector<Write> writes()
    {
        std::vector<Write> out;
        for (const auto& call : m_platform.accessibility().callLog().calls(Operation::setAttributeValue)) {
            out.push_back(Write { call.element, call.attributes.value(0),
                call.argument->asBool().value_or(false), call.timeout });
        }
        return out;
    }

    QTemporaryDir m_root;
    // Built before the constructor body loads the applications, so they have to be looked up at
    // the time of each call.
    AccessibilitySwitches m_switches { ax(), m_platform.workspace(), m_platform.scheduler() };
};

TEST_F(Switches, PrepareLeavesItsOwnProcessAndAnUntrustedProcessAlone)
{
    m_platform.workspace().setCurrentProcessIdentifier(100);
    m_switches.prepareApp(100);
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);
    EXPECT_TRUE(sim().callLog().calls(Operation::createApplication).empty());

    sim().setTrusted(false);
    m_switches.prepareApp(200);
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);
    // A call made without trust is not recorded as an attempt. Otherwise the call after trust is
    // granted would write nothing.
    EXPECT_FALSE(m_switches.hasSwitched(200, Date { 1000 }));

    sim().setTrusted(true);
    m_switches.prepareApp(200);
    EXPECT_EQ(writes(),
        (std::vector<Write> { { "slack", manual, true, sim::SimAccessibility::defaultMessagingTimeout } }));
}

TEST_F(Switches, BrowserEngineApplicationsGetBothSwitchesOthersOne)
{
    struct Case {
        ProcessId pid;
        QString name;
        bool chromium;
    };
    const Case cases[] = {
        { 100, QStringLiteral("chrome"), true },
        { 200, QStringLiteral("slack"), false }, // only the Electron framework
        { 300, QStringLiteral("foo"), false }, // a framework without a renderer helper
        { 400, QStringLiteral("bare"), false }, // no bundle at all
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of writes below belongs to one application.
        sim().callLog().clear();
        EXPECT_TRUE(m_switches.switchOnAccessibility(c.pid)) << c.name.toStdString();
        EXPECT_EQ(sim().storedAttribute(c.name, manual), AXValue::fromBool(true));
        EXPECT_EQ(sim().storedAttribute(c.name, enhanced).has_value(), c.chromium) << c.name.toStdString();
        EXPECT_EQ(writes().size(), c.chromium ? 2u : 1u);
    }
    AXSwitchLedger expected;
    // One entry for each switch that was set: two for process 100 and one for each of the other
    // three, five in all.
    expected.switches = { { 100, manual, Date { 1000 } }, { 100, enhanced, Date { 1000 } },
        { 200, manual, Date { 1000 } }, { 300, manual, Date { 1000 } }, { 400, manual, Date { 1000 } } };
    EXPECT_EQ(m_switches.switchLedger(), expected);
}

TEST_F(Switches, EachProcessIsSwitchedOnceEvenWhenTheAttemptFailed)
{
    EXPECT_TRUE(m_switches.switchOnAccessibility(100));
    sim().callLog().clear();
    // False means nothing was switched by this call, and the empty log shows that the second call
    // returns before it reaches the application.
    EXPECT_FALSE(m_switches.switchOnAccessibility(100));
    EXPECT_EQ(sim().callLog().calls().size(), 0u);

    EXPECT_FALSE(m_switches.switchOnAccessibility(500));
    EXPECT_FALSE(m_switches.switchOnAccessibility(500));
    EXPECT_EQ(writes().size(), 1u);
    // The refused write counts as an attempt, which is why the second call made none, but it
    // leaves no ledger entry, as there is nothing to turn off later.
    EXPECT_TRUE(m_switches.hasSwitched(500, Date { 1000 }));
    EXPECT_EQ(m_switches.switchLedger().switches.size(), 2u); // only the browser's two
}

TEST_F(Switches, VerdictsAreRememberedPerBundle)
{
    const std::optional<RunningApplication> chrome = m_platform.workspace().runningApplication(100);
    EXPECT_TRUE(m_switches.isChromiumBased(*chrome));
    // With the bundle gone from disk, a fresh look would find no helper, so the second true can
    // only come from memory.
    ASSERT_TRUE(QDir(bundle(QStringLiteral("chrome"))).removeRecursively());
    EXPECT_TRUE(m_switches.isChromiumBased(*chrome));

    // Same process id, no path: the answer is false, so the remembered verdict does not hang on
    // the process id.
    RunningApplication unbundled = *chrome;
    unbundled.bundlePath.reset();
    EXPECT_FALSE(m_switches.isChromiumBased(unbundled));
}

TEST_F(Switches, RendererHelperIsLookedForInTheFrameworksHelpers)
{
    const QString frameworks = bundle(QStringLiteral("chrome")) + QStringLiteral("/Contents/Frameworks");
    EXPECT_TRUE(AccessibilitySwitches::hasRendererHelper(
        QStringLiteral("Google Chrome Framework.framework"), frameworks));
    EXPECT_FALSE(
        AccessibilitySwitches::hasRendererHelper(QStringLiteral("Electron Framework.framework"), frameworks));
    EXPECT_FALSE(AccessibilitySwitches::hasRendererHelper(QStringLiteral("Missing.framework"), frameworks));
}

TEST_F(Switches, RestoreTurnsOffInProcessIdThenAttributeOrder)
{
    // Switched on in the opposite order to the expected one, so a restore that followed the order
    // of the calls would fail.
    m_switches.switchOnAccessibility(200);
    m_switches.switchOnAccessibility(100);
    sim().callLog().clear();
    m_switches.restoreSwitches();
    EXPECT_EQ(writes(),
        (std::vector<Write> { { "chrome", enhanced, false, 0.1 }, { "chrome", manual, false, 0.1 },
            { "slack", manual, false, 0.1 } }));
    EXPECT_TRUE(m_switches.switchLedger().switches.empty());
    // Restoring clears the attempts along with the ledger; without that the last call would return
    // false.
    EXPECT_FALSE(m_switches.hasSwitched(100, Date { 1000 }));
    // Everything starts over: the process may be switched on again.
    EXPECT_TRUE(m_switches.switchOnAccessibility(100));
}

TEST_F(Switches, RestoreSkipsProcessesThatQuitOrAreEnding)
{
    m_switches.switchOnAccessibility(100);
    m_switches.switchOnAccessibility(200);
    m_switches.switchOnAccessibility(300);
    // Two ways to end: 200 quits in the simulation, while 300 is only marked as terminated in the
    // workspace. Neither may be written to.
    sim().quitApplication(200);
    m_platform.workspace().markTerminated(300);
    sim().callLog().clear();
    m_switches.restoreSwitches();
    EXPECT_EQ(writes(),
        (std::vector<Write> { { "chrome", enhanced, false, 0.1 }, { "chrome", manual, false, 0.1 } }));
}

TEST_F(Switches, AReusedProcessIdIsANewProcess)
{
    EXPECT_TRUE(m_switches.switchOnAccessibility(200));
    sim().quitApplication(200);
    m_platform.clock().advance(30);
    sim().load(QStringLiteral("app pid=200 name=\"Newcomer\" #newcomer"));

    // The later process is switched on in its own turn.
    EXPECT_TRUE(m_switches.switchOnAccessibility(200));
    EXPECT_EQ(sim().storedAttribute(QStringLiteral("newcomer"), manual), AXValue::fromBool(true));
    // Both entries have process id 200 and the same attribute; the launch date keeps them apart.
    EXPECT_EQ(m_switches.switchLedger().switches.size(), 2u);

    // At quit only its own switch is turned off: the earlier process's is not written into it.
    sim().callLog().clear();
    m_switches.restoreSwitches();
    EXPECT_EQ(writes(), (std::vector<Write> { { "newcomer", manual, false, 0.1 } }));
}

TEST_F(Switches, ASwitchOfAProcessTheDesktopCouldNotDateIsNeverWrittenBack)
{
    m_platform.workspace().quit(400); // the interface still answers, the workspace no longer knows it
    EXPECT_TRUE(m_switches.switchOnAccessibility(400));
    EXPECT_EQ(m_switches.switchLedger().switches.size(), 1u);
    // The write succeeded, but with no workspace entry there was no launch date to record.
    EXPECT_FALSE(m_switches.switchLedger().switches.begin()->launchDate.has_value());
    // Process 400 is back with a date. The undated entry cannot be shown to belong to it, so
    // restoring leaves it alone.
    m_platform.workspace().launch(
        RunningApplication { 400, {}, QStringLiteral("Bare"), {}, Date { 1000 }, false });
    sim().callLog().clear();
    m_switches.restoreSwitches();
    EXPECT_TRUE(writes().empty());
}

} // namespace
} // namespace plim
