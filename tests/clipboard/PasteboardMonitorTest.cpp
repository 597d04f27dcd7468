#include "clipboard/PasteboardMonitor.h"

#include "ClipboardTestSupport.h"
#include "SnapshotBuilder.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPlatform.h"
#include "security/ExcludedApps.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>

namespace plim {
namespace {

using namespace plim::test;
using Item = sim::SimPasteboard::Item;
using SkipReason = PasteboardMonitor::SkipReason;

constexpr ProcessId editorPid = 100;
constexpr ProcessId passwordsPid = 200;

class PasteboardMonitorTest : public ::testing::Test {
protected:
    PasteboardMonitorTest()
    {
        m_platform.workspace().launch(
            RunningApplication { editorPid, QString("org.example.Editor"), QString("Editor") });
        m_platform.workspace().launch(
            RunningApplication { passwordsPid, QString("com.bitwarden.desktop"), QString("Bitwarden") });
        m_platform.workspace().setFrontmost(editorPid);
        m_monitor.setOnCapture([this](const PasteboardSnapshot& snapshot) { m_captured.append(snapshot); });
        m_monitor.setOnSkip([this](SkipReason reason) { m_skips.append(reason); });
        m_monitor.start();
    }

    // Runs exactly the next poll (the monitor's timer is the only work here), so every change
    // made before it is judged by that one tick.
    void tick()
    {
        const std::optional<double> due = m_platform.scheduler().secondsUntilNextTask();
        ASSERT_TRUE(due);
        EXPECT_LE(*due, 0.4 + 1e-9);
        m_platform.scheduler().advance(*due);
    }

    void copyText(const QString& text) { m_pasteboard.setClipboardText(text); }

    // Another program copies "copy 1" to "copy 20", `apart` seconds apart (0: all before the main
    // loop turns once); each is recorded, in order, with a change count of its own.
    void copyTwentyTexts(double apart)
    {
        for (int n = 1; n <= 20; ++n) {
            copyText(QStringLiteral("copy %1").arg(n));
            if (apart > 0) {
                m_platform.scheduler().advance(apart);
            }
        }
        m_platform.scheduler().advance(0);
        ASSERT_EQ(m_captured.size(), 20);
        for (int n = 1; n <= 20; ++n) {
            EXPECT_EQ(m_captured[n - 1].items[0].data.value(plainTextType), QStringLiteral("copy %1").arg(n).toUtf8());
            EXPECT_EQ(m_captured[n - 1].changeCount, n);
        }
        EXPECT_TRUE(m_skips.isEmpty());
    }

