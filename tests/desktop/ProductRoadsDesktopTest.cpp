// The whole product as a new user meets it: a per-user install made once for the suite with
// `cmake --install` into a home folder of the suite's own, started from its desktop entry's Exec
// line, and driven only from outside (xdotool, xclip, the accessibility bus, the files on disk)
// against gtk3-demo, l3afpad and the project's Qt sample. Each road is its own test, so a failure
// names its road. Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "CommentDriving.h"
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"
#include "ScrollDevicesFixture.h"
#include "StatusTray.h"
#include "UpdatePortLock.h"

#include "platform/linux/AtspiToolkitSwitch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

namespace plim::test {
namespace {

const QString entryName = QStringLiteral("app.plim.Plim.desktop");

class ProductRoadsDesktopTest : public CommentDriving<PlimProgramFixture> {
protected:
    ProductRoadsDesktopTest()
        : CommentDriving(WindowManager::openbox)
    {
    }

    // One install for every road: what a user has after installing into ~/.local.
    static void SetUpTestSuite()
    {
        s_home = new QTemporaryDir();
        if (!s_home->isValid()) {
            s_installTrouble = "no temporary folder";
            return;
        }
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"),
            { QStringLiteral("--install"), QStringLiteral(PLIM_BUILD_DIR), QStringLiteral("--prefix"), prefix() });
        if (!install.waitForFinished(300000) || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
            s_installTrouble = "cmake --install failed: " + install.readAll().toStdString();
        }
    }

    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    static QString home() { return s_home->path() + QStringLiteral("/home"); }
    static QString prefix() { return home() + QStringLiteral("/.local"); }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(s_installTrouble.empty()) << s_installTrouble;
        m_busWasEnabled = AtspiToolkitSwitch::isEnabled();
        if (!m_busWasEnabled) {
            GTEST_SKIP() << "the accessibility bus cannot be asked";
        }
        // GNOME's key, which the guide also sets, stays in this run's memory.
        qputenv("GSETTINGS_BACKEND", "memory");
    }

    void TearDown() override
    {
        if (m_relaunched > 0) {
            ::kill(m_relaunched, SIGTERM);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        CommentDriving::TearDown();
        m_demo.reset();
        qunsetenv("GSETTINGS_BACKEND");
        if (m_busWasEnabled) {
            AtspiToolkitSwitch::setEnabled(*m_busWasEnabled);
        }
    }

    // The program and its arguments as the installed desktop entry's Exec line names them,
    // field codes left out; empty when the entry has none.
    static QStringList entryCommand(const QString& userHome = home())
    {
        QFile entry(userHome + QStringLiteral("/.local/share/applications/") + entryName);
        if (!entry.open(QIODevice::ReadOnly)) {
            return {};
        }
        for (const QByteArray& line : entry.readAll().split('\n')) {
            if (line.startsWith("Exec=")) {
                QStringList command = QProcess::splitCommand(QString::fromUtf8(line.mid(5)));
                command.removeIf([](const QString& word) { return word.size() == 2 && word.startsWith(u'%'); });
                return command;
            }
        }
        return {};
    }

    // Starts the installed program as the desktop starts it from its entry, in the suite's home,
    // and waits until it listens for later launches.
    void launchFromEntry(const QString& userHome = home())
    {
        const QStringList command = entryCommand(userHome);
        ASSERT_FALSE(command.isEmpty()) << "the installed desktop entry has no Exec line";
        ASSERT_TRUE(command.front().startsWith(userHome + QStringLiteral("/.local/"))) << command.front().toStdString();
        const QString tools = m_root.root() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(tools));
        QFile opener(tools + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), userHome);
        environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        m_program.setProcessEnvironment(environment);
        m_program.start(command.front(), command.mid(1));
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [&] { return QFileInfo::exists(socketPath()) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the installed program ended at start";
    }

