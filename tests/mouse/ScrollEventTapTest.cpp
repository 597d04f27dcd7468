/*
 * Runs ScrollEventTap against simulated pointer devices, a simulated clock and a real record file
 * in a temporary folder. A test plugs devices, starts the tap or gives it preferences, and reads
 * the device properties back to see what was reversed. Reported statuses and device events travel
 * through the scheduler, so a test must advance it before it looks at their effects, while start,
 * stop and setPreferences act on the devices at once. The crash tests rebuild the devices and the
 * record as a dead run would leave them, then let a new tap clean up.
 */
#include "mouse/ScrollEventTap.h"
#include "mouse/ScrollDriver.h"
#include "platform/sim/SimPlatform.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace plim {
namespace {

using Status = ScrollEventTapStatus;
using Kind = ScrollDeviceNote::Kind;

DeviceProperty distanceProperty(std::vector<std::int64_t> values)
{
    return DeviceProperty { DeviceProperty::Type::integer, 32, std::move(values) };
}

DeviceProperty natural(std::int64_t on)
{
    return DeviceProperty { DeviceProperty::Type::integer, 8, { on } };
}

// The fields are, in order: reversal on, mice, trackpads, vertical axis, horizontal axis. So this
// one reverses the vertical axis of mice and leaves trackpads alone.
const ScrollPreferences mouseVertical { true, true, false, true, false };
const ScrollPreferences everything { true, true, true, true, true };
const ScrollPreferences off { false, true, false, true, false };

class ScrollEventTapTest : public testing::Test {
protected:
    // Building a tap does not start it; the test calls start or setPreferences for that. The
    // record folder does not exist yet, so the first write has to create it.
    std::unique_ptr<ScrollEventTap> makeTap(const ScrollPreferences& preferences)
    {
        auto tap = std::make_unique<ScrollEventTap>(m_sim.pointerDevices(), m_sim.scheduler(), m_sim.log(),
            m_temporary.filePath(QStringLiteral("runtime/Plim")), preferences);
        // The callback keeps a pointer to the fixture, and m_reported gathers the statuses in the
        // order they arrive.
        tap->setOnStatusChange([this](const Status& status) { m_reported.push_back(status); });
        return tap;
    }

    // Returns the id the simulation gave the device, by which the test reads its properties later.
    int plugEvdevMouse(const QString& name, std::vector<std::int64_t> values = { 1, 1, 1 })
    {
        return devices().plug(PointerDevice { 0, name, true, false, {} },
            { { evdevScrollingDistanceProperty(), distanceProperty(std::move(values)) } });
    }
    int plugLibinputMouse(const QString& name, std::int64_t naturalScrolling = 0)
    {
        return devices().plug(PointerDevice { 0, name, true, false, {} },
            { { libinputNaturalScrollingProperty(), natural(naturalScrolling) } });
    }
    // The touchpad flag is left false on purpose of the rule under test: the tapping property
    // alone makes this device a trackpad.
    int plugLibinputTouchpad(const QString& name, std::int64_t naturalScrolling = 1)
    {
        return devices().plug(PointerDevice { 0, name, true, false, {} },
            { { libinputNaturalScrollingProperty(), natural(naturalScrolling) },
                { libinputTappingProperty(), natural(1) } });
    }
    // The edges property takes no part in scrolling; it is there so that the device carries more
    // than the one property the tap changes.
    int plugSynapticsTouchpad(const QString& name)
    {
        return devices().plug(PointerDevice { 0, name, true, true, {} },
            { { synapticsScrollingDistanceProperty(), distanceProperty({ 106, 106 }) },
                { QStringLiteral("Synaptics Edges"), distanceProperty({ 1, 2, 3, 4 }) } });
    }

    // The result is dereferenced without a check, so the device must still be plugged in and have
    // the property.
    DeviceProperty evdev(int id) { return *devices().property(id, evdevScrollingDistanceProperty()); }
    DeviceProperty libinput(int id) { return *devices().property(id, libinputNaturalScrollingProperty()); }
    // Counts what went through setProperty. Changes a test makes with changeProperty play the
    // desktop's part and are not in this list.
    std::size_t writesTo(int id)
    {
        std::size_t count = 0;
        for (const auto& write : m_sim.pointerDevices().writes()) {
            count += write.deviceId == id ? 1 : 0;
        }
        return count;
    }

