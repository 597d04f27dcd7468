#include "app/onboarding/ProgramDesktopEntry.h"

#include "model/DesktopEntry.h"
#include "platform/sim/SimPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(ProgramDesktopEntryTest, TheInstalledEntryWinsElseOneIsWrittenForThisProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim::SimPlatform sim;
    const QString program = QStringLiteral("/opt/My Tools/plim");

    const QString written = ProgramDesktopEntry::locate(sim.workspace(), program, folder.filePath(QStringLiteral("run")));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(QFileInfo(written).isExecutable()) << "desktops launch only an entry its owner may run";
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("Name")), QStringLiteral("Plim"));
    EXPECT_EQ(entry->value(QStringLiteral("Exec")), QStringLiteral("\"/opt/My Tools/plim\""));
    EXPECT_EQ(entry->value(QStringLiteral("Type")), QStringLiteral("Application"));

    sim.workspace().install(ProgramDesktopEntry::identifier, QStringLiteral("/usr/share/applications/app.plim.mac.desktop"));
    EXPECT_EQ(ProgramDesktopEntry::locate(sim.workspace(), program, folder.path()),
        QStringLiteral("/usr/share/applications/app.plim.mac.desktop"));

    sim::SimPlatform bare;
    EXPECT_EQ(ProgramDesktopEntry::locate(bare.workspace(), QString(), folder.path()), QString());
}

} // namespace
} // namespace plim
