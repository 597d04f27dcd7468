#include "app/support/StartupFixture.h"
#include "app/launch/InstanceLock.h"

#include "clipboard/HistoryConsent.h"
#include "storage/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::StartupFixture;

const std::map<QString, DefaultsValue> keepHistory {
    { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") },
};

std::vector<ClipSummary> history(const AppEnvironment& environment)
{
    return environment.repository().summaries(std::nullopt, 100, 0);
}

class AppEnvironmentTest : public testing::Test {
protected:
    void startEnvironment(std::map<QString, DefaultsValue> defaults = keepHistory)
    {
        m_environment.reset();
        m_fixture.restart(std::move(defaults));
        m_environment = m_fixture.makeEnvironment();
        QObject::connect(m_environment.get(), &AppEnvironment::historyDidChange, [this] { ++m_changes; });
        m_environment->start();
    }

    void TearDown() override { m_environment.reset(); }

    StartupFixture m_fixture;
    std::unique_ptr<AppEnvironment> m_environment;
    int m_changes = 0;
};

TEST_F(AppEnvironmentTest, ACopyInAnotherApplicationLandsInTheHistory)
{
    startEnvironment();
    m_fixture.sim->workspace().launch(RunningApplication {
        StartupFixture::editorPid, StartupFixture::editorBundle, QStringLiteral("Text Editor") });
    m_fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
    EXPECT_TRUE(m_environment->monitor().isRunning());

    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("meeting moved to 3pm"));
    m_fixture.advance(1.0);

    const std::vector<ClipSummary> clips = history(*m_environment);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].preview, QStringLiteral("meeting moved to 3pm"));
    EXPECT_EQ(clips[0].sourceBundle, StartupFixture::editorBundle);
    EXPECT_GE(m_changes, 1);
    // The file is where the program keeps its data.
    EXPECT_TRUE(QFile::exists(m_fixture.root.plimDataRoot() + QStringLiteral("/plim.sqlite")));
}

TEST_F(AppEnvironmentTest, OwnWritesAreNotRecorded)
{
    startEnvironment();
    m_environment->writer().writeText(QStringLiteral("written by us"));
    m_environment->twoStepPaster().arm(QStringLiteral("a plim"), std::nullopt);
    m_fixture.advance(1.0);
    EXPECT_TRUE(history(*m_environment).empty());
    EXPECT_EQ(m_changes, 0);
}

TEST_F(AppEnvironmentTest, APictureCopyIsQueuedForTextRecognition)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(40, 30)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    ASSERT_EQ(m_fixture.ocrRequests->size(), 1u);
    const int before = m_changes;
    m_fixture.ocrRequests->front().completion(
        TextRecognizer::Result::recognized(QStringLiteral("Invoice 2024")));
    m_fixture.advance(0.1);
    // A finished recognition is a change of the history too.
    EXPECT_GT(m_changes, before);
    EXPECT_EQ(m_environment->repository().clip(history(*m_environment)[0].id)->ocrText,
        QStringLiteral("Invoice 2024"));
}

// What the monitor does for each consent and pause.
struct RecordingCase {
    std::string name;
    QString consent;
    bool paused;
    bool running;
    bool recorded;
};

class AppEnvironmentRecordingTest : public AppEnvironmentTest,
                                    public testing::WithParamInterface<RecordingCase> { };