    // Starts the installed program again with `arguments`; true when that start handed over and
    // ended cleanly.
    bool startInstalledAgain(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessEnvironment(m_program.processEnvironment());
        second.start(entryCommand().value(0), arguments);
        return second.waitForStarted(5000) && waitFor([&] { return second.state() == QProcess::NotRunning; })
            && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }

    // The processes running a program from the install.
    static std::vector<int> installedProcesses()
    {
        std::vector<int> found;
        const QString installed = QFileInfo(prefix()).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const int pid = entry.toInt(&isNumber);
            if (isNumber && !installed.isEmpty()
                && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(installed)) {
                found.push_back(pid);
            }
        }
        return found;
    }

    // An install of this build under `userHome`/.local whose plim is `program` (one of the test
    // builds of the project's main that read the loopback feed), as a release installs it.
    static bool installRelease(const QString& stagePrefix, const QString& program)
    {
        QProcess install;
        install.start(QStringLiteral("cmake"),
            { QStringLiteral("--install"), QStringLiteral(PLIM_BUILD_DIR), QStringLiteral("--prefix"), stagePrefix });
        if (!install.waitForFinished(300000) || install.exitCode() != 0) {
            return false;
        }
        const QString installed = stagePrefix + QStringLiteral("/bin/plim");
        QFile::remove(installed);
        if (!QFile::copy(program, installed)) {
            return false;
        }
        // Debug symbols would make the archive large and the road slow; they play no part here.
        QProcess::execute(QStringLiteral("strip"), { installed });
        return QFile::setPermissions(installed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    static bool feedServerAnswers()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(PLIM_UPDATE_TEST_PORT));
        return socket.waitForConnected(500);
    }

    // A user's install of the older test build under the test's own home, and the newer one
    // packaged and signed with the test key into a folder to serve; `tamper` edits the feed after
    // it was signed.
    void prepareUpdate(const std::function<void(QByteArray&)>& tamper = {})
    {
        for (const char* tool : { "python3", "minisign", "tar" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is missing";
            }
        }
        m_portLock.emplace();
        if (feedServerAnswers()) {
            GTEST_SKIP() << "port " << PLIM_UPDATE_TEST_PORT << " is taken; the test build's feed uses it";
        }
        m_updateHome = m_root.root() + QStringLiteral("/home");
        const QString served = m_root.root() + QStringLiteral("/served");
        const QString stage = m_root.root() + QStringLiteral("/stage");
        ASSERT_TRUE(QDir().mkpath(m_updateHome) && QDir().mkpath(served));
        ASSERT_TRUE(installRelease(m_updateHome + QStringLiteral("/.local"), QStringLiteral(PLIM_UPDATE_OLD_PROGRAM)));
        ASSERT_TRUE(installRelease(stage, QStringLiteral(PLIM_UPDATE_NEW_PROGRAM)));
        const QString port = QString::number(PLIM_UPDATE_TEST_PORT);
        ASSERT_TRUE(runToEnd(QStringLiteral(PLIM_SOURCE_DIR "/scripts/package"),
            { QStringLiteral("--stage"), stage, QStringLiteral("--secret-key"),
                QStringLiteral(PLIM_SOURCE_DIR "/tests/platform/linux/data/update-test.key"), QStringLiteral("--base-url"),
                QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/"), QStringLiteral("--out"), served }));
        ASSERT_TRUE(QFileInfo::exists(served + QStringLiteral("/feed.json.minisig")));
        if (tamper) {
            QFile feed(served + QStringLiteral("/feed.json"));
            ASSERT_TRUE(feed.open(QIODevice::ReadWrite));
            QByteArray text = feed.readAll();
            tamper(text);
            ASSERT_TRUE(feed.resize(0));
            feed.write(text);
        }
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("python3"),
            { QStringLiteral("-m"), QStringLiteral("http.server"), port, QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), served });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        ASSERT_TRUE(waitFor([] { return feedServerAnswers(); }));
    }

    QString updateLauncher() const { return m_updateHome + QStringLiteral("/.local/bin/plim"); }

    pid_t relaunchedProcess() const { return test::processInstalledUnder(m_updateHome); }

    // On the Aim & Keys page the user chooses Super to aim with, instead of left Alt, then
    // records Super+Shift+H for the history; each is checked in the stored settings.
    void chooseSuperAndRecordTheHistoryShortcut()
    {
        // Super instead of left Alt.
        ASSERT_TRUE(waitFor([&] {
            const std::optional<Rect> tile = shownControlWhere(
                [](const QString& name) { return name.startsWith(QStringLiteral("Super,")); }, QStringLiteral("AXRadioButton"));
            return tile && click(*tile);
        })) << "no Super choice on the Aim & Keys page";
        EXPECT_TRUE(waitFor([&] { return stored(QStringLiteral("shortcut.aim.modifier")) == QJsonValue(QStringLiteral("control")); }))
            << "the choice was not stored";

        // Then Super+Shift+H for the history. Its recorder ("Clipboard history") stands below the
        // aim's card: the user scrolls down to it, and finds it whole inside the window.
        const std::optional<Rect> page = shownControl(QStringLiteral("Hold to aim"));
        ASSERT_TRUE(page);
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(page->midX())), QString::number(int(page->midY())),
            QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"), QStringLiteral("--delay"), QStringLiteral("50"),
            QStringLiteral("5") }));
        const QString recorderName = QStringLiteral("Clipboard history shortcut: Super+Shift+V");
        std::optional<Rect> recorder;
        ASSERT_TRUE(waitFor([&] { return (recorder = shownControl(recorderName, QStringLiteral("AXButton"))).has_value(); }))
            << "no history shortcut recorder on the page";
        const std::optional<Rect> window = shownControl(QStringLiteral("Plim Settings"));
        ASSERT_TRUE(window);
        EXPECT_LE(recorder->maxX(), window->maxX()) << "the recorder stands past the window's right edge";
        ASSERT_TRUE(click(*recorder));
        const std::optional<QJsonValue> before = stored(QStringLiteral("shortcut.global.showHistory"));
        ASSERT_TRUE(xdotool({ QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("key"), QStringLiteral("super+shift+h") }));
        ASSERT_TRUE(waitFor([&] {
            const std::optional<QJsonValue> now = stored(QStringLiteral("shortcut.global.showHistory"));
            return now.has_value() && now != before;
        })) << "the recorder did not store a new history shortcut";
        // A screen reader hears the new keys.
        EXPECT_TRUE(waitFor([&] {
            return shownControl(QStringLiteral("Clipboard history shortcut: Super+Shift+H"), QStringLiteral("AXButton")).has_value();
        })) << "the recorder does not say its new keys on the bus";
    }

    QString settingsPath() const { return m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"); }

    // A setting as the program stored it; none while it is not stored.
    std::optional<QJsonValue> stored(const QString& key) const
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object().value(key).toObject();
        return entry.contains(QStringLiteral("value")) ? std::optional(entry.value(QStringLiteral("value"))) : std::nullopt;
    }

    // A control of the program's shown windows (with a frame on screen) named `title`.
    std::optional<Rect> shownControl(const QString& title, const std::optional<QString>& role = std::nullopt)
    {
        return shownControlWhere([&](const QString& name) { return name == title; }, role);
    }

    std::optional<Rect> shownControlWhere(
        const std::function<bool(const QString&)>& named, const std::optional<QString>& role = std::nullopt)
    {
        return shownElementWhere([&](Accessibility& bus, const AXUIElement& element) {
            return named(atspitest::stringOf(bus, element, QStringLiteral("AXTitle")).value_or(QString()))
                && (!role || atspitest::stringOf(bus, element, QStringLiteral("AXRole")) == *role);
        });
    }

    // The frame of the first element of the program's windows that `matches` and is on screen
    // (a hidden control stays on the bus without a frame).
    std::optional<Rect> shownElementWhere(const std::function<bool(Accessibility&, const AXUIElement&)>& matches)
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        std::optional<Rect> frame;
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const auto shown = [&](const AXUIElement& element) {
                if (!matches(bus, element)) {
                    return false;
                }
                frame = atspitest::frameOf(bus, element);
                return frame && frame->width() > 0 && frame->height() > 0;
            };
            if (atspitest::findElement(bus, window, shown, 3000)) {
                return frame;
            }
        }
        return std::nullopt;
    }

    bool clickShown(const QString& title, const std::optional<QString>& role = std::nullopt)
    {
        const std::optional<Rect> frame = shownControl(title, role);
        return frame && click(*frame);
    }

    static bool windowMapped(const QString& title)
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QLatin1Char('^') + title + QLatin1Char('$') });
    }

    bool recorded(const QString& text)
    {
        return waitFor([&] {
            const auto texts = recordedTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
    }

    // Brings the project's Qt sample to the front.
    static bool sampleToFront()
    {
        return waitFor([] {
            xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Qt Sample$"),
                QStringLiteral("windowactivate") });
            return activeWindowName() == QStringLiteral("Plim Qt Sample");
        });
    }

    static inline QTemporaryDir* s_home = nullptr;
    std::optional<desktop::UpdatePortLock> m_portLock;
    QString m_updateHome;
    QProcess m_server;
    pid_t m_relaunched = 0;
    static inline std::string s_installTrouble;
    std::optional<bool> m_busWasEnabled;
    StatusTray m_tray;
};

