// Scroll reversal on a real X server: the devices' own properties set, kept, put back and set on a
// device that appears, read back with `xinput list-props` as the user would. Xvfb's devices have
// no driver that keeps a scroll direction, so the test gives them the properties the drivers make
// (libinput, evdev), and makes a second device with `xinput create-master`. Runs inside the
// virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"
#include "ScrollDevicesFixture.h"
#include "X11DesktopFixture.h"
#include "XinputTool.h"
#include "mouse/ScrollDriver.h"
#include "mouse/ScrollEventTap.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/X11PointerDevices.h"
#include "platform/sim/RecordingLog.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

using x11test::hasDevice;
using x11test::listedBecomes;
using x11test::listedValue;
using x11test::onVirtualDesktop;
using x11test::setProperty;
using x11test::waitFor;
using x11test::xinput;
using x11test::ScrollDevicesFixture;
using x11test::mouseName;
using x11test::touchpadName;
using x11test::secondMaster;
using x11test::secondName;

class ScrollReversalDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = ScrollDevicesFixture::missing(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        m_fixture = std::make_unique<ScrollDevicesFixture>();
        ASSERT_TRUE(m_fixture->prepare());
        m_devices = std::make_unique<X11PointerDevices>();
        ASSERT_TRUE(m_devices->isAvailable());
    }

    void TearDown() override
    {
        m_devices.reset();
        m_fixture.reset();
    }

    std::unique_ptr<ScrollEventTap> makeTap(const ScrollPreferences& preferences)
    {
        return std::make_unique<ScrollEventTap>(
            *m_devices, m_scheduler, m_log, m_runtime.filePath(QStringLiteral("Plim")), preferences);
    }

    QTemporaryDir m_runtime;
    QtScheduler m_scheduler;
    sim::RecordingLog m_log;
    std::unique_ptr<ScrollDevicesFixture> m_fixture;
    std::unique_ptr<X11PointerDevices> m_devices;
};

TEST_F(ScrollReversalDesktopTest, TheDevicesAskedForAreSetKeptAndPutBack)
{
    const std::vector<PointerDevice> devices = m_devices->devices();
    const auto mouse = std::find_if(
        devices.begin(), devices.end(), [](const PointerDevice& device) { return device.name == mouseName; });
    ASSERT_NE(mouse, devices.end());
    EXPECT_TRUE(mouse->properties.contains(evdevScrollingDistanceProperty()));

    const auto tap = makeTap(ScrollPreferences { true, true, false, true, false });
    tap->start();
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("-1, 1, 1"));
    EXPECT_EQ(listedValue(touchpadName, libinputNaturalScrollingProperty()), QStringLiteral("1"))
        << "the touchpad is not asked for";
    EXPECT_EQ(tap->status(), ScrollEventTapStatus::running());

    // A second device appears while reversal is on: it is set without anyone asking.
    ASSERT_TRUE(m_fixture->plugSecondMouse());
    EXPECT_EQ(listedBecomes(secondName, libinputNaturalScrollingProperty(), QStringLiteral("1")),
        QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] {
        return tap->status()
            == ScrollEventTapStatus::running({ { secondName, ScrollDeviceNote::Kind::reversedBothAxes } });
    }));

    // The desktop's settings give the mouse another direction: the new one is what is reversed.
    ASSERT_TRUE(setProperty(mouseName, evdevScrollingDistanceProperty(), 32, { "2", "3", "1" }));
    EXPECT_EQ(listedBecomes(mouseName, evdevScrollingDistanceProperty(), QStringLiteral("-2, 3, 1")),
        QStringLiteral("-2, 3, 1"));

    // Horizontal too: the evdev mouse gets both signs, the libinput one stays turned over.
    tap->setPreferences(ScrollPreferences { true, true, false, true, true });
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("-2, -3, 1"));
    EXPECT_EQ(listedValue(secondName, libinputNaturalScrollingProperty()), QStringLiteral("1"));

    tap->setPreferences(ScrollPreferences { false, true, false, true, true });
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("2, 3, 1"));
    EXPECT_EQ(listedValue(secondName, libinputNaturalScrollingProperty()), QStringLiteral("0"));
    EXPECT_EQ(listedValue(touchpadName, libinputNaturalScrollingProperty()), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(tap->recordPath()));
}

