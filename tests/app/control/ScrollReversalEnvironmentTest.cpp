/*
 * Runs the whole application environment on a simulated desktop with one mouse and checks when the
 * mouse's scrolling distance is reversed and put back. launch() stores the preferences, plugs in
 * the mouse and starts the environment; the tests then compare the device property with the two
 * constants below. The device changes within the call, whereas the reported status follows once
 * the fixture's time advances.
 */
#include "app/support/StartupFixture.h"

#include "mouse/ScrollDriver.h"

#include <QFile>

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::StartupFixture;

const DeviceProperty forward { DeviceProperty::Type::integer, 32, { 1, 1, 1 } };
// Differs from forward in the sign of the first of the three values.
const DeviceProperty reversed { DeviceProperty::Type::integer, 32, { -1, 1, 1 } };

std::map<QString, DefaultsValue> storedPreferences(const ScrollPreferences& preferences)
{
    return { { QLatin1String(ScrollPreferencesStore::defaultsKey), preferences.encoded() } };
}

class ScrollReversalEnvironmentTest : public testing::Test {
protected:
    // The order matters: preferences and mouse are in place before the environment is made, and
    // the signal is connected before start() so that no status change is missed. beforeStart runs
    // in between, when m_mouse and m_environment are both usable but nothing has started.
    void launch(const ScrollPreferences& preferences, const std::function<void()>& beforeStart = {})
    {
        m_fixture.restart(storedPreferences(preferences));
        m_mouse = m_fixture.sim->pointerDevices().plug(
            PointerDevice { 0, QStringLiteral("USB Mouse"), true, false, {} },
            { { evdevScrollingDistanceProperty(), forward } });
        m_fixture.advance(0.1);
        m_environment = m_fixture.makeEnvironment();
        QObject::connect(m_environment.get(), &AppEnvironment::scrollStatusChanged,
            [this] { m_statuses.push_back(m_environment->scrollStatus()); });
        if (beforeStart) {
            beforeStart();
        }
        m_environment->start();
    }

    DeviceProperty mouse()
    {
        return *m_fixture.sim->pointerDevices().property(m_mouse, evdevScrollingDistanceProperty());
    }

    // m_statuses is declared after m_environment and would be destroyed before it. Resetting here
    // keeps the vector alive for a status signal sent during destruction.
    void TearDown() override { m_environment.reset(); }

    StartupFixture m_fixture;
    std::unique_ptr<AppEnvironment> m_environment;
    int m_mouse = 0;
    std::vector<ScrollEventTapStatus> m_statuses;
};

TEST_F(ScrollReversalEnvironmentTest, StoredReversalRunsFromStartAndStopsAtQuit)
{
    launch(ScrollPreferences { true, true, false, true, false });
    EXPECT_EQ(mouse(), reversed);
    // The mirror follows a turn later.
    EXPECT_EQ(m_environment->scrollStatus(), ScrollEventTapStatus::stopped());
    m_fixture.advance(0.1);
    EXPECT_EQ(m_environment->scrollStatus(), ScrollEventTapStatus::running());
    EXPECT_EQ(m_statuses, (std::vector { ScrollEventTapStatus::running() }));

    m_environment->shutdown();
    // Checked without advancing time: shutdown() itself must restore the device.
    EXPECT_EQ(mouse(), forward);
    m_fixture.advance(0.1);
    EXPECT_EQ(m_environment->scrollStatus(), ScrollEventTapStatus::stopped());
}

TEST_F(ScrollReversalEnvironmentTest, StoredOffLeavesEveryDeviceAlone)
{
    launch(ScrollPreferences::defaults);
    m_fixture.advance(0.1);
    EXPECT_EQ(mouse(), forward);
    // Stricter than comparing values, since writing the same value again would count as well.
    EXPECT_TRUE(m_fixture.sim->pointerDevices().writes().empty());
    EXPECT_EQ(m_environment->scrollStatus(), ScrollEventTapStatus::stopped());
    EXPECT_FALSE(m_environment->scrollTap().isActive());
}

TEST_F(ScrollReversalEnvironmentTest, ThePreferencesAsSavedAndHandedOverSwitchTheTap)
{
    launch(ScrollPreferences::defaults);
    const ScrollPreferences on { true, true, false, true, false };
    m_environment->scrollStore().save(on);
    // Saving and handing over are separate calls: the first is checked through the stored data,
    // the second through the device.
    m_environment->scrollTap().setPreferences(on);
    EXPECT_EQ(mouse(), reversed);
    EXPECT_EQ(m_fixture.sim->defaults().dataValue(QStringLiteral("mouse.scrollPreferences")), on.encoded());

    m_environment->scrollTap().setPreferences(ScrollPreferences::defaults);
    EXPECT_EQ(mouse(), forward);
}

TEST_F(ScrollReversalEnvironmentTest, ALaunchAfterACrashPutsBackWhatTheDeadRunLeftReversed)
{
    launch(ScrollPreferences::defaults, [this] {
        // What a run that died while reversing leaves: the device reversed, and the record.
        m_fixture.sim->pointerDevices().changeProperty(m_mouse, evdevScrollingDistanceProperty(), reversed);
        // The record holds the device id, name, property, original value and reversed value. It
        // must lie where the environment's own tap looks, which the assertion confirms; a failure
        // there leaves this lambda, not launch().
        ScrollDeviceRecordFile(m_fixture.root.runtimeDir() + QStringLiteral("/Plim"), QStringLiteral(":0"))
            .write({ { m_mouse, QStringLiteral("USB Mouse"), evdevScrollingDistanceProperty(), forward,
                reversed } });
        ASSERT_TRUE(QFile::exists(m_environment->scrollTap().recordPath()));
    });
    // Reversal is off in the stored preferences, so the forward value comes from the record, which
    // is deleted once used.
    EXPECT_EQ(mouse(), forward);
    EXPECT_FALSE(QFile::exists(m_environment->scrollTap().recordPath()));
}

} // namespace
} // namespace plim