// A first start on a desktop whose accessibility bus is off: the permission guide turns it on,
// asks once whether to keep a history, and the tour follows; the status icon is there; copies
// are recorded only once the user said "keep", and the question is not asked again.
TEST_F(ProductRoadsDesktopTest, Road1_FirstStartGuidesAsksOnceAndRecordsAfterKeep)
{
    if (!StatusTray::installed()) {
        GTEST_SKIP() << "trayer is not installed (scripts/setup installs it)";
    }
    ASSERT_TRUE(QFile::remove(settingsPath())) << "a new user has nothing stored";
    ASSERT_TRUE(AtspiToolkitSwitch::setEnabled(false));
    ASSERT_TRUE(m_tray.start()) << "trayer's panel never showed";
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    EXPECT_TRUE(waitFor([] { return StatusTray::icon().has_value(); })) << "the icon never showed in the status area";

    ASSERT_TRUE(waitFor([&] { return clickShown(QStringLiteral("Turn On"), QStringLiteral("AXButton")); }))
        << "the guide never showed its Turn On button";
    EXPECT_TRUE(waitFor([] { return AtspiToolkitSwitch::isEnabled() == true; })) << "the guide did not enable the bus";

    // Undecided until asked: a copy now is not kept.
    ASSERT_TRUE(waitFor([&] { return shownControl(QStringLiteral("Keep history"), QStringLiteral("AXButton")).has_value(); }))
        << "the guide never asked whether to keep a history";
    EXPECT_EQ(stored(QStringLiteral("clipboard.historyConsent")), QJsonValue(QStringLiteral("undecided")));
    ASSERT_TRUE(setClipboardText("copied before the answer"));
    ASSERT_TRUE(clickShown(QStringLiteral("Keep history"), QStringLiteral("AXButton")));
    EXPECT_TRUE(waitFor([&] { return stored(QStringLiteral("clipboard.historyConsent")) == QJsonValue(QStringLiteral("keep")); }));
    EXPECT_TRUE(waitFor([] { return windowMapped(QStringLiteral("Get started with Plim")); })) << "the tour did not follow";
    EXPECT_TRUE(waitFor([&] { return !windowMapped(QStringLiteral("Plim permission guide")); })) << "the guide stayed";

    ASSERT_TRUE(setClipboardText("copied after keep"));
    EXPECT_TRUE(recorded(QStringLiteral("copied after keep"))) << "a copy after keep was not recorded";
    const auto texts = recordedTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), QStringLiteral("copied before the answer")), texts.end());

    // The next start does not ask again.
    ASSERT_EQ(m_program.state(), QProcess::Running) << "the program ended by itself: exit " << m_program.exitCode()
                                                    << (m_program.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
    // The user's session ends it as a logout does, with the tour still on screen.
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(10000)) << "the program outlived its termination signal";
    EXPECT_EQ(m_program.exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    ASSERT_TRUE(waitFor([] { return windowMapped(QStringLiteral("Get started with Plim")); }))
        << "the unfinished tour did not come back";
    EXPECT_FALSE(shownControl(QStringLiteral("Keep history"), QStringLiteral("AXButton")).has_value());
    EXPECT_EQ(stored(QStringLiteral("clipboard.historyConsent")), QJsonValue(QStringLiteral("keep")));
    ASSERT_TRUE(setClipboardText("copied after the restart"));
    EXPECT_TRUE(recorded(QStringLiteral("copied after the restart")));
}