    sim::SimPlatform m_platform;
    // Told which queue is the main one, so each data request records whether it was made there.
    sim::SimPasteboard m_pasteboard { m_platform.scheduler().main() };
    ExcludedApps m_excludedApps { m_platform.defaults() };
    PasteboardMonitor m_monitor { m_pasteboard, m_excludedApps, m_platform.workspace(),
        m_platform.scheduler(), m_platform.clock(), m_platform.log(), 0.4 };
    QList<PasteboardSnapshot> m_captured;
    QList<SkipReason> m_skips;
};

TEST_F(PasteboardMonitorTest, DefaultsAndRawValues)
{
    EXPECT_EQ(m_monitor.maxRepresentationBytes(), 52'428'800);
    EXPECT_EQ(m_monitor.pollInterval(), 0.4);
    EXPECT_FALSE(m_monitor.isPaused());
    const QStringList raw
        = { "paused", "selfWrite", "privacyMarker", "excludedApp", "tooLarge", "empty", "tooManyItems", "sourceUnknown" };
    qsizetype i = 0;
    for (const SkipReason reason : allCases<SkipReason>()) {
        EXPECT_EQ(toRaw(reason), raw[i++]);
    }
    EXPECT_EQ(fromRaw<SkipReason>(u"SelfWrite"), std::nullopt);
}

TEST_F(PasteboardMonitorTest, AnUnchangedPasteboardIsNeitherLoggedNorReported)
{
    m_platform.scheduler().advance(10);
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_TRUE(m_skips.isEmpty());
    EXPECT_TRUE(m_platform.log().entries().empty());
    EXPECT_TRUE(m_pasteboard.dataRequests().isEmpty());
}

TEST_F(PasteboardMonitorTest, ACopyIsCapturedAtTheNextTickOnce)
{
    const Date start = m_platform.clock().now();
    copyText("hello");
    m_platform.scheduler().advance(0.39);
    EXPECT_TRUE(m_captured.isEmpty());
    m_platform.scheduler().advance(0.01);
    ASSERT_EQ(m_captured.size(), 1);
    const PasteboardSnapshot& snapshot = m_captured[0];
    EXPECT_EQ(snapshot.changeCount, m_pasteboard.changeCount());
    ASSERT_EQ(snapshot.items.size(), 1);
    EXPECT_EQ(snapshot.items[0].advertisedTypes, QStringList({ plainTextType }));
    EXPECT_EQ(snapshot.items[0].data.value(plainTextType), "hello");
    EXPECT_EQ(snapshot.frontmostBundleID, QString("org.example.Editor"));
    EXPECT_EQ(snapshot.frontmostAppName, QString("Editor"));
    EXPECT_DOUBLE_EQ(snapshot.capturedAt.secondsSince1970, start.secondsSince1970 + 0.4);
    m_platform.scheduler().advance(4);
    EXPECT_EQ(m_captured.size(), 1);
    EXPECT_TRUE(m_skips.isEmpty());
}

// A copy made from a terminal by a tool whose window names its process, while another
// application is in front: the maker is the source, when it is running; else the application in
// front stands for it, as for every copy whose maker is not named.
struct MakerCase {
    const char* name;
    std::optional<ProcessId> owner;
    std::optional<QString> credited; // none: skipped as an excluded application's copy
};

class CreditedMaker : public PasteboardMonitorTest, public ::testing::WithParamInterface<MakerCase> { };

constexpr ProcessId fetcherPid = 300;

TEST_P(CreditedMaker, CreditsTheCopyToTheProcessTheDesktopNames)
{
    const MakerCase& c = GetParam();
    m_platform.workspace().launch(
        RunningApplication { fetcherPid, QString("org.example.Fetcher"), QString("Fetcher") });
    m_platform.workspace().setFrontmost(editorPid);
    m_pasteboard.setClipboard({ Item {}.with(plainTextType, "copied") }, c.owner);
    tick();
    if (!c.credited) {
        EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::excludedApp }));
        EXPECT_TRUE(m_captured.isEmpty());
        return;
    }
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].frontmostBundleID, QStringLiteral("org.example.") + *c.credited);
    EXPECT_EQ(m_captured[0].frontmostAppName, *c.credited);
}