TEST_P(AppEnvironmentRecordingTest, TheMonitorFollowsConsentAndPause)
{
    const RecordingCase& c = GetParam();
    startEnvironment({ { QStringLiteral("clipboard.historyConsent"), c.consent },
        { QStringLiteral("clipboard.historyPaused"), c.paused } });
    EXPECT_EQ(m_environment->monitor().isRunning(), c.running);
    EXPECT_EQ(m_environment->monitor().isPaused(), c.paused || c.consent != QStringLiteral("keep"));
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("copied"));
    m_fixture.advance(1.0);
    EXPECT_EQ(history(*m_environment).size(), c.recorded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Consent, AppEnvironmentRecordingTest,
    testing::Values(RecordingCase { "keep", QStringLiteral("keep"), false, true, true },
        RecordingCase { "keep_paused", QStringLiteral("keep"), true, true, false },
        RecordingCase { "undecided", QStringLiteral("undecided"), false, false, false },
        RecordingCase { "not_now", QStringLiteral("notNow"), false, false, false },
        RecordingCase { "not_now_paused", QStringLiteral("notNow"), true, false, false }),
    [](const testing::TestParamInfo<RecordingCase>& info) { return info.param.name; });

TEST_F(AppEnvironmentTest, ChangingConsentAndPauseActsAtOnce)
{
    startEnvironment({ { QStringLiteral("clipboard.historyConsent"), QStringLiteral("undecided") } });
    AppSettings& settings = m_environment->settings();
    ASSERT_FALSE(m_environment->monitor().isRunning());

    settings.setHistoryConsent(HistoryConsent::keep);
    EXPECT_TRUE(m_environment->monitor().isRunning());
    EXPECT_FALSE(m_environment->monitor().isPaused());

    settings.setHistoryPaused(true);
    EXPECT_TRUE(m_environment->monitor().isRunning());
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("while paused"));
    m_fixture.advance(1.0);
    EXPECT_TRUE(history(*m_environment).empty());

    settings.setHistoryPaused(false);
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after the pause"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    EXPECT_EQ(history(*m_environment)[0].preview, QStringLiteral("after the pause"));

    settings.setHistoryConsent(HistoryConsent::notNow);
    EXPECT_FALSE(m_environment->monitor().isRunning());
    EXPECT_TRUE(m_environment->monitor().isPaused());
}

TEST_F(AppEnvironmentTest, TheCursorHaloFollowsItsSetting)
{
    startEnvironment({ { QStringLiteral("effects.cursorHalo"), false } });
    EXPECT_FALSE(m_environment->halo().isEnabled());
    m_environment->settings().setShowCursorHalo(true);
    EXPECT_TRUE(m_environment->halo().isEnabled());
    m_environment->settings().setShowCursorHalo(false);
    EXPECT_FALSE(m_environment->halo().isEnabled());
}

TEST_F(AppEnvironmentTest, AnExistingHistoryCountsAsConsentOnAnUpgrade)
{
    // No consent stored and an empty history: the user is asked.
    startEnvironment({});
    EXPECT_EQ(m_environment->settings().historyConsent(), HistoryConsent::undecided);

    startEnvironment();
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("kept from before"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);

    // The same data root with settings that never stored an answer: the history it holds is one.
    startEnvironment({});
    EXPECT_EQ(m_environment->settings().historyConsent(), HistoryConsent::keep);
}

TEST_F(AppEnvironmentTest, ShutdownStopsRecordingAndPruning)
{
    startEnvironment();
    m_environment->shutdown();
    EXPECT_FALSE(m_environment->monitor().isRunning());
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after quit"));
    m_fixture.advance(7200);
    EXPECT_TRUE(history(*m_environment).empty());
    // Settings changes after quit start nothing again.
    m_environment->settings().setHistoryPaused(true);
    m_environment->settings().setHistoryPaused(false);
    EXPECT_FALSE(m_environment->monitor().isRunning());
}

TEST_F(AppEnvironmentTest, DeletingAClipWhoseFilesAreGoneStillRemovesIt)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(20, 20)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    const std::int64_t id = history(*m_environment)[0].id;
    ASSERT_FALSE(m_environment->repository().assets(id).empty());
    ASSERT_TRUE(QDir(m_fixture.root.plimDataRoot() + QStringLiteral("/media")).removeRecursively());

    const int before = m_changes;
    m_environment->deleteClip(id);
    EXPECT_TRUE(history(*m_environment).empty());
    EXPECT_EQ(m_changes, before + 1);
    EXPECT_TRUE(m_fixture.announcer.messages().empty());
}