// The same first start where assistive technologies are already on: the guide has nothing to turn
// on and only asks about the history; "Not now" keeps nothing, and the tour follows.
TEST_F(ProductRoadsDesktopTest, Road1_FirstStartWithTheBusOnOnlyAsksAboutTheHistory)
{
    ASSERT_TRUE(QFile::remove(settingsPath())) << "a new user has nothing stored";
    ASSERT_TRUE(AtspiToolkitSwitch::setEnabled(true));
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    ASSERT_TRUE(waitFor([&] { return shownControl(QStringLiteral("Not now"), QStringLiteral("AXButton")).has_value()
                                  && shownControl(QStringLiteral("Keep history"), QStringLiteral("AXButton")).has_value(); }))
        << "the guide never asked whether to keep a history";
    EXPECT_FALSE(shownControl(QStringLiteral("Turn On"), QStringLiteral("AXButton")).has_value());
    ASSERT_TRUE(clickShown(QStringLiteral("Not now"), QStringLiteral("AXButton")));
    EXPECT_TRUE(waitFor([&] { return stored(QStringLiteral("clipboard.historyConsent")) == QJsonValue(QStringLiteral("notNow")); }))
        << "Not now was not stored";
    EXPECT_TRUE(waitFor([] { return windowMapped(QStringLiteral("Get started with Plim")); })) << "the tour did not follow";
    ASSERT_TRUE(setClipboardText("copied after not now"));
    ASSERT_TRUE(waitFor([] { return clipboardText() == QStringLiteral("copied after not now"); }));
    EXPECT_FALSE(waitFor([&] { return !recordedTexts().empty(); }, 3000)) << "a copy was kept after Not now";
}