    // Lets the main loop run past what a plugged device and its burst of events need.
    void settle() { m_sim.scheduler().advance(0.3); }

    sim::SimPointerDevices& devices() { return m_sim.pointerDevices(); }

    QTemporaryDir m_temporary;
    sim::SimPlatform m_sim;
    std::vector<Status> m_reported;
};

TEST_F(ScrollEventTapTest, StartReversesTheAxesAskedForOnTheDevicesAskedForOnly)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    const int synaptics = plugSynapticsTouchpad(QStringLiteral("SynPS/2 Synaptics TouchPad"));
    const int touchpad = plugLibinputTouchpad(QStringLiteral("ELAN Touchpad"));
    const int pointer
        = devices().plug(PointerDevice { 0, QStringLiteral("Virtual pointer"), false, false, {} }, {});
    settle();

    const auto tap = makeTap(mouseVertical);
    tap->start();

    EXPECT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));
    // Counting writes says more than comparing values: it also catches a device that was written
    // to and then put back. Both touchpads are left out by the preferences, and the virtual
    // pointer because it cannot scroll.
    EXPECT_EQ(writesTo(synaptics), 0u);
    EXPECT_EQ(writesTo(touchpad), 0u);
    EXPECT_EQ(writesTo(pointer), 0u);
    EXPECT_EQ(tap->status(), Status::running());
    EXPECT_TRUE(tap->isActive());
}

TEST_F(ScrollEventTapTest, StatusChangesArriveOnALaterTurnInOrder)
{
    plugEvdevMouse(QStringLiteral("USB Mouse"));
    const auto tap = makeTap(mouseVertical);
    tap->start();
    tap->stop();
    // The callback must not run inside start or stop, so a caller is not re-entered halfway
    // through its own call.
    EXPECT_TRUE(m_reported.empty());
    m_sim.scheduler().runUntilIdle();
    // Both changes arrive although the tap had already stopped before the first was delivered;
    // they are not merged into the last one.
    EXPECT_EQ(m_reported, (std::vector { Status::running(), Status::stopped() }));

    // Stopping with nothing running says stopped once more.
    tap->stop();
    m_sim.scheduler().runUntilIdle();
    EXPECT_EQ(m_reported.size(), 3u);
    EXPECT_EQ(m_reported.back(), Status::stopped());
}

