#include "app/support/StartupFixture.h"

#include "app/settings/SettingsModel.h"
#include "model/JsonReader.h"
#include "security/ExcludedApps.h"
#include "security/RetentionService.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using test::StartupFixture;

struct PolicyCase {
    std::string name;
    RetentionPolicy given;
    RetentionPolicy kept;
};

class ValidPolicyTest : public testing::TestWithParam<PolicyCase> { };

TEST_P(ValidPolicyTest, OnlyLimitsTheWindowOffersAreKept)
{
    EXPECT_EQ(SettingsModel::validPolicy(GetParam().given), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, ValidPolicyTest,
    testing::Values(PolicyCase { "defaults", { 30, 5000, 2147483648 }, { 30, 5000, 2147483648 } },
        PolicyCase { "no_days", { 0, 5000, 2147483648 }, { 1, 5000, 2147483648 } },
        PolicyCase { "negative_days", { -3, 5000, 2147483648 }, { 1, 5000, 2147483648 } },
        PolicyCase { "more_than_a_year", { 400, 5000, 2147483648 }, { 365, 5000, 2147483648 } },
        PolicyCase { "too_few_items", { 30, 0, 2147483648 }, { 30, 100, 2147483648 } },
        PolicyCase { "too_many_items", { 30, 50001, 2147483648 }, { 30, 50000, 2147483648 } },
        PolicyCase { "no_media", { 30, 5000, 0 }, { 30, 5000, 2147483648 } },
        PolicyCase { "negative_media", { 30, 5000, -1 }, { 30, 5000, 2147483648 } },
        // A positive limit set elsewhere stays, even when the window does not offer it.
        PolicyCase { "unoffered_media", { 30, 5000, 3000000000 }, { 30, 5000, 3000000000 } }),
    [](const testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST(MediaLimitChoicesTest, FiveSizesInMebibytes)
{
    EXPECT_EQ(SettingsModel::mediaLimitChoices(),
        (std::vector<std::int64_t> { 536870912, 1073741824, 2147483648, 5368709120, 10737418240 }));
}

class HistorySettingsTest : public testing::Test {
protected:
    HistorySettingsTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        model = std::make_unique<SettingsModel>(*environment, nullptr);
        fixture.sim->workspace().launch(RunningApplication {
            StartupFixture::editorPid, StartupFixture::editorBundle, u"Text Editor"_s });
        fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
    }

    ~HistorySettingsTest() override
    {
        model.reset();
        environment->shutdown();
    }

    void copy(const QString& text)
    {
        fixture.sim->pasteboard().setClipboardText(text);
        fixture.advance(1.0);
    }

    RetentionPolicy storedPolicy() const
    {
        const std::optional<QByteArray> data = fixture.sim->defaults().dataValue(u"storage.retentionPolicy"_s);
        return data ? RetentionPolicy::fromJson(JsonReader::parseBytes(*data)) : RetentionPolicy {};
    }

    std::vector<ClipSummary> clips() const { return environment->repository().summaries(std::nullopt, 100, 0); }

    // The user has agreed to keep a history.
    StartupFixture fixture { { { u"clipboard.historyConsent"_s, u"keep"_s } } };
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsModel> model;
};

TEST_F(HistorySettingsTest, LimitsAreStoredValidAndReadBackByTheStore)
{
    model->setRetentionPolicy({ 0, 70000, -5 });
    const RetentionPolicy expected { 1, 50000, 2147483648 };
    EXPECT_EQ(model->retentionPolicy(), expected);
    EXPECT_EQ(environment->retention().policy(), expected);
    EXPECT_EQ(storedPolicy(), expected);
    model->setRetentionPolicy({ 7, 5500, 536870912 });
    EXPECT_EQ(storedPolicy(), (RetentionPolicy { 7, 5500, 536870912 }));
}

TEST_F(HistorySettingsTest, ClearingRunsOffTheMainThreadAndKeepsPinnedClipsWhenAsked)
{
    copy(u"keep me pinned"_s);
    copy(u"let me go"_s);
    ASSERT_EQ(clips().size(), 2u);
    environment->repository().setPinned(clips().back().id, true);
    model->refresh();
    EXPECT_EQ(model->clipCount(), 2);
    int changes = 0;
    QObject::connect(environment.get(), &AppEnvironment::historyDidChange, [&] { ++changes; });

    model->clearHistory(ClipRepository::PinnedClips::excluded);
    // Nothing has been removed on the caller's turn: the work waits for the background.
    EXPECT_TRUE(model->isClearing());
    EXPECT_EQ(clips().size(), 2u);
    fixture.advance(0.1);
    EXPECT_FALSE(model->isClearing());
    ASSERT_EQ(clips().size(), 1u);
    EXPECT_EQ(clips()[0].preview, u"keep me pinned"_s);
    EXPECT_EQ(model->clipCount(), 1); // refreshed
    EXPECT_GE(changes, 1);

    const RetentionPolicy policy = model->retentionPolicy();
    const QStringList excluded = model->excludedBundleIDs();
    model->clearHistory(ClipRepository::PinnedClips::included);
    fixture.advance(0.1);
    EXPECT_TRUE(clips().empty());
    EXPECT_EQ(model->clipCount(), 0);
    EXPECT_EQ(model->retentionPolicy(), policy);
    EXPECT_EQ(model->excludedBundleIDs(), excluded);
}

TEST_F(HistorySettingsTest, ApplyNowPrunesToTheStoredLimitsAndRefreshes)
{
    copy(u"an old copy"_s);
    model->refresh();
    ASSERT_EQ(model->clipCount(), 1);
    model->setRetentionPolicy({ 1, 100, 2147483648 });
    fixture.sim->clock().setNow(fixture.sim->clock().now().addingSeconds(3 * 86400.0)); // three days later
    model->applyLimitsNow();
    EXPECT_EQ(model->clipCount(), 1); // not on the caller's turn
    fixture.advance(0.1);
    EXPECT_TRUE(clips().empty());
    EXPECT_EQ(model->clipCount(), 0);
}

TEST_F(HistorySettingsTest, RemovedOrRestoredAppsAreStoredAndAnExcludedAppsCopyIsNotRecorded)
{
    model->excludeApplications({ StartupFixture::editorBundle });
    copy(u"secret from the editor"_s);
    EXPECT_TRUE(clips().empty());

    model->removeExcludedApp(StartupFixture::editorBundle);
    EXPECT_FALSE(model->excludedBundleIDs().contains(StartupFixture::editorBundle));
    copy(u"now it counts"_s);
    ASSERT_EQ(clips().size(), 1u);

    model->removeExcludedApp(ExcludedApps::defaultBundleIDs().front());
    model->restoreDefaultExcludedApps();
    QStringList defaults = ExcludedApps::defaultBundleIDs();
    std::sort(defaults.begin(), defaults.end());
    EXPECT_EQ(model->excludedBundleIDs(), defaults);
    EXPECT_EQ(ExcludedApps(fixture.sim->defaults()).bundleIDs(), defaults);
}

} // namespace
} // namespace plim