// Aim and copy a label, then find it again in the history by a part of its text and paste it into
// the GTK entry in front.
TEST_F(ProductRoadsDesktopTest, Road2_AnAimedCopyIsFoundInTheHistoryAndPastedIntoTheEntry)
{
    if (!GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
    }
    ASSERT_NO_FATAL_FAILURE(startQtSample());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    ASSERT_TRUE(sampleToFront());
    ASSERT_TRUE(aimAndPress(125, 116, QStringLiteral("c")));
    ASSERT_TRUE(waitForContextText().contains(QStringLiteral("Sample label"))) << clipboardText().toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto texts = recordedTexts();
        return !texts.empty() && texts.front().contains(QStringLiteral("Sample label"));
    })) << "the aimed copy was not recorded";
    for (const QString& text : { QStringLiteral("a newer clip"), QStringLiteral("the newest clip") }) {
        ASSERT_TRUE(setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }

    GtkEntryDemo demo;
    const QString trouble = demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] { return windowMapped(QStringLiteral("History")); })) << "the shortcut did not open the history";
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("the newest clip")).has_value(); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Sample lab") }));
    EXPECT_TRUE(waitFor([&] { return !shownWindowWith(QStringLiteral("the newest clip")).has_value(); }))
        << "the search did not narrow the list";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = atspitest::stringOf(accessibility(), *entry, QStringLiteral("AXValue")).value_or(QString());
        return pasted.contains(QStringLiteral("Sample label"));
    })) << "the entry holds " << pasted.toStdString();
    EXPECT_TRUE(waitFor([] { return !windowMapped(QStringLiteral("History")); })) << "the history stayed open";
    EXPECT_EQ(activeWindowName(), GtkEntryDemo::title);
}