TEST_F(ScrollReversalDesktopTest, AnUnpluggedDeviceIsForgotten)
{
    const auto tap = makeTap(ScrollPreferences { true, true, false, true, false });
    tap->start();
    ASSERT_TRUE(m_fixture->plugSecondMouse());
    ASSERT_EQ(listedBecomes(secondName, libinputNaturalScrollingProperty(), QStringLiteral("1")),
        QStringLiteral("1"));

    ASSERT_TRUE(xinput({ QStringLiteral("remove-master"), secondMaster + QStringLiteral(" pointer") }));
    EXPECT_TRUE(waitFor([&] { return tap->status() == ScrollEventTapStatus::running(); }));
    tap->stop();
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("1, 1, 1"));
    EXPECT_FALSE(m_log.contains(QStringLiteral("scroll"), u"could not put back"));
}

// The program itself: reversal stored on is in force while it runs, and gone when it quits; a run
// that is killed leaves its devices reversed, and the next start puts them back.
class ScrollReversalProgramTest : public test::PlimProgramFixture {
protected:
    void SetUp() override
    {
        test::PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (const QString reason = ScrollDevicesFixture::missing(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        m_fixture = std::make_unique<ScrollDevicesFixture>();
        ASSERT_TRUE(m_fixture->prepare());
    }

    void TearDown() override
    {
        test::PlimProgramFixture::TearDown();
        m_fixture.reset();
    }

    // The settings the program starts with: a history kept, and scroll reversal as given.
    void storePreferences(const ScrollPreferences& preferences)
    {
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" }, )"
                       R"("mouse.scrollPreferences": { "type": "data", "value": ")"
            + preferences.encoded().toBase64() + R"(" } })");
    }

    // Waits until the mouse's scrolling distance is listed as `expected`.
    static std::optional<QString> mouseBecomes(const QString& expected)
    {
        return listedBecomes(mouseName, evdevScrollingDistanceProperty(), expected);
    }

    std::unique_ptr<ScrollDevicesFixture> m_fixture;
};

TEST_F(ScrollReversalProgramTest, ReversalIsInForceWhileTheProgramRunsAndGoneWhenItQuits)
{
    storePreferences(ScrollPreferences { true, true, false, true, false });
    launch();
    EXPECT_EQ(mouseBecomes(QStringLiteral("-1, 1, 1")), QStringLiteral("-1, 1, 1"));
    EXPECT_EQ(listedValue(touchpadName, libinputNaturalScrollingProperty()), QStringLiteral("1"));

    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(10000));
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("1, 1, 1"));
}

TEST_F(ScrollReversalProgramTest, TheStartAfterACrashPutsTheDevicesBack)
{
    storePreferences(ScrollPreferences { true, true, false, true, false });
    launch();
    ASSERT_EQ(mouseBecomes(QStringLiteral("-1, 1, 1")), QStringLiteral("-1, 1, 1"));

    m_program.kill();
    ASSERT_TRUE(m_program.waitForFinished(10000));
    EXPECT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("-1, 1, 1"))
        << "a killed program cannot put anything back itself";

    // Switched off meanwhile: the next start still puts back what the dead run changed.
    storePreferences(ScrollPreferences::defaults);
    launch();
    EXPECT_EQ(mouseBecomes(QStringLiteral("1, 1, 1")), QStringLiteral("1, 1, 1"));
}

TEST_F(ScrollReversalProgramTest, TheScrollingPagesSwitchTurnsTheMouseAndPutsItBack)
{
    launch(); // reversal off, as a new user has it
    ASSERT_EQ(listedValue(mouseName, evdevScrollingDistanceProperty()), QStringLiteral("1, 1, 1"));
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=scrolling") }));
    const QString title = QStringLiteral("Reverse scrolling");
    const QString checkBox = QStringLiteral("AXCheckBox");

    ASSERT_TRUE(waitFor([&] { return clickControl(title, checkBox); })) << "no \"Reverse scrolling\" switch";
    EXPECT_EQ(mouseBecomes(QStringLiteral("-1, 1, 1")), QStringLiteral("-1, 1, 1"));
    EXPECT_TRUE(waitFor([&] { return controlChecked(title, checkBox); }));

    ASSERT_TRUE(clickControl(title, checkBox));
    EXPECT_EQ(mouseBecomes(QStringLiteral("1, 1, 1")), QStringLiteral("1, 1, 1"));
    EXPECT_EQ(listedValue(touchpadName, libinputNaturalScrollingProperty()), QStringLiteral("1"))
        << "the touchpad was not picked and stays as the desktop set it";
}

} // namespace
} // namespace plim
