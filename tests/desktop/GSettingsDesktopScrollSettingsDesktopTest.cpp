// The desktop's own natural-scrolling settings read from the session's settings store (dconf),
// as GNOME's settings write them: a change made with the `gsettings` tool is seen at the next
// read. The setting changed is put back as it was. Runs inside the virtual desktop (scripts/vdesk),
// whose session bus starts the settings service.
#include "X11DesktopFixture.h"
#include "platform/linux/GSettingsDesktopScrollSettings.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

#undef signals
#include <glib.h>

#include <gtest/gtest.h>

#include <memory>

namespace plim {
namespace {

using Device = DesktopScrollSettings::Device;

std::optional<QString> gsettings(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    if (!tool.waitForFinished(15000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

class GSettingsDesktopScrollSettingsDesktopTest : public testing::TestWithParam<Device> {
protected:
    void SetUp() override
    {
        if (!x11test::onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) {
            GTEST_SKIP() << "gsettings is missing (scripts/setup installs libglib2.0-bin)";
        }
        // GLib fixes the settings folder it reads at its first use in a process; the settings
        // service writes to the session's own. An earlier test of this process that moved the
        // folder leaves the two apart (ctest runs each test in a process of its own).
        const QString sessionFolder = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
        if (QDir(QString::fromUtf8(g_get_user_config_dir())) != QDir(sessionFolder)) {
            GTEST_SKIP() << "an earlier test in this process moved GLib's settings folder";
        }
        // Desktops side by side share the home folder and its one settings database, which each
        // desktop's settings service writes whole from its own copy: one case's change could be
        // undone by another's. The cases take turns.
        ASSERT_TRUE(QDir().mkpath(sessionFolder));
        m_turn = std::make_unique<QLockFile>(sessionFolder + QStringLiteral("/plim-desktop-settings-tests.lock"));
        m_turn->setStaleLockTime(0);
        ASSERT_TRUE(m_turn->tryLock(120000)) << "another case kept the desktop's settings for two minutes";
        m_previous = gsettings({ QStringLiteral("get"), schema(), key() });
        if (!m_previous) {
            GTEST_SKIP() << "the desktop has no " << schema().toStdString() << " (gsettings-desktop-schemas)";
        }
    }

    void TearDown() override
    {
        if (m_previous) {
            gsettings({ QStringLiteral("set"), schema(), key(), *m_previous });
        }
    }

    static QString schema()
    {
        return QString::fromLatin1(GetParam() == Device::mouse ? GSettingsDesktopScrollSettings::mouseSchema
                                                               : GSettingsDesktopScrollSettings::touchpadSchema);
    }
    static QString key() { return QString::fromLatin1(GSettingsDesktopScrollSettings::naturalScrollKey); }

    std::unique_ptr<QLockFile> m_turn;
    std::optional<QString> m_previous;
};

TEST_P(GSettingsDesktopScrollSettingsDesktopTest, AChangeInTheDesktopsSettingsIsSeenAtTheNextRead)
{
    const GSettingsDesktopScrollSettings settings;
    for (const bool natural : { true, false, true }) {
        ASSERT_TRUE(gsettings({ QStringLiteral("set"), schema(), key(),
            natural ? QStringLiteral("true") : QStringLiteral("false") }));
        EXPECT_TRUE(x11test::waitFor([&] { return settings.naturalScrolling(GetParam()) == natural; }))
            << "still reads " << settings.naturalScrolling(GetParam()).value_or(!natural);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, GSettingsDesktopScrollSettingsDesktopTest,
    testing::Values(Device::mouse, Device::touchpad),
    [](const testing::TestParamInfo<Device>& info) {
        return std::string(info.param == Device::mouse ? "mouse" : "touchpad");
    });

} // namespace
} // namespace plim