// Two comments on a GTK window's buttons; a script plays an agent that ticks one in comments.md;
// the session bar and the panel show it; the session is exported and ended.
TEST_F(ProductRoadsDesktopTest, Road3_ACommentSessionFollowsAnAgentsTickAndIsExported)
{
    if (!GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
    }
    ASSERT_NO_FATAL_FAILURE(startDemo());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    const std::optional<Rect> ok = demoButton(QStringLiteral("OK"));
    const std::optional<Rect> cancel = demoButton(QStringLiteral("Cancel"));
    ASSERT_TRUE(ok && cancel) << "the demo's buttons are not on the bus";
    ASSERT_NO_FATAL_FAILURE(commentOn(*ok, QStringLiteral("Say what OK does")));
    ASSERT_NO_FATAL_FAILURE(commentOn(*cancel, QStringLiteral("Cancel needs a key")));
    const QString folder = sessionFolder().value_or(QString());
    ASSERT_FALSE(folder.isEmpty());
    const QString checklist = folder + QStringLiteral("comments.md");
    ASSERT_TRUE(contents(checklist).contains("- [ ] #2 ")) << contents(checklist).toStdString();

    // The agent: a shell script that ticks the second comment and swaps the file in whole.
    const auto agent = runToEnd(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sed 's/^- \\[ \\] #2 /- [x] #2 /' \"$1\" > \"$1.agent\" && mv \"$1.agent\" \"$1\""),
            QStringLiteral("agent"), checklist });
    ASSERT_TRUE(agent);
    ASSERT_TRUE(contents(checklist).contains("- [x] #2 "));

    // The bar counts the agent's tick within a second; its count opens the panel, which counts
    // it too.
    std::optional<Rect> count;
    ASSERT_TRUE(waitFor([&] { return (count = ownElement(QStringLiteral("1 of 2 open"), QStringLiteral("AXButton"))).has_value(); },
        1000))
        << "the bar did not show the agent's tick";
    ASSERT_TRUE(click(*count));
    EXPECT_TRUE(waitFor([&] { return ownElement(QStringLiteral("1 open of 2")).has_value(); }))
        << "the panel did not count the agent's tick";
    EXPECT_TRUE(ownElement(QStringLiteral("Comment 1: Say what OK does")).has_value());
    EXPECT_TRUE(waitFor([&] { return contents(folder + QStringLiteral("comments.json")).contains("\"done\""); }));

    const QString exported = m_root.root() + QStringLiteral("/Review.md");
    const std::optional<Rect> exportButton = ownElement(QStringLiteral("Save the comments as a Markdown file"));
    ASSERT_TRUE(exportButton);
    ASSERT_TRUE(click(*exportButton));
    ASSERT_TRUE(waitFor([] { return activeWindowName().contains(QStringLiteral("Markdown")); }))
        << "no save dialog; active: " << activeWindowName().toStdString();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("--delay"),
        QStringLiteral("10"), exported }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(exported).isFile(); })) << "nothing exported";
    EXPECT_TRUE(contents(exported).contains("Say what OK does"));
    EXPECT_TRUE(contents(exported).contains("Cancel needs a key"));

    std::optional<Rect> end;
    ASSERT_TRUE(waitFor([&] { return (end = ownElement(QStringLiteral("End the session"))).has_value(); }));
    ASSERT_TRUE(click(*end));
    std::optional<Rect> confirm;
    ASSERT_TRUE(waitFor([&] { return (confirm = ownElement(QStringLiteral("End"), QStringLiteral("AXButton"))).has_value(); }));
    ASSERT_TRUE(click(*confirm));
    EXPECT_TRUE(waitFor([&] { return !ownElement(QStringLiteral("1 of 2 open"), QStringLiteral("AXButton")).has_value(); }))
        << "the bar stayed";
}