INSTANTIATE_TEST_SUITE_P(Table, CreditedMaker,
    ::testing::Values(MakerCase { "noMakerNamed", std::nullopt, QString("Editor") },
        MakerCase { "aRunningMaker", fetcherPid, QString("Fetcher") },
        MakerCase { "aMakerNoLongerRunning", ProcessId(999), QString("Editor") },
        MakerCase { "anExcludedMakerBehindAnotherApplication", passwordsPid, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// Where the pasteboard hands copies over, a copy whose owner names no process is credited to the
// window in front as the pasteboard took it in, which is the one in front at the copy unless
// another came to the front since; by the time the main loop judges it another may be there.
struct FrontCase {
    const char* name;
    std::optional<PasteboardChange::Front> front; // as the pasteboard told it
    ProcessId frontWhenJudged;
    std::optional<QString> credited; // none: skipped
    std::optional<SkipReason> skipped;
};

void PrintTo(const FrontCase& value, std::ostream* out)
{
    *out << value.name;
}

class CreditedFront : public PasteboardMonitorTest, public ::testing::WithParamInterface<FrontCase> { };

TEST_P(CreditedFront, IsTheWindowInFrontAtTheCopy)
{
    const FrontCase& c = GetParam();
    m_monitor.stop();
    m_pasteboard.handChangesOver();
    m_monitor.start();
    m_pasteboard.tellFront(c.front);
    copyText("copied");
    m_platform.workspace().setFrontmost(c.frontWhenJudged);
    m_platform.scheduler().advance(0);
    if (!c.credited) {
        EXPECT_TRUE(m_captured.isEmpty());
        EXPECT_EQ(m_skips, QList<SkipReason>({ *c.skipped }));
        return;
    }
    EXPECT_TRUE(m_skips.isEmpty());
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].frontmostAppName, *c.credited);
}

INSTANTIATE_TEST_SUITE_P(Table, CreditedFront,
    ::testing::Values(
        FrontCase { "anExcludedApplicationAtTheCopy", PasteboardChange::Front { passwordsPid, false }, editorPid,
            std::nullopt, SkipReason::excludedApp },
        FrontCase { "anotherApplicationAtTheCopy", PasteboardChange::Front { editorPid, false }, passwordsPid,
            QString("Editor"), std::nullopt },
        FrontCase { "anotherWindowCameToTheFrontSince", PasteboardChange::Front { std::nullopt, true }, editorPid,
            std::nullopt, SkipReason::sourceUnknown },
        FrontCase { "notTold", std::nullopt, editorPid, QString("Editor"), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

class SkipOrder;

// Each case sets up one pasteboard change; the first test that applies decides.
struct MonitorSkipCase {
    const char* name;
    std::function<void(SkipOrder&)> arrange;
    std::optional<SkipReason> expected; // none: captured
};

class SkipOrder : public PasteboardMonitorTest, public ::testing::WithParamInterface<MonitorSkipCase> {
public:
    sim::SimPasteboard& pasteboard() { return m_pasteboard; }
    PasteboardMonitor& monitor() { return m_monitor; }
    sim::SimPlatform& platform() { return m_platform; }
};

Item textItem(const QString& text)
{
    return Item {}.with(plainTextType, text.toUtf8());
}

const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
const QString ownMarker = QStringLiteral("app.plim.Plim.self-write");

// Every reason that could apply at once, for the case to pick from.
void everything(SkipOrder& t, bool markCount, bool pause, bool ownType, bool privacy, bool excluded)
{
    Item item = textItem("secret");
    if (ownType) {
        item.with(ownMarker, {});
    }
    if (privacy) {
        item.with(concealed, {});
    }
    t.pasteboard().setClipboard({ item });
    if (markCount) {
        t.monitor().markSelfWrite(t.pasteboard().changeCount());
    }
    t.monitor().setPaused(pause);
    t.platform().workspace().setFrontmost(excluded ? passwordsPid : editorPid);
}

TEST_P(SkipOrder, DecidesByTheFirstTestThatApplies)
{
    const MonitorSkipCase& c = GetParam();
    c.arrange(*this);
    tick();
    if (c.expected) {
        EXPECT_EQ(m_skips, QList<SkipReason>({ *c.expected }));
        EXPECT_TRUE(m_captured.isEmpty());
        EXPECT_TRUE(m_platform.log().contains(
            "pasteboard", QString("Pasteboard change skipped: %1").arg(toRaw(*c.expected)), LogLevel::debug));
    } else {
        EXPECT_TRUE(m_skips.isEmpty());
        EXPECT_EQ(m_captured.size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SkipOrder,
    ::testing::Values(
        MonitorSkipCase { "ownCountBeforeAll", [](auto& t) { everything(t, true, true, true, true, true); },
            SkipReason::selfWrite },
        MonitorSkipCase { "pausedBeforeMarkers", [](auto& t) { everything(t, false, true, true, true, true); },
            SkipReason::paused },
        MonitorSkipCase { "ownTypeBeforePrivacy", [](auto& t) { everything(t, false, false, true, true, true); },
            SkipReason::selfWrite },
        MonitorSkipCase { "privacyBeforeExcludedApp",
            [](auto& t) { everything(t, false, false, false, true, true); }, SkipReason::privacyMarker },
        MonitorSkipCase { "excludedApp", [](auto& t) { everything(t, false, false, false, false, true); },
            SkipReason::excludedApp },
        MonitorSkipCase {
            "plainCopy", [](auto& t) { everything(t, false, false, false, false, false); }, std::nullopt },
        MonitorSkipCase { "privacyMarkerOnALaterItem",
            [](auto& t) {
                t.pasteboard().setClipboard({ textItem("a"), Item {}.with(concealed, "") });
            },
            SkipReason::privacyMarker },
        MonitorSkipCase { "linuxPasswordManagerHint",
            [](auto& t) {
                t.pasteboard().setClipboard(
                    { textItem("hunter2").with(QStringLiteral("x-kde-passwordManagerHint"), "secret") });
            },
            SkipReason::privacyMarker },
        MonitorSkipCase { "excludedAppWithAnEmptyPasteboard",
            [](auto& t) {
                t.pasteboard().setClipboard({});
                t.platform().workspace().setFrontmost(passwordsPid);
            },
            SkipReason::excludedApp },
        MonitorSkipCase { "nothingInFrontIsNotExcluded",
            [](auto& t) {
                t.platform().workspace().setFrontmost(std::nullopt);
                t.pasteboard().setClipboard({ textItem("x") });
            },
            std::nullopt },
        MonitorSkipCase { "onlyUnsupportedTypes",
            [](auto& t) {
                t.pasteboard().setClipboard(
                    { Item {}.with("com.example.private", "x").with("public.rtf", "{}") });
            },
            SkipReason::empty },
        MonitorSkipCase { "emptyPasteboard", [](auto& t) { t.pasteboard().setClipboard({}); }, SkipReason::empty },
        MonitorSkipCase { "advertisedButUnavailable",
            [](auto& t) { t.pasteboard().setClipboard({ Item {}.advertising(plainTextType) }); },
            SkipReason::empty }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteboardMonitorTest, NoFrontmostApplicationLeavesTheSnapshotsFieldsEmpty)
{
    m_platform.workspace().setFrontmost(std::nullopt);
    copyText("x");
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].frontmostBundleID, std::nullopt);
    EXPECT_EQ(m_captured[0].frontmostAppName, std::nullopt);
}

TEST_F(PasteboardMonitorTest, AMarkedCountIsSkippedOnceAndForgotten)
{
    copyText("mine");
    m_monitor.markSelfWrite(m_pasteboard.changeCount());
    // A marked count beats the pause.
    m_monitor.setPaused(true);
    tick();
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::selfWrite }));
    m_monitor.setPaused(false);

    copyText("theirs");
    tick();
    EXPECT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_skips.size(), 1);
}

// The copy an application makes at our request may be announced, and read, before the
// requester has seen it: until the request ends every change is ours; after it, theirs again.
TEST_F(PasteboardMonitorTest, ChangesWhileARequestedCopyIsAwaitedAreOursUntilItEnds)
{
    m_monitor.expectRequestedCopyUntil(m_platform.clock().uptime() + 1.0);
    copyText("the application's copy");
    tick();
    copyText("a second copy of it");
    tick();
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, QList<SkipReason>(2, SkipReason::selfWrite));

    m_monitor.expectRequestedCopyUntil(0);
    copyText("the user's");
    tick();
    ASSERT_EQ(m_captured.size(), 1);

    // A request nobody ends runs out by itself.
    m_monitor.expectRequestedCopyUntil(m_platform.clock().uptime() + 1.0);
    m_platform.scheduler().advance(1.0);
    copyText("later");
    tick();
    EXPECT_EQ(m_captured.size(), 2);
}