TEST_F(ScrollEventTapTest, LibinputTurnsBothAxesAndTheStatusSaysWhatWasDoneInstead)
{
    struct Case {
        const char* name;
        ScrollPreferences preferences;
        std::int64_t expected;
        std::vector<ScrollDeviceNote> notes;
    };
    const QString name = QStringLiteral("Logitech M705");
    // The switch starts at 0. Vertical alone turns it to 1 and horizontal alone leaves it at 0,
    // each with a note that names the device; with both axes the result is exactly what was asked,
    // so there is no note.
    const Case cases[] = {
        { "vertical alone: both", mouseVertical, 1, { { name, Kind::reversedBothAxes } } },
        { "horizontal alone: nothing", { true, true, false, false, true }, 0,
            { { name, Kind::leftUnchanged } } },
        { "both: both, nothing to say", { true, true, false, true, true }, 1, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int mouse = plugLibinputMouse(name, 0);
        settle();
        const auto tap = makeTap(c.preferences);
        tap->start();
        EXPECT_EQ(libinput(mouse), natural(c.expected));
        EXPECT_EQ(tap->status(), Status::running(c.notes));
        tap->stop();
        EXPECT_EQ(libinput(mouse), natural(0));
        // The device goes before the next round plugs its own, otherwise the new tap would find
        // two mice and report notes for both.
        devices().unplug(mouse);
        settle();
    }
}

TEST_F(ScrollEventTapTest, StopPutsEveryDeviceBackAndRemovesTheRecord)
{
    // Three different numbers show that each item gets its own value back and that the third,
    // which belongs to neither axis, is not touched.
    const int wheel = plugEvdevMouse(QStringLiteral("USB Mouse"), { 3, 2, 1 });
    const int libinputMouse = plugLibinputMouse(QStringLiteral("Logitech M705"), 1);
    const int touchpad = plugLibinputTouchpad(QStringLiteral("ELAN Touchpad"), 1);
    settle();
    const auto tap = makeTap(everything);
    tap->start();
    EXPECT_EQ(evdev(wheel), distanceProperty({ -3, -2, 1 }));
    EXPECT_EQ(libinput(libinputMouse), natural(0));
    EXPECT_EQ(libinput(touchpad), natural(0));
    ASSERT_TRUE(QFile::exists(tap->recordPath()));
    // The file is decoded while the tap runs and must hold one record for each of the three
    // devices changed.
    EXPECT_EQ(ScrollDeviceRecordFile::decode([&] {
        QFile file(tap->recordPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }())
                  .size(),
        3u);

    tap->stop();
    EXPECT_EQ(evdev(wheel), distanceProperty({ 3, 2, 1 }));
    EXPECT_EQ(libinput(libinputMouse), natural(1));
    EXPECT_EQ(libinput(touchpad), natural(1));
    EXPECT_FALSE(QFile::exists(tap->recordPath()));
    EXPECT_EQ(tap->status(), Status::stopped());
    EXPECT_FALSE(tap->isActive());
}

TEST_F(ScrollEventTapTest, DestroyingTheTapPutsTheDevicesBack)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    auto tap = makeTap(mouseVertical);
    tap->start();
    ASSERT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));
    // No stop is called here: the destructor alone has to undo the change.
    tap.reset();
    EXPECT_EQ(evdev(mouse), distanceProperty({ 1, 1, 1 }));
    // Work queued while the tap was alive may still be waiting; it is run now, with the tap
    // already gone.
    m_sim.scheduler().runUntilIdle();
}

TEST_F(ScrollEventTapTest, NewPreferencesStartStopOrResetTheDevices)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    const int touchpad = plugSynapticsTouchpad(QStringLiteral("SynPS/2 Synaptics TouchPad"));
    settle();
    const auto tap = makeTap(off);

    // Switching reversal on through the preferences starts the tap; no call to start is needed.
    tap->setPreferences(mouseVertical);
    EXPECT_TRUE(tap->isActive());
    EXPECT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));

    tap->setPreferences({ true, true, false, true, true });
    // The new value is worked out from the original { 1, 1, 1 }. Turning both axes of the current
    // { -1, 1, 1 } would give { 1, -1, 1 } instead, with vertical scrolling back to normal.
    EXPECT_EQ(evdev(mouse), distanceProperty({ -1, -1, 1 }));

    // The mouse is no longer asked for: it goes back; the touchpad is reversed.
    tap->setPreferences({ true, false, true, true, false });
    EXPECT_EQ(evdev(mouse), distanceProperty({ 1, 1, 1 }));
    EXPECT_EQ(*devices().property(touchpad, synapticsScrollingDistanceProperty()), distanceProperty({ -106, 106 }));

    // Only the first field differs from the call before, so this checks that the main switch alone
    // stops the tap and restores the touchpad.
    tap->setPreferences({ false, false, true, true, false });
    EXPECT_FALSE(tap->isActive());
    EXPECT_EQ(*devices().property(touchpad, synapticsScrollingDistanceProperty()), distanceProperty({ 106, 106 }));
    EXPECT_EQ(tap->status(), Status::stopped());
    EXPECT_EQ(tap->preferences(), (ScrollPreferences { false, false, true, true, false }));
}

TEST_F(ScrollEventTapTest, ADeviceThatCanNoLongerBeReversedAsAskedGoesBack)
{
    // The most negative distance has no opposite: the horizontal axis of this mouse cannot turn.
    const int mouse = plugEvdevMouse(QStringLiteral("Odd Mouse"), { 1, -2147483648LL, 1 });
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();
    // Vertical alone works, because the item without an opposite is not part of the request.
    ASSERT_EQ(evdev(mouse), distanceProperty({ -1, -2147483648LL, 1 }));

    tap->setPreferences({ true, true, false, true, true });
    // A device is reversed fully or not at all: since the horizontal axis cannot turn, the
    // vertical one goes back to 1 as well.
    EXPECT_EQ(evdev(mouse), distanceProperty({ 1, -2147483648LL, 1 }));
    // It was the only device, so nothing is left to reverse, and a record with no devices means no
    // file.
    EXPECT_EQ(tap->status(), Status::unavailable(Status::Cause::noReversibleDevice));
    EXPECT_FALSE(QFile::exists(tap->recordPath()));
}