// The aim modifier and the history shortcut changed in the settings window are kept, and the
// shortcut works at once; the scroll reversal switch changes the device's property and puts it
// back.
TEST_F(ProductRoadsDesktopTest, Road4_SettingsTakeEffectAtOnce)
{
    if (const QString reason = x11test::ScrollDevicesFixture::missing(); !reason.isEmpty()) {
        GTEST_SKIP() << reason.toStdString();
    }
    x11test::ScrollDevicesFixture devices;
    ASSERT_TRUE(devices.prepare());
    ASSERT_NO_FATAL_FAILURE(startQtSample());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    ASSERT_TRUE(startInstalledAgain({ QStringLiteral("--settings=keys") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));

    ASSERT_NO_FATAL_FAILURE(chooseSuperAndRecordTheHistoryShortcut());

    // Scroll reversal on and off: the mouse's property turns and comes back.
    ASSERT_TRUE(startInstalledAgain({ QStringLiteral("--settings=scrolling") }));
    const QString reverse = QStringLiteral("Reverse scrolling");
    const QString checkBox = QStringLiteral("AXCheckBox");
    ASSERT_TRUE(waitFor([&] { return clickShown(reverse, checkBox); })) << "no \"Reverse scrolling\" switch";
    EXPECT_EQ(x11test::listedBecomes(x11test::mouseName, evdevScrollingDistanceProperty(), QStringLiteral("-1, 1, 1")),
        QStringLiteral("-1, 1, 1"));
    ASSERT_TRUE(waitFor([&] { return controlChecked(reverse, checkBox); }));
    ASSERT_TRUE(clickShown(reverse, checkBox));
    EXPECT_EQ(x11test::listedBecomes(x11test::mouseName, evdevScrollingDistanceProperty(), QStringLiteral("1, 1, 1")),
        QStringLiteral("1, 1, 1"));
}

// The aim modifier and the history shortcut changed in the settings window work at once: Super
// held over the sample's label aims, and Super+Shift+H opens the history in place of
// Super+Shift+V.
TEST_F(ProductRoadsDesktopTest, Road4_AChangedAimModifierAndHistoryShortcutWorkAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startQtSample());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    ASSERT_TRUE(startInstalledAgain({ QStringLiteral("--settings=keys") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    ASSERT_NO_FATAL_FAILURE(chooseSuperAndRecordTheHistoryShortcut());

    // The new modifier aims at once: Super held over the sample's label, C copies it.
    ASSERT_TRUE(sampleToFront());
    ASSERT_TRUE(setClipboardText("before the new modifier"));
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("125"), QStringLiteral("116"), QStringLiteral("sleep"),
        QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Super_L"), QStringLiteral("sleep"),
        QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("c"), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("keyup"), QStringLiteral("Super_L") }));
    const QString copied = waitForContextText();
    EXPECT_TRUE(copied.contains(QStringLiteral("Sample label"))) << "Super did not aim: " << copied.toStdString();

    // The new shortcut opens the history; the old one no longer does.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+h") }));
    EXPECT_TRUE(waitFor([] { return windowMapped(QStringLiteral("History")); })) << "the new shortcut did nothing";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    ASSERT_TRUE(waitFor([] { return !windowMapped(QStringLiteral("History")); }));
    ASSERT_TRUE(sampleToFront());
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    EXPECT_FALSE(waitFor([] { return windowMapped(QStringLiteral("History")); }, 1500)) << "the old shortcut still works";
}