// Where copies are handed over, the requester may see the count move, mark the copy as ours and
// end the request while the copy is still being read: the copy is still ours when it is judged.
TEST_F(PasteboardMonitorTest, ARequestedCopySeenBeforeItIsJudgedIsStillOurs)
{
    m_monitor.stop();
    m_pasteboard.handChangesOver();
    m_monitor.start();
    m_monitor.expectRequestedCopyUntil(m_platform.clock().uptime() + 1.0);
    bool seen = false;
    m_pasteboard.setOnRead([&](const sim::SimPasteboard::DataRequest&) {
        if (!std::exchange(seen, true)) {
            m_monitor.markRequestedCopy(m_pasteboard.changeCount());
            m_monitor.expectRequestedCopyUntil(0);
        }
    });
    copyText("the application's copy");
    m_platform.scheduler().advance(0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::selfWrite }));

    copyText("the user's");
    m_platform.scheduler().advance(0);
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].items[0].data.value(plainTextType), "the user's");
}

TEST_F(PasteboardMonitorTest, MarkedCountsAreTrimmedToTheSixteenLargest)
{
    const std::int64_t base = m_pasteboard.changeCount();
    for (std::int64_t n = 1; n <= 33; ++n) {
        m_monitor.markSelfWrite(base + n);
    }
    for (int n = 1; n <= 33; ++n) {
        copyText(QString::number(n));
        tick();
    }
    // 1 to 17 were forgotten and so recorded; 18 to 33 are still known as ours.
    EXPECT_EQ(m_captured.size(), 17);
    EXPECT_EQ(m_skips, QList<SkipReason>(16, SkipReason::selfWrite));
    EXPECT_EQ(m_captured.last().items[0].data.value(plainTextType), "17");
}

