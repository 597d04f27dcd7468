/*
 * Checks where the guide gets the desktop entry that stands for this program: an installed entry
 * is preferred, else one is written into a runtime folder that is made private to the user. The
 * first call runs before an entry is installed, so it has to write one.
 */
#include "app/onboarding/ProgramDesktopEntry.h"

#include "model/DesktopEntry.h"
#include "platform/sim/SimPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plim {
namespace {

TEST(ProgramDesktopEntryTest, TheInstalledEntryWinsElseOneIsWrittenForThisProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim::SimPlatform sim;
    // The space in the path matters: it makes the program need quotes in the Exec value checked
    // below.
    const QString program = QStringLiteral("/opt/My Tools/plim");

    // Neither run nor Plim exists yet, so locate has to create both levels, and both are checked.
    const QString runtime = folder.filePath(QStringLiteral("run/Plim"));
    const QString written = ProgramDesktopEntry::locate(sim.workspace(), program, runtime);
    ASSERT_FALSE(written.isEmpty());
    for (const QString& made : { runtime, folder.filePath(QStringLiteral("run")) }) {
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0);
        // The mask keeps the setuid, setgid and sticky bits too, so the mode must be exactly 0700.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made.toStdString() << " is for the user alone";
    }
    EXPECT_TRUE(QFileInfo(written).isExecutable()) << "desktops launch only an entry its owner may run";
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("Name")), QStringLiteral("Plim"));
    EXPECT_EQ(entry->value(QStringLiteral("Exec")), QStringLiteral("\"/opt/My Tools/plim\""));
    EXPECT_EQ(entry->value(QStringLiteral("Type")), QStringLiteral("Application"));

    sim.workspace().install(ProgramDesktopEntry::identifier, QStringLiteral("/usr/share/applications/app.plim.Plim.desktop"));
    EXPECT_EQ(ProgramDesktopEntry::locate(sim.workspace(), program, folder.path()),
        QStringLiteral("/usr/share/applications/app.plim.Plim.desktop"));

    sim::SimPlatform bare;
    // With no installed entry and no program path there is nothing to write, and the result is
    // empty.
    EXPECT_EQ(ProgramDesktopEntry::locate(bare.workspace(), QString(), folder.path()), QString());
}

} // namespace
} // namespace plim