// An update from a signed feed on a loopback server installs and starts the new version.
TEST_F(ProductRoadsDesktopTest, Road5_ASignedUpdateInstallsAndRelaunches)
{
    ASSERT_NO_FATAL_FAILURE(prepareUpdate());
    if (IsSkipped()) {
        return;
    }
    ASSERT_EQ(versionOf(updateLauncher()), QStringLiteral("Plim " PLIM_UPDATE_OLD_VERSION));
    ASSERT_NO_FATAL_FAILURE(launchFromEntry(m_updateHome));
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Update & restart")).has_value(); }, 120000))
        << "no update was offered";
    ASSERT_TRUE(xdotool({ QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"), QStringLiteral("--name"),
        QStringLiteral("Update Available"), QStringLiteral("windowactivate"), QStringLiteral("--sync") }));
    // Into the focused window, both halves through the keyboard, as the update test types it.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }, 30000))
        << "the program did not quit to restart";
    EXPECT_EQ(m_program.exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return (m_relaunched = relaunchedProcess()) > 0; }, 30000)) << "the new version did not start";
    // It logs to the standard error it took over from the first process: the pipe to this test,
    // which nobody reads since that process ended.
    EXPECT_FALSE(waitFor([&] { return !processRunning(m_relaunched); }, 3000)) << "the new version did not stay up";
    EXPECT_EQ(versionOf(updateLauncher()), QStringLiteral("Plim " PLIM_UPDATE_NEW_VERSION));
    EXPECT_EQ(versionOf(QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_relaunched)).symLinkTarget()),
        QStringLiteral("Plim " PLIM_UPDATE_NEW_VERSION));
}

// A feed changed after it was signed is refused, and the install stays as it was.
TEST_F(ProductRoadsDesktopTest, Road5_ATamperedFeedIsRefusedWithNothingChanged)
{
    ASSERT_NO_FATAL_FAILURE(prepareUpdate([](QByteArray& feed) {
        feed.replace("\"archive\": \"http://127.0.0.1", "\"archive\": \"http://localhost");
    }));
    if (IsSkipped()) {
        return;
    }
    const QByteArray before = runToEnd(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -printf '%p %s %l\\n' | sort"), QStringLiteral("list"),
            m_updateHome + QStringLiteral("/.local") }).value_or(QByteArray());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry(m_updateHome));
    ASSERT_TRUE(waitFor([&] { return programErrors().contains("The update feed was refused"); }, 60000))
        << programErrors().toStdString();
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_FALSE(shownWindowWith(QStringLiteral("Update & restart")).has_value());
    EXPECT_EQ(versionOf(updateLauncher()), QStringLiteral("Plim " PLIM_UPDATE_OLD_VERSION));
    const QByteArray after = runToEnd(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -printf '%p %s %l\\n' | sort"), QStringLiteral("list"),
            m_updateHome + QStringLiteral("/.local") }).value_or(QByteArray());
    EXPECT_EQ(after, before) << "the install changed";
}

// Quit from the status icon's popover: the program ends with exit code 0, leaves no process
// behind, and the accessibility bus is as the user had it.
TEST_F(ProductRoadsDesktopTest, Road6_QuitFromThePopoverEndsEverythingCleanly)
{
    if (!StatusTray::installed() || !GtkEntryDemo::installed()) {
        GTEST_SKIP() << "trayer and gtk3-demo are needed (scripts/setup installs them)";
    }
    ASSERT_TRUE(m_tray.start()) << "trayer's panel never showed";
    ASSERT_NO_FATAL_FAILURE(startDemo());
    ASSERT_NO_FATAL_FAILURE(launchFromEntry());
    // The program reads another application, which switches its accessibility on.
    const std::optional<Rect> ok = demoButton(QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(aimAndPress(int(ok->midX()), int(ok->midY()), QStringLiteral("c")));
    ASSERT_TRUE(waitForContextText().contains(QStringLiteral("OK")));

    ASSERT_TRUE(waitFor([] { return StatusTray::clickIcon(); })) << "no icon to click";
    ASSERT_TRUE(waitFor([&] { return clickShown(QStringLiteral("Quit Plim")); })) << "the popover showed no Quit";
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; })) << "Quit did not end the program";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_TRUE(waitFor([] { return installedProcesses().empty(); })) << "a process of the program was left";
    EXPECT_EQ(AtspiToolkitSwitch::isEnabled(), m_busWasEnabled);
}

} // namespace
} // namespace plim::test
