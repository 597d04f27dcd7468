// The pointing devices of a real X server through the input extension: the list, integer
// properties read and written (and refused), and the changes reported. Runs inside the virtual
// desktop (scripts/vdesk); xinput plays the drivers and the user.
#include "platform/linux/X11PointerDevices.h"
#include "X11DesktopFixture.h"
#include "XinputTool.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace plim {
namespace {

using x11test::hasDevice;
using x11test::listedValue;
using x11test::onVirtualDesktop;
using x11test::setProperty;
using x11test::waitFor;
using x11test::xinput;

// The X server makes this device itself, so it is there without any hardware, and the tests can
// rely on finding it.
const QString xtestPointer = QStringLiteral("Virtual core XTEST pointer");
const QString testProperty = QStringLiteral("Plim Test Distance");
// Creating a master under this name makes a pointer and keyboard pair, with the suffixes "
// pointer" and " keyboard", plus an XTEST slave for each. The code below builds the device names
// from it.
const QString master = QStringLiteral("Plim Devices Test");

// Each test gets its own X11PointerDevices and an observer that collects the reported changes in
// m_changes. The xinput helpers act from outside, so the class is checked against what another
// client did or sees.
class X11PointerDevicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xinput")).isEmpty()) {
            GTEST_SKIP() << "xinput is missing (scripts/setup installs it)";
        }
        m_devices = std::make_unique<X11PointerDevices>();
        ASSERT_TRUE(m_devices->isAvailable());
        // The observer lives as long as the token does. It captures this, so the token must go
        // before m_changes does.
        m_token
            = m_devices->observe([this](const PointerDeviceChange& change) { m_changes.push_back(change); });
    }

    void TearDown() override
    {
        // Detaching comes first, so the cleanup below is not recorded and no callback can reach a
        // fixture that is being destroyed.
        m_token.reset();
        // The master is still here only when a test stopped before removing it. Left alone, it
        // would be in the device lists of later tests.
        if (hasDevice(master + QStringLiteral(" pointer"))) {
            xinput({ QStringLiteral("remove-master"), master + QStringLiteral(" pointer") });
        }
        // Properties outlive the client that set them. Without this, a value of one width would
        // still be there when the next test writes another. The result is ignored because not
        // every test creates the property.
        xinput({ QStringLiteral("delete-prop"), xtestPointer, testProperty });
    }

    // Takes a fresh list on every call, so it can be repeated while waiting for a device to
    // appear. The match is copied out because the list dies on return.
    std::optional<PointerDevice> find(const QString& name)
    {
        const std::vector<PointerDevice> devices = m_devices->devices();
        const auto found = std::find_if(
            devices.begin(), devices.end(), [&](const PointerDevice& device) { return device.name == name; });
        return found == devices.end() ? std::nullopt : std::optional(*found);
    }

    // The property name must match exactly. Left out, it is empty, so the searches for added and
    // removed devices match only changes that carry no property name.
    bool sawChange(PointerDeviceChange::Kind kind, int deviceId, const QString& property = {})
    {
        return std::any_of(m_changes.begin(), m_changes.end(), [&](const PointerDeviceChange& change) {
            return change.kind == kind && change.deviceId == deviceId && change.property == property;
        });
    }

    std::unique_ptr<X11PointerDevices> m_devices;
    ObserverToken m_token;
    std::vector<PointerDeviceChange> m_changes;
};

TEST_F(X11PointerDevicesTest, ListsThePhysicalPointersWithWhatTheyReport)
{
    const std::vector<PointerDevice> devices = m_devices->devices();
    for (const PointerDevice& device : devices) {
        EXPECT_NE(device.name, QStringLiteral("Virtual core pointer")) << "a master pointer is no device";
        EXPECT_FALSE(device.name.contains(QStringLiteral("keyboard"))) << device.name.toStdString();
    }
    const std::optional<PointerDevice> xtest = find(xtestPointer);
    ASSERT_TRUE(xtest.has_value());
    EXPECT_TRUE(xtest->hasScrollAxes) << "its buttons include the wheel";
    EXPECT_FALSE(xtest->isTouchpad);
    EXPECT_TRUE(xtest->properties.contains(QStringLiteral("Device Enabled")));
    // The screen number is cut off: a DISPLAY of ":5.0" gives ":5", since the name stands for the
    // whole display and not for one screen.
    EXPECT_EQ(m_devices->desktopName(), QString::fromLocal8Bit(qgetenv("DISPLAY")).section(u'.', 0, 0));
}