TEST_F(ScrollEventTapTest, WithoutTheInputExtensionNothingRunsUntilReversalIsSwitchedOnAgain)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    devices().setAvailable(false);
    const auto tap = makeTap(mouseVertical);
    // The preferences equal those the tap was built with, yet setting them still makes it try to
    // start, because it is not running.
    tap->setPreferences(mouseVertical);
    const Status unavailable = Status::unavailable(Status::Cause::noInputExtension);
    EXPECT_EQ(tap->status(), unavailable);
    EXPECT_FALSE(tap->isActive());
    EXPECT_TRUE(m_sim.log().contains(QStringLiteral("scroll"), u"no input extension", LogLevel::error));

    // Switching off with nothing running leaves the status as it is and says nothing.
    m_sim.scheduler().runUntilIdle();
    // Drops the report of the failed start, so that the check below sees only what switching off
    // adds.
    m_reported.clear();
    tap->setPreferences(off);
    m_sim.scheduler().runUntilIdle();
    EXPECT_EQ(tap->status(), unavailable);
    EXPECT_TRUE(m_reported.empty());

    devices().setAvailable(true);
    // The extension is back, and the change from off to on makes the tap try again.
    tap->setPreferences(mouseVertical);
    EXPECT_EQ(tap->status(), Status::running());
    EXPECT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));
}

TEST_F(ScrollEventTapTest, WithNoDeviceToReverseItWaitsForOne)
{
    plugLibinputTouchpad(QStringLiteral("ELAN Touchpad"));
    // This pointer scrolls, so it counts as a mouse, but it has no driver property that could be
    // changed.
    devices().plug(PointerDevice { 0, QStringLiteral("Virtual pointer"), true, false, {} }, {});
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();
    EXPECT_EQ(tap->status(), Status::unavailable(Status::Cause::noReversibleDevice));
    // Unlike a missing input extension, a lack of devices leaves the tap active: it goes on
    // watching and picks up the mouse plugged in below.
    EXPECT_TRUE(tap->isActive());

    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    EXPECT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));
    EXPECT_EQ(tap->status(), Status::running());
}

