// The window stack on a display of its own (a second Xvfb), so that the window manager can start
// after the stack was made, as when the program starts before the desktop's window manager.
#include "AtspiDesktopFixture.h"
#include "platform/linux/AtspiX11WindowStack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace plim {
namespace {

using atspitest::waitFor;

class AtspiX11WindowStackTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        for (const char* program : { "Xvfb", "openbox", "xprop" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                GTEST_SKIP() << program << " is missing";
            }
        }
        // Xvfb picks a free display and writes its number on the given descriptor.
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        QByteArray number;
        ASSERT_TRUE(waitFor([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n');
        })) << "the second X server did not start";
        m_display = ':' + number.trimmed();
        // Its clients see only it, and stay off the accessibility bus of the shared desktop.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("QT_ACCESSIBILITY"));
        m_environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    }

    void TearDown() override
    {
        for (QProcess* process : { &m_client, &m_manager, &m_server }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000)) << program.toStdString();
    }

    // A root property of the second display as xprop prints it.
    QByteArray rootProperty(const char* name)
    {
        QProcess xprop;
        start(xprop, QStringLiteral("xprop"), { QStringLiteral("-root"), QString::fromLatin1(name) });
        if (!waitFor([&] { return xprop.state() == QProcess::NotRunning; })) {
            xprop.kill();
            xprop.waitForFinished(2000);
            return {};
        }
        return xprop.readAllStandardOutput();
    }

    QProcess m_server;
    QProcess m_manager;
    QProcess m_client;
    QByteArray m_display;
    QProcessEnvironment m_environment;
};

TEST_F(AtspiX11WindowStackTest, AWindowManagerThatStartsLaterStillGivesTheStackingOrder)
{
    // Made on a display that no window manager has run on yet.
    AtspiX11WindowStack stack(m_display);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile config(folder.filePath(QStringLiteral("rc.xml")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard><mouse></mouse></openbox_config>
)");
    config.close();
    start(m_manager, QStringLiteral("openbox"),
        { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config.fileName() });
    ASSERT_TRUE(waitFor([&] { return rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"); }))
        << "openbox did not start";
    start(m_client, QStringLiteral(PLIM_QT_SAMPLE), {});
    // Once the manager has taken the window over, the root's own children are its frames, which
    // name no process: only the manager's list leads to the window of the sample.
    ASSERT_TRUE(waitFor([&] { return rootProperty("_NET_CLIENT_LIST_STACKING").contains("window id"); }))
        << "the sample window was not managed";

    std::optional<AtspiStackedWindow> sample;
    EXPECT_TRUE(waitFor([&] {
        for (const AtspiStackedWindow& window : stack.frontToBack()) {
            if (window.pid == ProcessId(m_client.processId())) {
                sample = window;
                return true;
            }
        }
        return false;
    })) << "the sample's window is not in the stack";
    if (sample) {
        EXPECT_EQ(sample->frame.size, (Size { 500, 400 }));
    }
}

} // namespace
} // namespace plim