TEST_F(X11PointerDevicesTest, ReadsIntegerPropertiesOnly)
{
    const std::optional<PointerDevice> xtest = find(xtestPointer);
    ASSERT_TRUE(xtest.has_value());
    EXPECT_EQ(m_devices->property(xtest->id, QStringLiteral("Device Enabled")),
        (DeviceProperty { DeviceProperty::Type::integer, 8, { 1 } }));
    // A property of an unsupported type reads the same as a missing one: both give no value.
    EXPECT_EQ(
        m_devices->property(xtest->id, QStringLiteral("Coordinate Transformation Matrix")), std::nullopt)
        << "a float property";
    EXPECT_EQ(m_devices->property(xtest->id, QStringLiteral("Plim No Such Property")), std::nullopt);

    // The values show that width and sign survive: 300 does not fit in 8 bits, and -3 is stored as
    // 0xFFFD, which would read as 65533 if the sign were lost.
    ASSERT_TRUE(setProperty(xtestPointer, testProperty, 16, { "-3", "300" }));
    EXPECT_EQ(m_devices->property(xtest->id, testProperty),
        (DeviceProperty { DeviceProperty::Type::integer, 16, { -3, 300 } }));
}

TEST_F(X11PointerDevicesTest, WritesWhatReadsBackAndSaysWhenTheServerRefuses)
{
    const std::optional<PointerDevice> xtest = find(xtestPointer);
    ASSERT_TRUE(xtest.has_value());
    // The property is made with xinput because the interface writes only to properties that
    // already exist, as the last check of this test shows.
    ASSERT_TRUE(setProperty(xtestPointer, testProperty, 32, { "1", "1", "1" }));

    // The same type, width and number of values as the property has, so nothing but the values
    // changes. The last one is one above the 32-bit minimum.
    const DeviceProperty reversed { DeviceProperty::Type::integer, 32, { -1, 1, -2147483647 } };
    EXPECT_EQ(
        m_devices->setProperty(xtest->id, testProperty, reversed), PointerDevices::WriteResult::written);
    // Read back through xinput and not through property(), so a mistake shared by the class's
    // reading and writing cannot hide.
    EXPECT_EQ(listedValue(xtestPointer, testProperty), QStringLiteral("-1, 1, -2147483647"));

    // Another width than the property has is not this interface's to change.
    EXPECT_EQ(m_devices->setProperty(
                  xtest->id, testProperty, DeviceProperty { DeviceProperty::Type::integer, 8, { 1 } }),
        PointerDevices::WriteResult::refused);
    // The server keeps the XTEST marker to itself (BadAccess).
    EXPECT_EQ(m_devices->setProperty(xtest->id, QStringLiteral("XTEST Device"),
                  DeviceProperty { DeviceProperty::Type::integer, 8, { 0 } }),
        PointerDevices::WriteResult::refused);
    EXPECT_EQ(listedValue(xtestPointer, QStringLiteral("XTEST Device")), QStringLiteral("1"));
    EXPECT_EQ(m_devices->setProperty(xtest->id, QStringLiteral("Plim No Such Property"), reversed),
        PointerDevices::WriteResult::refused);
}

TEST_F(X11PointerDevicesTest, ReportsDevicesComingAndGoingAndTheirProperties)
{
    ASSERT_TRUE(xinput({ QStringLiteral("create-master"), master }));
    const QString slave = master + QStringLiteral(" XTEST pointer");
    std::optional<PointerDevice> added;
    // Being listed and being reported are separate, so both are awaited. The id is kept in added
    // for the checks after the device is gone.
    ASSERT_TRUE(waitFor([&] {
        added = find(slave);
        return added && sawChange(PointerDeviceChange::Kind::added, added->id);
    }));

    // The property does not exist on the new slave yet, so this also shows that creating one is
    // reported as a change.
    ASSERT_TRUE(setProperty(slave, testProperty, 8, { "1" }));
    EXPECT_TRUE(waitFor(
        [&] { return sawChange(PointerDeviceChange::Kind::propertyChanged, added->id, testProperty); }));

    // The XTEST slaves belong to their master and go with it, so removing the pair must report the
    // slave as removed.
    ASSERT_TRUE(xinput({ QStringLiteral("remove-master"), master + QStringLiteral(" pointer") }));
    EXPECT_TRUE(waitFor([&] { return sawChange(PointerDeviceChange::Kind::removed, added->id); }));
    EXPECT_EQ(m_devices->property(added->id, testProperty), std::nullopt);
    // A write to a vanished device gets its own answer, distinct from refused, while a read only
    // gives no value.
    EXPECT_EQ(m_devices->setProperty(
                  added->id, testProperty, DeviceProperty { DeviceProperty::Type::integer, 8, { 0 } }),
        PointerDevices::WriteResult::noSuchDevice);

    // A detached observer hears nothing more, while one still attached hears the change.
    bool heardByOther = false;
    // The second observer shows when the event has arrived. Without it, an unchanged count could
    // just mean that the event was still on its way.
    const ObserverToken other = m_devices->observe([&](const PointerDeviceChange& change) {
        heardByOther = heardByOther || change.property == testProperty;
    });
    m_token.reset();
    const std::size_t heard = m_changes.size();
    ASSERT_TRUE(setProperty(xtestPointer, testProperty, 8, { "1" }));
    EXPECT_TRUE(waitFor([&] { return heardByOther; }));
    EXPECT_EQ(m_changes.size(), heard);
}

} // namespace
} // namespace plim