TEST_F(ScrollEventTapTest, APluggedDeviceIsSetWithin300MillisecondsAndAnUnpluggedOneForgotten)
{
    const int first = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();

    const int second = plugLibinputMouse(QStringLiteral("Bluetooth Mouse"), 0);
    m_sim.scheduler().advance(0.3);
    EXPECT_EQ(libinput(second), natural(1));
    // The note of a device that came later must show up in the running status too.
    EXPECT_EQ(
        tap->status(), Status::running({ { QStringLiteral("Bluetooth Mouse"), Kind::reversedBothAxes } }));

    devices().unplug(first);
    settle();
    QFile file(tap->recordPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<ScrollDeviceRecord> recorded = ScrollDeviceRecordFile::decode(file.readAll());
    ASSERT_EQ(recorded.size(), 1u);
    // The record drops the unplugged mouse, so a later restore has no entry for an id that is
    // gone.
    EXPECT_EQ(recorded[0].deviceId, second);

    const std::size_t writesToFirst = writesTo(first);
    tap->stop();
    // Stop must not try to restore the first mouse, which it had reversed before it was unplugged.
    EXPECT_EQ(writesTo(first), writesToFirst);
    EXPECT_EQ(libinput(second), natural(0));
}

TEST_F(ScrollEventTapTest, ADeviceThatRefusesStopsReversalAndEveryDeviceGoesBack)
{
    const int good = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();
    ASSERT_EQ(evdev(good), distanceProperty({ -1, 1, 1 }));

    const int stubborn = plugEvdevMouse(QStringLiteral("Gaming Mouse"));
    // Set before the scheduler runs, so the tap meets the refusal at its first attempt on this
    // device.
    devices().refuseWrites(stubborn, evdevScrollingDistanceProperty());
    settle();

    const Status failed = Status::failed(QStringLiteral("Device refused the change (Gaming Mouse)"));
    EXPECT_EQ(tap->status(), failed);
    EXPECT_FALSE(tap->isActive());
    // One refusal undoes the whole run: the mouse that was already reversed goes back too, and the
    // record is removed.
    EXPECT_EQ(evdev(good), distanceProperty({ 1, 1, 1 }));
    EXPECT_EQ(evdev(stubborn), distanceProperty({ 1, 1, 1 }));
    EXPECT_FALSE(QFile::exists(tap->recordPath()));
    // The tap goes straight from running to failed; no stopped comes between, which would hide the
    // reason from the user.
    EXPECT_EQ(m_reported, (std::vector { Status::running(), failed }));

    // Failed stays through a stop and through switching reversal off.
    tap->stop();
    tap->setPreferences(off);
    EXPECT_EQ(tap->status(), failed);

    // Switching on again tries again; without the stubborn device it runs.
    devices().unplug(stubborn);
    settle();
    tap->setPreferences(mouseVertical);
    EXPECT_EQ(tap->status(), Status::running());
    EXPECT_EQ(evdev(good), distanceProperty({ -1, 1, 1 }));
}

TEST_F(ScrollEventTapTest, ADirectionTheDesktopSetsWhileRunningIsTheOneReversedAndPutBack)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();
    ASSERT_EQ(evdev(mouse), distanceProperty({ -1, 1, 1 }));

    // Our own write came back as an event too: it changes nothing.
    settle();
    const std::size_t writes = writesTo(mouse);
    // Had the tap taken its own { -1, 1, 1 } for a new choice of the desktop, it would have turned
    // it back to 1 with a second write.
    EXPECT_EQ(writes, 1u);

    devices().changeProperty(mouse, evdevScrollingDistanceProperty(), distanceProperty({ 2, 2, 1 }));
    settle();
    // The desktop's { 2, 2, 1 } replaces { 1, 1, 1 } as the original, and the value to write is
    // worked out from it.
    EXPECT_EQ(evdev(mouse), distanceProperty({ -2, 2, 1 }));

    // A property that has nothing to do with scrolling is not looked at.
    devices().changeProperty(mouse, QStringLiteral("Device Accel Velocity Scaling"), distanceProperty({ 10 }));
    settle();
    // One write more for two changes: the answer to the new distances. The unrelated property
    // caused none.
    EXPECT_EQ(writesTo(mouse), writes + 1);

    tap->stop();
    EXPECT_EQ(evdev(mouse), distanceProperty({ 2, 2, 1 }));
}

TEST_F(ScrollEventTapTest, ADeviceSetAnewByItsOwnerAtStopIsLeftAlone)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    const auto tap = makeTap(mouseVertical);
    tap->start();
    // Changed and stopped within one turn: the tap has not seen the change yet.
    devices().changeProperty(mouse, evdevScrollingDistanceProperty(), distanceProperty({ 5, 5, 5 }));
    tap->stop();
    // Stop puts a device back only while it still holds what the tap wrote. Here it holds { 5, 5,
    // 5 } and not { -1, 1, 1 }, so the newer choice wins.
    EXPECT_EQ(evdev(mouse), distanceProperty({ 5, 5, 5 }));
    m_sim.scheduler().runUntilIdle();
}

// Wraps the simulated devices to check, at every write, that the record file already tells how
// to undo it: the device is listed, and the value is the one noted as written or as original.
class RecordCheckingDevices final : public PointerDevices {
public:
    explicit RecordCheckingDevices(sim::SimPointerDevices& inner)
        : m_inner(inner)
    {
    }

    // Set after construction, because the path comes from the tap and the tap needs this object
    // first.
    void setRecordPath(const QString& path) { m_path = path; }
    int unnotedWrites = 0;
    int notedWrites = 0;

