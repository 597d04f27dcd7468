#pragma once

// The program itself on the virtual desktop, driven from outside: started as a user starts it,
// on a temporary data root whose settings keep a history; its history read back from the
// database file, its log kept, its windows read through the accessibility bus. The user's hands
// are xdotool's, other programs' copies are xclip's.
#include "AtspiDesktopFixture.h"
#include "X11DesktopFixture.h"
#include "model/AppPaths.h"
#include "platform/sim/RecordingLog.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include <csignal>
#include <sys/types.h>

namespace plim::test {

using atspitest::waitFor;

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

// Runs xdotool to its end; true when it succeeded. A search walks every window on the screen and
// xdotool gives up on an X error when one of them goes away meanwhile (a menu or a dialog closing):
// such a search is run again, as it changed nothing yet.
inline bool xdotool(const QStringList& arguments)
{
    for (int attempt = 0;; ++attempt) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForStarted(5000) || !waitFor([&] { return process.state() == QProcess::NotRunning; })) {
            return false;
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            return true;
        }
        const bool windowWentAway = process.readAllStandardError().contains("BadWindow");
        if (!windowWentAway || arguments.value(0) != QStringLiteral("search") || attempt == 2) {
            return false;
        }
    }
}

// One form of the clipboard as another program (xclip) reads it; empty when it offers none.
inline QByteArray clipboardOut(const QString& target)
{
    return runToEnd(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
            QStringLiteral("-o") })
        .value_or(QByteArray());
}

// The forms the clipboard offers now.
inline QStringList clipboardTargets()
{
    return QString::fromUtf8(clipboardOut(QStringLiteral("TARGETS"))).split(u'\n', Qt::SkipEmptyParts);
}

// The clipboard's text as another program (xclip) reads it; empty when it holds none.
inline QString clipboardText()
{
    return QString::fromUtf8(runToEnd(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                 .value_or(QByteArray()));
}

// The clipboard's text once it holds a whole context block, else what it held last.
inline QString waitForContextText()
{
    QString text;
    waitFor([&] {
        text = clipboardText();
        return text.contains(QStringLiteral("[/Context]"));
    });
    return text;
}

// Puts text on the clipboard the way another program copies it (xclip stays to serve it).
inline bool setClipboardText(const QByteArray& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i") });
    if (!xclip.waitForStarted(5000)) {
        return false;
    }
    xclip.write(text);
    xclip.closeWriteChannel();
    return waitFor([&] { return xclip.state() == QProcess::NotRunning; }) && xclip.exitCode() == 0;
}

// What an installed program says it is ("Plim 1.2.3"); empty when it would not run.
inline QString versionOf(const QString& program)
{
    return QString::fromUtf8(runToEnd(program, { QStringLiteral("--version") }).value_or(QByteArray())).trimmed();
}

// Whether the process runs: it exists and has not ended. One that ended and that its parent has
// not collected yet still answers kill(pid, 0), and init collects a relaunch only when it gets to it.
inline bool processRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // "pid (name) S ...": the state follows the name's closing parenthesis (a name may hold one).
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0 || end + 2 >= text.size()) {
        return false;
    }
    const char state = text.at(end + 2);
    return state != 'Z' && state != 'X';
}

// Asks a started process to stop. A process that never started or already ended has id 0, and
// a kill of 0 would reach this test's own process group: it is asked only while it has an id.
inline bool askToStop(const QProcess& process)
{
    const pid_t pid = pid_t(process.processId());
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

// A running process whose program lies in the per-user install under `home` (its version
// folders): a relaunch after an update. 0 when there is none.
inline pid_t processInstalledUnder(const QString& home)
{
    const QString versions = QFileInfo(home + QStringLiteral("/.local/lib/plim/versions")).canonicalFilePath();
    if (versions.isEmpty()) {
        return 0;
    }
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int pid = entry.toInt(&isNumber);
        if (isNumber && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(versions)) {
            return pid;
        }
    }
    return 0;
}

// The title of the active window (the window manager's choice); empty without one.
inline QString activeWindowName()
{
    return QString::fromUtf8(runToEnd(QStringLiteral("xdotool"),
                                 { QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") })
                                 .value_or(QByteArray()))
        .trimmed();
}

// What the user does to plim: the pointer rests on (x, y), the aim modifier (left Alt) goes down
// and is held past its arming delay, `key` is pressed, and the modifier is let go. The pauses
// are the user's own pace, not waits for the program.
inline bool aimAndPress(int x, int y, const QString& key)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
        QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), key, QStringLiteral("sleep"),
        QStringLiteral("0.3"), QStringLiteral("keyup"), QStringLiteral("Alt_L") });
}