TEST_F(PasteboardMonitorTest, ThirtyTwoMarkedCountsAreAllKept)
{
    const std::int64_t base = m_pasteboard.changeCount();
    for (std::int64_t n = 1; n <= 32; ++n) {
        m_monitor.markSelfWrite(base + n);
    }
    for (int n = 1; n <= 32; ++n) {
        copyText(QString::number(n));
        tick();
    }
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips.size(), 32);
}

TEST_F(PasteboardMonitorTest, ACopyMadeWhilePausedIsNeverRecorded)
{
    m_monitor.setPaused(true);
    copyText("during the pause");
    tick();
    m_monitor.setPaused(false);
    m_platform.scheduler().advance(2);
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::paused }));

    copyText("after");
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].items[0].data.value(plainTextType), "after");
}

TEST_F(PasteboardMonitorTest, ChangesWhileStoppedAreNeverReported)
{
    m_monitor.stop();
    m_monitor.stop();
    EXPECT_FALSE(m_monitor.isRunning());
    copyText("while stopped");
    m_platform.scheduler().advance(2);
    m_monitor.start();
    m_monitor.start();
    EXPECT_TRUE(m_monitor.isRunning());
    m_platform.scheduler().advance(2);
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_TRUE(m_skips.isEmpty());

    copyText("running again");
    tick();
    EXPECT_EQ(m_captured.size(), 1);
}

// Where the pasteboard announces other programs' copies, each one is read as it comes, however
// many fall between two polls; pausing, stopping and our own writes still count as before.
TEST_F(PasteboardMonitorTest, AnnouncedCopiesAreEachReadAtOnce)
{
    m_monitor.stop();
    m_pasteboard.announceChangesOn(m_platform.scheduler().main());
    m_monitor.start();
    copyTwentyTexts(0.05);

    // Our own write is not announced; the poll finds it and skips it once.
    PasteboardItem ours;
    ours.setData(plainTextType, "ours");
    const std::int64_t own = m_pasteboard.clearContents();
    m_pasteboard.writeObjects({ ours });
    m_monitor.markSelfWrite(own);
    tick();
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::selfWrite }));
    m_platform.scheduler().advance(2);
    EXPECT_EQ(m_skips.size(), 1);

    m_monitor.setPaused(true);
    copyText("paused");
    m_platform.scheduler().advance(0);
    EXPECT_EQ(m_skips.last(), SkipReason::paused);
    m_monitor.setPaused(false);

    m_monitor.stop();
    copyText("stopped");
    m_platform.scheduler().advance(2);
    m_monitor.start();
    m_platform.scheduler().advance(2);
    EXPECT_EQ(m_captured.size(), 20);
    EXPECT_EQ(m_skips.size(), 2);
}