    bool isAvailable() const override { return m_inner.isAvailable(); }
    QString desktopName() const override { return m_inner.desktopName(); }
    std::vector<PointerDevice> devices() override { return m_inner.devices(); }
    std::optional<DeviceProperty> property(int deviceId, const QString& name) override
    {
        return m_inner.property(deviceId, name);
    }
    // The file is read before the write is passed on, so the count reflects what was on disk at
    // that moment. With no file to open, the write counts as not noted.
    WriteResult setProperty(int deviceId, const QString& name, const DeviceProperty& value) override
    {
        QFile file(m_path);
        bool noted = false;
        if (file.open(QIODevice::ReadOnly)) {
            for (const ScrollDeviceRecord& record : ScrollDeviceRecordFile::decode(file.readAll())) {
                // Reversing writes the value noted as written and putting back writes the
                // original, so either one is accepted for the right device and property.
                noted = noted
                    || (record.deviceId == deviceId && record.property == name
                        && (record.written == value || record.original == value));
            }
        }
        (noted ? notedWrites : unnotedWrites) += 1;
        return m_inner.setProperty(deviceId, name, value);
    }
    ObserverToken observe(ChangeHandler handler) override { return m_inner.observe(std::move(handler)); }

private:
    sim::SimPointerDevices& m_inner;
    QString m_path;
};

TEST_F(ScrollEventTapTest, EveryWriteIsNotedInTheRecordBeforeItHappens)
{
    const int mouse = plugEvdevMouse(QStringLiteral("USB Mouse"));
    plugLibinputTouchpad(QStringLiteral("ELAN Touchpad"));
    settle();
    RecordCheckingDevices checking(devices());
    // Declared after the wrapper, so it is destroyed first; its destructor may still use the
    // devices.
    ScrollEventTap tap(checking, m_sim.scheduler(), m_sim.log(),
        m_temporary.filePath(QStringLiteral("runtime/Plim")), mouseVertical);
    checking.setRecordPath(tap.recordPath());

    tap.start();
    tap.setPreferences(everything);
    devices().changeProperty(mouse, evdevScrollingDistanceProperty(), distanceProperty({ 2, 2, 1 }));
    settle();
    tap.setPreferences(mouseVertical);
    tap.stop();

    EXPECT_EQ(checking.unnotedWrites, 0);
    // Without this the test would also pass if no write came through at all. The start writes to
    // the mouse, the wider preferences to mouse and touchpad, the desktop's change to the mouse,
    // and the narrower preferences to both again: six before the stop.
    EXPECT_GE(checking.notedWrites, 6);
    EXPECT_EQ(evdev(mouse), distanceProperty({ 2, 2, 1 }));
}