// xdotool's steps that move the pointer to (x, y) as a hand does. Its plain move warps the
// pointer, which no input device reports; a relative move goes through XTest like a mouse, and
// one pixel there and back stays below any pointer acceleration.
inline QStringList handMove(int x, int y)
{
    return { QStringLiteral("mousemove"), QString::number(x), QString::number(y),
        QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("0"),
        QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-1"),
        QStringLiteral("0") };
}

// What the user does to draw a region: the pointer rests on `from`, the aim modifier (left Alt)
// goes down and is held past its arming delay, R anchors the region there, and the pointer goes
// to `to` in steps of about `step` pixels, as a hand drags, with the modifier still held.
inline bool dragRegion(QPoint from, QPoint to, int step)
{
    QStringList drag { QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
        QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("r"),
        QStringLiteral("sleep"), QStringLiteral("0.3") };
    const int steps = std::max(1, (to.y() - from.y()) / std::max(1, step));
    for (int at = 1; at < steps; ++at) {
        drag << handMove(from.x() + (to.x() - from.x()) * at / steps, from.y() + (to.y() - from.y()) * at / steps)
             << QStringLiteral("sleep") << QStringLiteral("0.05");
    }
    drag << handMove(to.x(), to.y());
    return xdotool(drag);
}

class PlimProgramFixture : public testing::Test {
protected:
    // Activation, focus and stacking need a window manager; the suites that test them ask for the
    // one openbox that serves the whole display.
    enum class WindowManager { none, openbox };

