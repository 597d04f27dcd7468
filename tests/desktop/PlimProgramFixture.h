#pragma once

// The program itself on the virtual desktop, driven from outside: started as a user starts it,
// on a temporary data root whose settings keep a history, and its history read back from the
// database file.
#include "model/AppPaths.h"
#include "platform/sim/RecordingLog.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace plim::test {

// Waits on the event loop (not the clock) until `done` holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Runs a helper program to its end; its standard output, or none when it could not run.
inline std::optional<QByteArray> runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return std::nullopt;
    }
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

class PlimProgramFixture : public testing::Test {
protected:
    // The program beside this test in the build tree.
    static QString programPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/plim"));
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")
            || QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (!QFileInfo(programPath()).isExecutable()) {
            GTEST_SKIP() << "the program is not built: " << programPath().toStdString();
        }
        // The user has agreed to keep a history.
        ASSERT_TRUE(QDir().mkpath(m_root.plimConfigDirectory()));
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.mac.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })");
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    QString socketPath() const
    {
        return m_root.runtimeDir() + QStringLiteral("/app.plim.mac.instance/activate");
    }

    // Starts the program and waits until it listens for later launches: it is up.
    void launch()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(programPath(), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [&] { return QFileInfo::exists(socketPath()) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the program ended at start";
    }

    // The previews of the clips in the history, newest first.
    std::vector<QString> recordedTexts()
    {
        std::vector<QString> texts;
        if (!QFileInfo::exists(m_root.plimDataRoot() + QStringLiteral("/plim.sqlite"))) {
            return texts;
        }
        try {
            const ClipRepository repository(AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_log));
            for (const ClipSummary& clip : repository.summaries(std::nullopt, 50, 0)) {
                texts.push_back(clip.preview);
            }
        } catch (const std::exception&) {
            // Busy or not made yet: asked again on the next turn.
        }
        return texts;
    }

    TempDataRoot m_root;
    sim::RecordingLog m_log;
    QProcess m_program;
};

} // namespace plim::test