// Where the pasteboard hands over each copy as it is made, nothing polls, and each copy is read
// then and there: copies made before the main loop turns once are each recorded with their own
// content. Our own write, which nobody hands over, is still judged once; a paused or private copy
// is not read; a copy made while stopped is never reported.
TEST_F(PasteboardMonitorTest, HandedOverCopiesAreReadAsTheyHappenAndNothingPolls)
{
    m_monitor.stop();
    m_pasteboard.announceChangesOn(m_platform.scheduler().main());
    m_pasteboard.handChangesOver();
    const std::size_t idle = m_platform.scheduler().pendingCount();
    m_monitor.start();
    EXPECT_TRUE(m_monitor.isRunning());
    EXPECT_EQ(m_platform.scheduler().pendingCount(), idle);

    // All before the main loop turns once.
    copyTwentyTexts(0);

    PasteboardItem ours;
    ours.setData(plainTextType, "ours");
    const std::int64_t own = m_pasteboard.clearContents();
    m_pasteboard.writeObjects({ ours });
    m_monitor.markSelfWrite(own);
    m_platform.scheduler().advance(0);
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::selfWrite }));
    m_platform.scheduler().advance(2);
    EXPECT_EQ(m_skips.size(), 1);
    EXPECT_EQ(m_platform.scheduler().pendingCount(), idle);

    m_pasteboard.clearDataRequests();
    m_monitor.setPaused(true);
    copyText("paused");
    m_monitor.setPaused(false);
    m_pasteboard.setClipboard({ Item {}.with(plainTextType, "hunter2").with(u"x-kde-passwordManagerHint"_qs, "secret") });
    m_platform.scheduler().advance(0);
    EXPECT_EQ(m_skips.mid(1), QList<SkipReason>({ SkipReason::paused, SkipReason::privacyMarker }));
    // Only the private copy's marker was asked for.
    const QList<sim::SimPasteboard::DataRequest> requests = m_pasteboard.dataRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].type, u"x-kde-passwordManagerHint"_qs);

    // The maker the desktop names at the copy is the one judged.
    m_pasteboard.setClipboard({ Item {}.with(plainTextType, "from the password manager") }, passwordsPid);
    copyText("from the editor");
    m_platform.scheduler().advance(0);
    EXPECT_EQ(m_skips.last(), SkipReason::excludedApp);
    ASSERT_EQ(m_captured.size(), 21);
    EXPECT_EQ(m_captured.last().items[0].data.value(plainTextType), QByteArray("from the editor"));

    m_monitor.stop();
    copyText("stopped");
    m_platform.scheduler().advance(2);
    m_monitor.start();
    m_platform.scheduler().advance(2);
    EXPECT_EQ(m_captured.size(), 21);
    EXPECT_EQ(m_skips.size(), 4);
}

// The program is up as soon as it listens, and the user may copy before it has started recording.
// Started at launch with the consent given before, the monitor takes the copy made meanwhile;
// started later (the consent came after the copy), after a stop, or once the content is ours
// or newer, it takes nothing made before the start.
struct EarlierCopy {
    const char* name;
    bool atLaunch;
    bool stoppedOnce; // a reader came and went before the copy
    bool oursAfter; // we wrote after the copy, before the start
    bool recorded;
};

class EarlierCopies : public PasteboardMonitorTest, public ::testing::WithParamInterface<EarlierCopy> { };