// Adds a way to stage a crash. A tap cannot simply be dropped for this, since its destructor
// tidies up, so the state is copied while it runs and put back after it has gone.
class ScrollEventTapCrashTest : public ScrollEventTapTest {
protected:
    // Runs a tap with `preferences` and leaves the devices and the record file as they were when
    // that run died: reversed, and noted.
    void crashWhileReversing(const ScrollPreferences& preferences)
    {
        std::map<std::pair<int, QString>, DeviceProperty> reversed;
        QByteArray record;
        {
            const auto tap = makeTap(preferences);
            tap->start();
            for (const PointerDevice& device : devices().devices()) {
                for (const QString& name : device.properties) {
                    // Copies every property, changed or not, so the helper need not know which
                    // driver a device uses.
                    reversed[{ device.id, name }] = *devices().property(device.id, name);
                }
            }
            QFile file(tap->recordPath());
            // A failed assertion returns from this helper only, not from the test that called it,
            // which is why callers assert the device values they depend on or check them at the
            // end.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            record = file.readAll();
            m_recordPath = tap->recordPath();
        }
        // The tap has been destroyed by now and has restored the devices, so the reversed values
        // are set again, as changes from outside that do not count as writes.
        for (const auto& [where, value] : reversed) {
            devices().changeProperty(where.first, where.second, value);
        }
        QFile file(m_recordPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(record);
        file.close();
        // Lets the events of these changes run out before a new tap exists to hear them.
        settle();
        m_reported.clear();
    }

    QString m_recordPath;
};

TEST_F(ScrollEventTapCrashTest, TheNextStartPutsBackWhatTheDeadRunChangedEvenWithReversalOff)
{
    const int wheel = plugEvdevMouse(QStringLiteral("USB Mouse"));
    const int libinputMouse = plugLibinputMouse(QStringLiteral("Logitech M705"), 0);
    settle();
    crashWhileReversing(mouseVertical);
    ASSERT_EQ(evdev(wheel), distanceProperty({ -1, 1, 1 }));
    ASSERT_EQ(libinput(libinputMouse), natural(1));

    const auto tap = makeTap(off);
    // Neither start nor switched-on preferences are needed: the cleanup works from the record
    // alone.
    tap->restoreAfterCrash();
    EXPECT_EQ(evdev(wheel), distanceProperty({ 1, 1, 1 }));
    EXPECT_EQ(libinput(libinputMouse), natural(0));
    EXPECT_FALSE(QFile::exists(m_recordPath));
    EXPECT_TRUE(m_sim.log().contains(QStringLiteral("scroll"), u"put back 2 of 2 devices", LogLevel::notice));

    // Once per run: a second call finds nothing to do.
    const std::size_t writes = devices().writes().size();
    tap->restoreAfterCrash();
    EXPECT_EQ(devices().writes().size(), writes);
}

TEST_F(ScrollEventTapCrashTest, StartingAfterACrashReversesTheTrueOriginalsNotTheLeftovers)
{
    const int wheel = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    crashWhileReversing(mouseVertical);

    // Without the record, this start would take -1 for the desktop's direction and turn it to 1.
    const auto tap = makeTap(mouseVertical);
    // Start deals with the leftover record itself: -1 goes back to 1 and is then reversed to -1.
    // The stop below shows that 1 was kept as the original.
    tap->start();
    EXPECT_EQ(evdev(wheel), distanceProperty({ -1, 1, 1 }));
    tap->stop();
    EXPECT_EQ(evdev(wheel), distanceProperty({ 1, 1, 1 }));
}

TEST_F(ScrollEventTapCrashTest, OnlyDevicesThatStillHoldWhatWasWrittenAreTouched)
{
    const int kept = plugEvdevMouse(QStringLiteral("USB Mouse"));
    const int resetByOwner = plugEvdevMouse(QStringLiteral("Trackball"));
    const int unplugged = plugEvdevMouse(QStringLiteral("Travel Mouse"));
    settle();
    crashWhileReversing(mouseVertical);
    // Three fates for three recorded mice: one still holds { -1, 1, 1 }, one was set to something
    // else since, and one is gone. Only the first is put back.
    devices().changeProperty(resetByOwner, evdevScrollingDistanceProperty(), distanceProperty({ 4, 4, 4 }));
    devices().unplug(unplugged);
    settle();

    const auto tap = makeTap(off);
    tap->restoreAfterCrash();
    EXPECT_EQ(evdev(kept), distanceProperty({ 1, 1, 1 }));
    EXPECT_EQ(evdev(resetByOwner), distanceProperty({ 4, 4, 4 }));
    // The record goes even though two of its devices were not restored; nothing more could be done
    // for them later.
    EXPECT_FALSE(QFile::exists(m_recordPath));
}

TEST_F(ScrollEventTapCrashTest, AnUnreadableRecordIsDroppedAndSaid)
{
    const int wheel = plugEvdevMouse(QStringLiteral("USB Mouse"));
    settle();
    crashWhileReversing(mouseVertical);
    QFile file(m_recordPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A record cut off in the middle, so it cannot be decoded and the originals are lost.
    file.write("{\"devices\":[{");
    file.close();

    const auto tap = makeTap(off);
    tap->restoreAfterCrash();
    // With no known original the tap leaves the mouse as it is instead of guessing a direction.
    EXPECT_EQ(evdev(wheel), distanceProperty({ -1, 1, 1 }));
    // Dropping the file keeps the next start from running into the same error.
    EXPECT_FALSE(QFile::exists(m_recordPath));
    EXPECT_TRUE(m_sim.log().contains(QStringLiteral("scroll"), u"unreadable", LogLevel::error));
}

} // namespace
} // namespace plim
