// The main road on a real X server, driven only from outside the program: the project's Qt
// sample shows a label, xdotool holds the aim modifier over it and presses the copy key, xclip
// reads the clipboard and the history is read from the database file. Runs inside the virtual
// desktop (scripts/vdesk).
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

namespace plim {
namespace {

bool onVirtualDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Waits on the event loop (not the clock) until `done` holds or the deadline passes.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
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

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/plim"));
}

// Runs a helper program to its end; its standard output, or none when it could not run.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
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

class MainRoadDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (!QFileInfo(programPath()).isExecutable()) {
            GTEST_SKIP() << "the program is not built: " << programPath().toStdString();
        }
        if (!run(QStringLiteral("xdotool"), { QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        ASSERT_TRUE(QDir().mkpath(m_root.plimConfigDirectory()));
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.mac.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })");
    }

    void TearDown() override
    {
        for (QProcess* process : { &m_program, &m_sample }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void startSample()
    {
        m_sample.start(QStringLiteral(PLIM_QT_SAMPLE), {});
        ASSERT_TRUE(m_sample.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return m_sample.readAllStandardOutput().contains("ready"); }))
            << "the sample window never showed";
    }

    void launch()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(programPath(), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        const QString socket = m_root.runtimeDir() + QStringLiteral("/app.plim.mac.instance/activate");
        ASSERT_TRUE(
            waitFor([&] { return QFileInfo::exists(socket) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the program ended at start";
    }

    QString clipboardText()
    {
        return QString::fromUtf8(run(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                     .value_or(QByteArray()));
    }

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
            // Busy: asked again on the next turn.
        }
        return texts;
    }

    test::TempDataRoot m_root;
    sim::RecordingLog m_log;
    QProcess m_sample;
    QProcess m_program;
};

TEST_F(MainRoadDesktopTest, TheCopyKeyOverALabelCopiesItsTextWithTheContext)
{
    startSample();
    launch();

    // The label is the first widget of the sample window, placed at (100, 100). Alt is the aim
    // modifier (left Option) and C the copy key; the modifier is held past its arming delay.
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("125"), QStringLiteral("116"), QStringLiteral("sleep"),
            QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
            QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("c"),
            QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"),
            QStringLiteral("Alt_L") }));

    QString text;
    EXPECT_TRUE(waitFor([&] {
        text = clipboardText();
        return text.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Context]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Plim Qt Sample"))) << text.toStdString();
    EXPECT_TRUE(waitFor([&] {
        for (const QString& recorded : recordedTexts()) {
            if (recorded.contains(QStringLiteral("Sample label"))) {
                return true;
            }
        }
        return false;
    })) << "the plim never reached the history";
}

} // namespace
} // namespace plim