TEST_P(EarlierCopies, AreTakenOnlyAtLaunch)
{
    const EarlierCopy& road = GetParam();
    m_monitor.stop();
    m_pasteboard.handChangesOver();
    if (road.stoppedOnce) {
        m_monitor.start();
        m_monitor.stop();
    }
    copyText("while starting");
    if (road.oursAfter) {
        PasteboardItem ours;
        ours.setData(plainTextType, "ours");
        m_monitor.markSelfWrite(m_pasteboard.clearContents());
        m_pasteboard.writeObjects({ ours });
    }
    if (road.atLaunch) {
        m_monitor.startAtLaunch();
    } else {
        m_monitor.start();
    }
    m_platform.scheduler().advance(2);
    if (road.recorded) {
        ASSERT_EQ(m_captured.size(), 1);
        EXPECT_EQ(m_captured[0].items[0].data.value(plainTextType), "while starting");
        EXPECT_EQ(m_captured[0].changeCount, 1);
    } else {
        EXPECT_TRUE(m_captured.isEmpty());
    }

    // The next copy is taken either way, once.
    copyText("after the start");
    m_platform.scheduler().advance(0);
    ASSERT_FALSE(m_captured.isEmpty());
    EXPECT_EQ(m_captured.last().items[0].data.value(plainTextType), "after the start");
    EXPECT_EQ(m_captured.size(), road.recorded ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, EarlierCopies,
    ::testing::Values(EarlierCopy { "atLaunch", true, false, false, true },
        EarlierCopy { "laterStart", false, false, false, false },
        EarlierCopy { "launchAfterAStop", true, true, false, false },
        EarlierCopy { "oursSince", true, false, true, false }),
    [](const testing::TestParamInfo<EarlierCopy>& info) { return std::string(info.param.name); });

TEST_F(PasteboardMonitorTest, DestroyingTheMonitorStopsItsTimer)
{
    const std::size_t before = m_platform.scheduler().pendingCount();
    {
        PasteboardMonitor other(m_pasteboard, m_excludedApps, m_platform.workspace(), m_platform.scheduler(),
            m_platform.clock(), m_platform.log(), 0.4);
        other.start();
        EXPECT_EQ(m_platform.scheduler().pendingCount(), before + 1);
    }
    EXPECT_EQ(m_platform.scheduler().pendingCount(), before);
    copyText("x");
    tick();
    EXPECT_EQ(m_captured.size(), 1);
}

TEST_F(PasteboardMonitorTest, ReadsOnlyAdvertisedTypesAndOnePicturePerItem)
{
    const QByteArray jpeg = pictureBytes("jpeg");
    m_pasteboard.setClipboard({
        Item {}.with(jpegType, jpeg).with(heicType, "heic bytes").with(plainTextType, "caption"),
        // The PNG cannot be had; the TIFF behind it is not tried.
        Item {}.advertising(pngType).with(tiffType, "tiff bytes").with(urlType, "https://example.com/"),
    });
    m_pasteboard.clearDataRequests();
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    const PasteboardSnapshot& snapshot = m_captured[0];
    ASSERT_EQ(snapshot.items.size(), 2);
    EXPECT_EQ(snapshot.items[0].data.keys(), QStringList({ heicType, plainTextType }));
    EXPECT_EQ(snapshot.items[1].data.keys(), QStringList({ urlType }));
    EXPECT_EQ(snapshot.items[0].advertisedTypes, QStringList({ jpegType, heicType, plainTextType }));
    const QList<sim::SimPasteboard::DataRequest> expected
        = { { 0, plainTextType }, { 0, heicType }, { 1, urlType }, { 1, pngType } };
    EXPECT_EQ(m_pasteboard.dataRequests(), expected);
}

TEST_F(PasteboardMonitorTest, ManyItemsAreReadUpToTheLimitAndTheRestIsReported)
{
    // A copy of files is one item per file: 70 files are all kept.
    QList<Item> items;
    for (int i = 0; i < 70; ++i) {
        items.append(Item {}.with(fileURLType, QStringLiteral("file:///home/u/%1.txt").arg(i).toUtf8()));
    }
    m_pasteboard.setClipboard(items);
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_EQ(m_captured[0].items.size(), 70);
    EXPECT_TRUE(m_skips.isEmpty());

    // Past the limit the rest is left out, and said so.
    for (int i = 70; i < PasteboardMonitor::maxItems + 5; ++i) {
        items.append(textItem(QString::number(i)));
    }
    m_pasteboard.setClipboard(items);
    tick();
    ASSERT_EQ(m_captured.size(), 2);
    ASSERT_EQ(m_captured[1].items.size(), PasteboardMonitor::maxItems);
    EXPECT_EQ(m_captured[1].items.last().data.value(plainTextType),
        QByteArray::number(PasteboardMonitor::maxItems - 1));
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::tooManyItems }));
    EXPECT_TRUE(m_platform.log().contains(
        "pasteboard", QString("Pasteboard items past the first 10000 left out: 5"), LogLevel::notice));
}

TEST_F(PasteboardMonitorTest, APictureOverTheLimitIsReportedAndTheRestKept)
{
    const QByteArray tooBig(52'428'801, 'p');
    const QByteArray largest(52'428'800, 't');
    m_pasteboard.setClipboard({ Item {}.with(pngType, tooBig).with(plainTextType, "short"),
        Item {}.with(plainTextType, tooBig), Item {}.with(htmlType, largest) });
    tick();
    // Both representations over the limit are reported and logged, the text as well.
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::tooLarge, SkipReason::tooLarge }));
    EXPECT_TRUE(m_platform.log().contains("pasteboard",
        QString(
            "Pasteboard data over the limit left out: public.png, 52428801 bytes or more (limit 52428800)"),
        LogLevel::notice));
    EXPECT_TRUE(m_platform.log().contains("pasteboard",
        QString("Pasteboard data over the limit left out: public.utf8-plain-text, 52428801 bytes"),
        LogLevel::notice));
    ASSERT_EQ(m_captured.size(), 1);
    // The item whose only text was over the limit is dropped.
    ASSERT_EQ(m_captured[0].items.size(), 2);
    EXPECT_EQ(m_captured[0].items[0].data.keys(), QStringList({ plainTextType }));
    EXPECT_EQ(m_captured[0].items[1].data.value(htmlType).size(), largest.size());
}

