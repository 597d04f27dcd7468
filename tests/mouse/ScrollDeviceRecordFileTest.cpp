/*
 * Tests the file that notes, for one desktop, what each scroll device was set to before and after
 * a change. Records go through encode and write to disk and come back through read and decode, and
 * must be equal after the trip. The other tests cover what surrounds that: permissions and
 * ownership of the folder, file names made from desktop names, and contents that must be refused
 * with ScrollRecordError.
 */
#include "mouse/ScrollDeviceRecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace plim {
namespace {

// Together these cover both value types, the three formats 8, 16 and 32, a negative value, a name
// outside ASCII, and a record whose written value equals its original.
const std::vector<ScrollDeviceRecord> records {
    { 12, QStringLiteral("Logitech USB Mouse"), QStringLiteral("Evdev Scrolling Distance"),
        { DeviceProperty::Type::integer, 32, { 1, 1, 1 } },
        { DeviceProperty::Type::integer, 32, { -1, 1, 1 } } },
    { 14, QStringLiteral("Souris “sans fil”"), QStringLiteral("libinput Natural Scrolling Enabled"),
        { DeviceProperty::Type::integer, 8, { 0 } }, { DeviceProperty::Type::integer, 8, { 1 } } },
    { 15, QStringLiteral("pad"), QStringLiteral("Vendor Distance"),
        { DeviceProperty::Type::cardinal, 16, { 7, 8 } }, { DeviceProperty::Type::cardinal, 16, { 7, 8 } } },
};

TEST(ScrollDeviceRecordFile, TheFormIsCompactJsonOfEachDevice)
{
    // The bytes are compared exactly, so the order of the keys and the lack of spaces are part of
    // the form.
    EXPECT_EQ(ScrollDeviceRecordFile::encode(QStringLiteral(":0"), { records[0] }),
        QByteArray(R"({"desktop":":0","devices":[{"id":12,"name":"Logitech USB Mouse",)"
                   R"("property":"Evdev Scrolling Distance","type":"integer","format":32,"original":[1,1,1],)"
                   R"("written":[-1,1,1]}]})"));
}

TEST(ScrollDeviceRecordFile, WritesReadsAndRemoves)
{
    QTemporaryDir temporary;
    // Neither "runtime" nor "Plim" exists yet, so write has to create both levels.
    const QString folder = temporary.filePath(QStringLiteral("runtime/Plim"));
    const ScrollDeviceRecordFile file(folder, QStringLiteral(":1"));
    EXPECT_EQ(file.path(), folder + QStringLiteral("/scroll-devices-:1.json"));
    EXPECT_FALSE(file.exists());

    file.write(records);
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.read(), records);
    // The runtime folder is the user's own; so are the folder and the file made there.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    // Qt reports the rights of the owner and of the current user separately; for a file the user
    // owns, mode 0600 sets both pairs.
    EXPECT_EQ(QFileInfo(file.path()).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // An empty list leaves no file behind, and removing a file that is already gone still counts
    // as success.
    file.write({});
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(file.remove());
}

// A runtime folder an earlier version left open to others is closed at the next write; one that
// is not the user's is not written into.
TEST(ScrollDeviceRecordFile, ARuntimeFolderLeftOpenIsMadePrivateAndAForeignOneRefused)
{
    const struct {
        const char* what;
        mode_t mode;
        bool foreign;
    } cases[] = {
        { "left 0755", 0755, false },
        { "left 0777", 0777, false },
        { "left 0711", 0711, false },
        { "another user's", 0700, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temporary;
        const QString folder = temporary.filePath(QStringLiteral("Plim"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray encoded = QFile::encodeName(folder);
        ASSERT_EQ(::chmod(encoded.constData(), c.mode), 0);
        if (c.foreign) {
            // Only root may give a folder away. The skip ends the whole test, so the foreign case
            // has to stay last in the table.
            if (::geteuid() != 0) {
                GTEST_SKIP() << "giving a folder to another user takes root";
            }
            ASSERT_EQ(::chown(encoded.constData(), 65534, 65534), 0);
        }
        const ScrollDeviceRecordFile file(folder, QStringLiteral(":1"));
        if (c.foreign) {
            // Root could write here in spite of mode 0700, so the refusal has to come from looking
            // at the owner.
            EXPECT_THROW(file.write(records), ScrollRecordError);
            EXPECT_FALSE(file.exists());
        } else {
            file.write(records);
            EXPECT_TRUE(file.exists());
        }
        struct stat info { };
        ASSERT_EQ(::stat(encoded.constData(), &info), 0);
        // Group and other bits are cleared from the user's own folder: 0755, 0777 and 0711 all
        // become 0700. The foreign folder must keep its mode untouched.
        EXPECT_EQ(info.st_mode & 07777, c.mode & ~mode_t(c.foreign ? 0 : 077));
    }
}

TEST(ScrollDeviceRecordFile, DesktopNamesAreKeptApartAndCannotLeaveTheFolder)
{
    const QString folder = QStringLiteral("/run/user/1000/Plim");
    EXPECT_EQ(ScrollDeviceRecordFile(folder, QStringLiteral("host:10")).path(),
        folder + QStringLiteral("/scroll-devices-host:10.json"));
    // Slashes become underscores and a name that begins with a dot gets one in front, so
    // "../../etc:0" turns into "_.._.._etc:0" and stays a single path component.
    EXPECT_EQ(ScrollDeviceRecordFile(folder, QStringLiteral("../../etc:0")).path(),
        folder + QStringLiteral("/scroll-devices-_.._.._etc:0.json"));
    EXPECT_EQ(ScrollDeviceRecordFile(folder, QStringLiteral("..")).path(),
        folder + QStringLiteral("/scroll-devices-_...json"));
}

TEST(ScrollDeviceRecordFile, WhatDoesNotReadIsAnError)
{
    // In order: no JSON at all, no device list, a device with only an id, an unknown type, a
    // format that is not 8, 16 or 32, and a number given as a string.
    const char* damaged[] = {
        "",
        R"({"desktop":":0"})",
        R"({"desktop":":0","devices":[{"id":12}]})",
        R"({"desktop":":0","devices":[{"id":12,"name":"m","property":"p","type":"float","format":32,"original":[1],"written":[1]}]})",
        R"({"desktop":":0","devices":[{"id":12,"name":"m","property":"p","type":"integer","format":24,"original":[1],"written":[1]}]})",
        R"({"desktop":":0","devices":[{"id":12,"name":"m","property":"p","type":"integer","format":8,"original":["1"],"written":[1]}]})",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(ScrollDeviceRecordFile::decode(QByteArray(bytes)), ScrollRecordError);
    }
}

} // namespace
} // namespace plim
