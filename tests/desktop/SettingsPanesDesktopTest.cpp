// The settings pages of the real program change what they say at once: driven from outside
// through the accessibility bus and xdotool, as a user would, and checked where the change lands.
// Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;

const QString checkBox = QStringLiteral("AXCheckBox");

class SettingsPanesDesktopTest : public test::PlimProgramFixture {
protected:
    SettingsPanesDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // The running program shows its settings window on `page`.
    void openSettings(const QString& page)
    {
        ASSERT_TRUE(startAgain({ QStringLiteral("--settings=") + page }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
            << "the settings window did not come to the front: " << activeWindowName().toStdString();
    }
};

TEST_F(SettingsPanesDesktopTest, OpenAtLoginWritesTheAutostartEntryAndRemovesIt)
{
    launch();
    openSettings(QStringLiteral("about"));
    const QString entry = m_root.configHome() + QStringLiteral("/autostart/app.plim.mac.desktop");
    ASSERT_FALSE(QFile::exists(entry));

    ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("Open at login"), checkBox); }))
        << "no \"Open at login\" switch on the page";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(entry); })) << "no autostart entry was written";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(file.readAll());
    // The session starts this very program, by its absolute path.
    const QString program = QFileInfo(programPath()).canonicalFilePath();
    EXPECT_TRUE(contents.contains(QStringLiteral("\nExec=") + program)) << contents.toStdString();
    EXPECT_TRUE(waitFor([&] { return controlChecked(QStringLiteral("Open at login"), checkBox); }));

    ASSERT_TRUE(clickControl(QStringLiteral("Open at login"), checkBox));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(entry); })) << "the autostart entry is still there";
    EXPECT_TRUE(waitFor([&] { return !controlChecked(QStringLiteral("Open at login"), checkBox); }));
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

} // namespace
} // namespace plim