    explicit PlimProgramFixture(WindowManager windowManager = WindowManager::none)
        : m_windowManager(windowManager)
    {
        // The program's log is kept for tests that look into it, and still shows in the test's
        // own output.
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_program, &QProcess::readyReadStandardError, [this] { takeProgramErrors(); });
    }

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
        if (!xdotool({ QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
        if (!runToEnd(QStringLiteral("xclip"), { QStringLiteral("-version") })) {
            GTEST_SKIP() << "xclip is missing";
        }
        if (m_windowManager == WindowManager::openbox && !x11test::X11DesktopFixture::ensureWindowManager()) {
            GTEST_SKIP() << "openbox did not start";
        }
        // The user has agreed to keep a history and has been through the permission guide and the tour.
        ASSERT_TRUE(QDir().mkpath(m_root.plimConfigDirectory()));
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
            "onboarding.permissionsCompleted": { "type": "bool", "value": true },
            "onboarding.completed": { "type": "bool", "value": true } })");
    }

    void TearDown() override
    {
        if (m_sample.state() != QProcess::NotRunning) {
            m_sample.kill();
            m_sample.waitForFinished(5000);
        }
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    QString socketPath() const
    {
        return m_root.runtimeDir() + QStringLiteral("/app.plim.Plim.instance/activate");
    }

    // Starts the program, with `extra` added to its environment, and waits until it listens for
    // later launches: it is up.
    void launch(const QProcessEnvironment& extra = {})
    {
        // What the program opens through the desktop (a folder it reveals without a file manager
        // on the bus, a link) is noted, not opened: a browser started on the test's desktop would
        // lie over the windows the next tests aim at.
        const QString tools = m_root.root() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(tools));
        QFile opener(tools + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(extra);
        m_program.setProcessEnvironment(environment);
        m_program.start(programPath(), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [&] { return QFileInfo::exists(socketPath()) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the program ended at start";
    }

    // The project's Qt sample window (a label, a text view, a password field holding "hunter2"
    // and a list) at (100, 100), up and shown.
    void startQtSample(const QStringList& arguments = {})
    {
        m_sample.setProcessChannelMode(QProcess::SeparateChannels);
        m_sample.start(QStringLiteral(PLIM_QT_SAMPLE), arguments);
        ASSERT_TRUE(m_sample.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return m_sample.readAllStandardOutput().contains("ready"); }))
            << "the sample window never showed";
    }

    // The Qt sample's window on screen, once the accessibility bus shows it; its bare margin has
    // no element of its own to read.
    std::optional<Rect> qtSampleWindow()
    {
        std::optional<Rect> frame;
        waitFor([&] {
            const AXUIElement application = accessibility().createApplication(ProcessId(m_sample.processId()));
            const std::optional<AXUIElement> window = atspitest::findElement(accessibility(), application,
                atspitest::withRole(accessibility(), QStringLiteral("AXWindow")), 8);
            frame = window ? atspitest::frameOf(accessibility(), *window) : std::nullopt;
            return frame.has_value();
        });
        return frame;
    }

    // Starts plim again with `arguments`; true when that start handed over and ended cleanly.
    bool startAgain(const QStringList& arguments)
    {
        QProcess second;
        second.start(programPath(), arguments);
        return second.waitForStarted(5000) && waitFor([&] { return second.state() == QProcess::NotRunning; })
            && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }

    // The control of the program's windows that the accessibility bus names `title` (of the
    // role `role` when one is given: a switch shares its name with its row's title); none while
    // no window shows one.
    std::optional<AXUIElement> findControl(const QString& title, const std::optional<QString>& role = std::nullopt)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            const auto named = [&](const AXUIElement& element) {
                return atspitest::stringOf(accessibility, element, QStringLiteral("AXTitle")) == title
                    && (!role || atspitest::stringOf(accessibility, element, QStringLiteral("AXRole")) == *role);
            };
            if (auto control = atspitest::findElement(accessibility, window, named, 400)) {
                return control;
            }
        }
        return std::nullopt;
    }

    // Clicks, as the user would, the control that findControl finds; false when there is none.
    bool clickControl(const QString& title, const std::optional<QString>& role = std::nullopt)
    {
        const std::optional<AXUIElement> control = findControl(title, role);
        if (!control) {
            return false;
        }
        const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *control);
        if (!frame) {
            return false;
        }
        return test::xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
                   QString::number(int(frame->midY())) })
            && test::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }

    // Whether the control that findControl finds reads checked (a chosen chip, a switch that is on).
    bool controlChecked(const QString& title, const std::optional<QString>& role = std::nullopt)
    {
        const std::optional<AXUIElement> control = findControl(title, role);
        if (!control) {
            return false;
        }
        const AXResult<AXValue> value = accessibility().copyAttributeValue(*control, QStringLiteral("AXValue"));
        return value.ok() && value->asNumber().value_or(0) == 1.0;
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

    // Whether a clip whose preview holds `text` reaches the history within the usual wait.
    bool recordsTextWith(const QString& text)
    {
        return waitFor([&] {
            const std::vector<QString> texts = recordedTexts();
            return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& recorded) { return recorded.contains(text); });
        });
    }

    // Whether the history's newest clips become plims of `paragraphs` (newest first), each of its
    // own paragraph alone, within the usual wait; else what the history and the program said.
    ::testing::AssertionResult recordsPlimsOf(const QStringList& paragraphs)
    {
        const auto arePlims = [&](const std::vector<QString>& recorded) {
            if (recorded.size() < std::size_t(paragraphs.size())) {
                return false;
            }
            for (qsizetype at = 0; at < paragraphs.size(); ++at) {
                const QString& clip = recorded[std::size_t(at)];
                for (const QString& other : paragraphs) {
                    if (clip.contains(other) != (other == paragraphs[at])) {
                        return false;
                    }
                }
            }
            return true;
        };
        std::vector<QString> recorded;
        if (waitFor([&] { return arePlims(recorded = recordedTexts()); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
            << "the history holds, newest first:\n"
            << QStringList(recorded.cbegin(), recorded.cend()).join(QStringLiteral("\n--\n")).toStdString()
            << "\nlog:\n" << programErrors().toStdString();
    }

    // The frame of a window the program shows now that holds a text element with `text` in it,
    // read from outside through the accessibility bus as a screen reader reads it (a window the
    // program has hidden is not on the bus); none while there is no such window.
    std::optional<Rect> shownWindowWith(const QString& text)
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            const auto showsText = [&](const AXUIElement& element) {
                for (const QString& attribute : { QStringLiteral("AXValue"), QStringLiteral("AXTitle") }) {
                    if (atspitest::stringOf(accessibility, element, attribute)
                            .value_or(QString())
                            .contains(text)) {
                        return true;
                    }
                }
                return false;
            };
            if (atspitest::findElement(accessibility, window, showsText, 200)) {
                return atspitest::frameOf(accessibility, window);
            }
        }
        return std::nullopt;
    }

    // The accessibility bus as a screen reader sees it, for reading other applications from
    // outside.
    AtspiAccessibility& accessibility()
    {
        if (!m_accessibility) {
            m_accessibility = atspitest::makeBackend();
        }
        return *m_accessibility;
    }

    // Everything the program wrote to its standard error (its log) so far.
    QByteArray programErrors()
    {
        takeProgramErrors();
        return m_programErrors;
    }

    // Every file the program keeps on disk (history database and its journal, pictures,
    // settings), read whole: for tests of what must never be stored.
    QByteArray storedBytes() const
    {
        QByteArray all;
        QDirIterator files(m_root.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                all += file.readAll();
            }
        }
        return all;
    }

    TempDataRoot m_root;
    sim::RecordingLog m_log;
    QProcess m_program;
    QProcess m_sample;
    QByteArray m_programErrors;
    std::unique_ptr<AtspiAccessibility> m_accessibility;

private:
    WindowManager m_windowManager;

    void takeProgramErrors()
    {
        const QByteArray chunk = m_program.readAllStandardError();
        if (!chunk.isEmpty()) {
            m_programErrors += chunk;
            std::cerr << chunk.constData() << std::flush;
        }
    }
};

} // namespace plim::test