TEST_F(AppEnvironmentTest, DeletingRemovesTheFilesNoOtherClipNames)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(21, 20)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    const std::int64_t id = history(*m_environment)[0].id;
    const std::vector<ClipAsset> assets = m_environment->repository().assets(id);
    ASSERT_FALSE(assets.empty());
    m_environment->deleteClip(id);
    for (const ClipAsset& asset : assets) {
        EXPECT_FALSE(m_environment->assetStore().exists(asset.relativePath))
            << asset.relativePath.toStdString();
    }
}

// A database that refuses to delete: both destructive operations tell the user and still post.
struct FailureCase {
    std::string name;
    std::function<void(AppEnvironment&, std::int64_t id)> operation;
    QString toast;
};

class AppEnvironmentFailureTest : public AppEnvironmentTest,
                                  public testing::WithParamInterface<FailureCase> { };

TEST_P(AppEnvironmentFailureTest, AFailingDeleteWarnsAndStillPosts)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("stays"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    m_environment->repository().writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE DELETE ON clips BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });

    const int before = m_changes;
    GetParam().operation(*m_environment, history(*m_environment)[0].id);
    EXPECT_EQ(history(*m_environment).size(), 1u);
    EXPECT_EQ(m_changes, before + 1);
    EXPECT_EQ(m_fixture.announcer.messages(), std::vector<QString> { GetParam().toast });
}

INSTANTIATE_TEST_SUITE_P(Operations, AppEnvironmentFailureTest,
    testing::Values(FailureCase { "delete", [](AppEnvironment& e, std::int64_t id) { e.deleteClip(id); },
                        QStringLiteral("Couldn't delete item") },
        FailureCase { "clear",
            [](AppEnvironment& e, std::int64_t) { e.clearHistory(ClipRepository::PinnedClips::included); },
            QStringLiteral("Couldn't clear history") }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(AppEnvironmentTest, ASecondLaunchOnTheSameRootFindsTheLockHeld)
{
    const QString runtime = m_fixture.root.runtimeDir();
    const InstanceLock first = InstanceLock::acquire(runtime, QStringLiteral("app.plim.mac"));
    ASSERT_TRUE(first.isHeld());
    startEnvironment();
    const InstanceLock second = InstanceLock::acquire(runtime, QStringLiteral("app.plim.mac"));
    EXPECT_EQ(second.outcome(), InstanceLock::Outcome::heldElsewhere);
}

// The data folder or the database cannot be opened: the container does not come up at all.
struct StorageCase {
    std::string name;
    std::function<void(const test::TempDataRoot&)> breakStorage;
};

class AppEnvironmentStorageTest : public AppEnvironmentTest,
                                  public testing::WithParamInterface<StorageCase> { };

TEST_P(AppEnvironmentStorageTest, ConstructionThrowsTheStorageError)
{
    GetParam().breakStorage(m_fixture.root);
    EXPECT_THROW(m_fixture.makeEnvironment(), Error);
}

const std::vector<StorageCase> storageCases {
    StorageCase { "data_root_is_a_file",
        [](const test::TempDataRoot& root) {
            QFile file(root.plimDataRoot());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } },
    StorageCase { "database_is_a_folder",
        [](const test::TempDataRoot& root) {
            ASSERT_TRUE(QDir().mkpath(root.plimDataRoot() + QStringLiteral("/plim.sqlite")));
        } },
    StorageCase { "database_is_not_a_database",
        [](const test::TempDataRoot& root) {
            ASSERT_TRUE(QDir().mkpath(root.plimDataRoot()));
            QFile file(root.plimDataRoot() + QStringLiteral("/plim.sqlite"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        } },
};

INSTANTIATE_TEST_SUITE_P(Storage, AppEnvironmentStorageTest, testing::ValuesIn(storageCases),
    [](const testing::TestParamInfo<StorageCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