TEST_F(PasteboardMonitorTest, OneSnapshotHoldsNoMoreThanItsTotalCap)
{
    m_monitor.setMaxRepresentationBytes(100);
    m_monitor.setMaxSnapshotBytes(250);
    m_pasteboard.setClipboard({
        Item {}.with(plainTextType, QByteArray(100, 'a')),
        Item {}.with(plainTextType, QByteArray(100, 'b')),
        Item {}.with(pngType, QByteArray(60, 'p')).with(htmlType, QByteArray(40, 'h')),
        Item {}.with(plainTextType, QByteArray(10, 'c')),
    });
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    const PasteboardSnapshot& snapshot = m_captured[0];
    ASSERT_EQ(snapshot.items.size(), 4);
    EXPECT_EQ(snapshot.items[2].data.keys(), QStringList({ htmlType }));
    EXPECT_EQ(snapshot.items[3].data.value(plainTextType), QByteArray(10, 'c'));
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::tooLarge }));
}

TEST_F(PasteboardMonitorTest, TheDataIsReadAwayFromTheMainQueueAndComesBackToIt)
{
    bool captureOnMain = false;
    m_monitor.setOnCapture([&](const PasteboardSnapshot& snapshot) {
        captureOnMain = m_platform.scheduler().main().isCurrent();
        m_captured.append(snapshot);
    });
    m_pasteboard.setClipboard({ textItem("copied").with(htmlType, "<b>copied</b>") });
    m_pasteboard.clearDataRequests();
    tick();
    ASSERT_EQ(m_captured.size(), 1);
    EXPECT_TRUE(captureOnMain);
    const QList<sim::SimPasteboard::DataRequest> expected
        = { { 0, htmlType, false }, { 0, plainTextType, false } };
    EXPECT_EQ(m_pasteboard.dataRequests(), expected);
}

TEST_F(PasteboardMonitorTest, AnOversizedTextIsRefusedByItsSizeAndTheChangeSkippedAsEmpty)
{
    // The text alone was copied: nothing is left once it is refused.
    m_monitor.setMaxRepresentationBytes(100);
    copyText(QString(1000, u'x'));
    tick();
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, QList<SkipReason>({ SkipReason::tooLarge, SkipReason::empty }));
    EXPECT_TRUE(m_platform.log().contains("pasteboard",
        QString("Pasteboard data over the limit left out: public.utf8-plain-text, 1000 bytes or more (limit "
                "100)"),
        LogLevel::notice));
}

// What happens to a change whose data is still being read when the user pauses or history stops.
struct MeanwhileCase {
    const char* name;
    std::function<void(PasteboardMonitor&)> meanwhile;
    QList<SkipReason> skips;
};

class ReadMeanwhile : public PasteboardMonitorTest, public ::testing::WithParamInterface<MeanwhileCase> { };

TEST_P(ReadMeanwhile, ADecisionMadeDuringTheReadHolds)
{
    m_pasteboard.setOnRead(
        [this](const sim::SimPasteboard::DataRequest&) { GetParam().meanwhile(m_monitor); });
    copyText("secret draft");
    tick();
    EXPECT_TRUE(m_captured.isEmpty());
    EXPECT_EQ(m_skips, GetParam().skips);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadMeanwhile,
    ::testing::Values(
        MeanwhileCase { "paused", [](PasteboardMonitor& m) { m.setPaused(true); }, { SkipReason::paused } },
        MeanwhileCase { "stopped", [](PasteboardMonitor& m) { m.stop(); }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteboardMonitorTest, AReadFinishingAfterTheMonitorIsGoneReportsNothing)
{
    auto other = std::make_unique<PasteboardMonitor>(m_pasteboard, m_excludedApps, m_platform.workspace(),
        m_platform.scheduler(), m_platform.clock(), m_platform.log(), 0.4);
    int reports = 0;
    other->setOnCapture([&](const PasteboardSnapshot&) { ++reports; });
    other->setOnSkip([&](SkipReason) { ++reports; });
    other->start();
    m_monitor.stop();
    m_pasteboard.setOnRead([&](const sim::SimPasteboard::DataRequest&) { other.reset(); });
    copyText("late");
    m_platform.scheduler().advance(1);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace plim
