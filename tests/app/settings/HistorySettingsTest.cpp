/*
 * Exercises the history settings at three depths: static functions of SettingsModel and
 * HistoryPane on plain values, a SettingsModel driven directly over a simulated desktop, and the
 * page's own widgets in an open window. Changes are followed into the retention service, the
 * exclusion list, the clip repository and the simulated defaults. Clearing and pruning finish in
 * the background, so their results are read after fixture.advance(). HistoryPaneTest builds on
 * HistorySettingsTest and adds the window.
 */
#include "app/support/StartupFixture.h"

#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/StatusPill.h"
#include "app/settings/HistoryPane.h"
#include "app/settings/SettingsModel.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include "model/JsonReader.h"
#include "security/ExcludedApps.h"
#include "security/RetentionService.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using test::StartupFixture;

// One row of the table: a policy as someone might set it and the policy that validation must make
// of it. The fields of a policy are given in the order days, unpinned items, media bytes.
struct PolicyCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
    // to differ from row to row.
    std::string name;
    RetentionPolicy given;
    RetentionPolicy kept;
};

class ValidPolicyTest : public testing::TestWithParam<PolicyCase> { };

TEST_P(ValidPolicyTest, OnlyLimitsTheWindowOffersAreKept)
{
    EXPECT_EQ(SettingsModel::validPolicy(GetParam().given), GetParam().kept);
}

// Apart from the defaults, each row changes one field, so a failure points at one limit. Days and
// items move to the nearest bound: 400 days become 365 and 50001 items become 50000. A media limit
// of zero or less goes back to 2147483648 instead of to the smallest choice.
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

// The sizes are powers of 1024: 536870912 is 512 x 1024 x 1024, and 10737418240 is 10 x 1024 x
// 1024 x 1024. Their order matters too, because the page's menu is addressed by index.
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
        // Copies are attributed to the frontmost application, so the editor has to be in front
        // before copy() is used. The exclusion test relies on this.
        fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
    }

    ~HistorySettingsTest() override
    {
        model.reset();
        environment->shutdown();
    }

    // Puts text on the simulated clipboard and lets a second pass, so that the recorder has had
    // time to notice the change before the test looks at the clips.
    void copy(const QString& text)
    {
        fixture.sim->pasteboard().setClipboardText(text);
        fixture.advance(1.0);
    }

    // Reads the policy from the raw stored bytes, bypassing the model and the retention service,
    // so it proves what was written. With nothing stored it gives a default-constructed policy.
    RetentionPolicy storedPolicy() const
    {
        const std::optional<QByteArray> data = fixture.sim->defaults().dataValue(u"storage.retentionPolicy"_s);
        return data ? RetentionPolicy::fromJson(JsonReader::parseBytes(*data)) : RetentionPolicy {};
    }

    // Queries the repository afresh on each call, up to 100 clips from the start, so a result
    // reflects the moment it was asked for.
    std::vector<ClipSummary> clips() const { return environment->repository().summaries(std::nullopt, 100, 0); }

    // The user has agreed to keep a history.
    StartupFixture fixture { { { u"clipboard.historyConsent"_s, u"keep"_s } } };
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsModel> model;
};

TEST_F(HistorySettingsTest, LimitsAreStoredValidAndReadBackByTheStore)
{
    // All three fields are out of range at once, and each must be corrected: 0 days to 1, 70000
    // items to 50000, -5 bytes to the default media limit.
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
    // Summaries come newest first, so back() is the earlier copy, the one whose text says it
    // should stay.
    environment->repository().setPinned(clips().back().id, true);
    // The copies and the pin went past the model, so it is told to read its count again.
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
    // No refresh() is called here: finishing the clear has to bring the count up to date by
    // itself.
    EXPECT_EQ(model->clipCount(), 1); // refreshed
    EXPECT_GE(changes, 1);

    // Kept for comparison, because clearing the clips, even the pinned ones, must leave the limits
    // and the exclusion list as they were.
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
    // One clip is far below both the 100 items and the media limit, so only its age can get it
    // removed.
    model->setRetentionPolicy({ 1, 100, 2147483648 });
    // The clip is now three days old against a limit of one day.
    fixture.sim->clock().setNow(fixture.sim->clock().now().addingSeconds(3 * 86400.0)); // three days later
    model->applyLimitsNow();
    EXPECT_EQ(model->clipCount(), 1); // not on the caller's turn
    fixture.advance(0.1);
    EXPECT_TRUE(clips().empty());
    EXPECT_EQ(model->clipCount(), 0);
}

TEST_F(HistorySettingsTest, RemovedOrRestoredAppsAreStoredAndAnExcludedAppsCopyIsNotRecorded)
{
    // The editor is in front, so the copy that follows comes from an excluded application.
    model->excludeApplications({ StartupFixture::editorBundle });
    copy(u"secret from the editor"_s);
    EXPECT_TRUE(clips().empty());

    model->removeExcludedApp(StartupFixture::editorBundle);
    EXPECT_FALSE(model->excludedBundleIDs().contains(StartupFixture::editorBundle));
    copy(u"now it counts"_s);
    ASSERT_EQ(clips().size(), 1u);

    // One default is taken out first, so that restoring has something to put back.
    model->removeExcludedApp(ExcludedApps::defaultBundleIDs().front());
    model->restoreDefaultExcludedApps();
    QStringList defaults = ExcludedApps::defaultBundleIDs();
    // The model lists its identifiers sorted, so the defaults are sorted before they are compared.
    std::sort(defaults.begin(), defaults.end());
    EXPECT_EQ(model->excludedBundleIDs(), defaults);
    EXPECT_EQ(ExcludedApps(fixture.sim->defaults()).bundleIDs(), defaults);
}

TEST(HistoryPaneWordsTest, BarsUnitsAndSizes)
{
    EXPECT_EQ(HistoryPane::dayUnit(1), u"day"_s);
    EXPECT_EQ(HistoryPane::dayUnit(2), u"days"_s);
    EXPECT_EQ(HistoryPane::meterFill(std::nullopt), 0);
    // NaN fails every ordered comparison, so a plain clamp to 0 and 1 would let it through; it has
    // to be caught separately.
    EXPECT_EQ(HistoryPane::meterFill(std::nan("")), 0);
    EXPECT_EQ(HistoryPane::meterFill(-0.5), 0);
    EXPECT_EQ(HistoryPane::meterFill(3.0), 1);
    EXPECT_EQ(HistoryPane::meterWidth(0, 200), 0); // nothing kept: no minimum
    // The true width would be 200 / 5000 = 0.04, too little to see, so any fill above zero gets at
    // least 5.
    EXPECT_EQ(HistoryPane::meterWidth(1.0 / 5000, 200), 5); // one clip of 5,000 still shows
    EXPECT_EQ(HistoryPane::meterWidth(0.5, 200), 100);
    EXPECT_FALSE(HistoryPane::meterWarns(0.9)); // 90 % is still the accent
    EXPECT_TRUE(HistoryPane::meterWarns(0.91));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    std::vector<QString> sizes;
    for (const std::int64_t bytes : SettingsModel::mediaLimitChoices()) {
        sizes.push_back(HistoryPane::byteSize(bytes, english));
    }
    EXPECT_EQ(sizes, (std::vector<QString> { u"512 MB"_s, u"1 GB"_s, u"2 GB"_s, u"5 GB"_s, u"10 GB"_s }));
    EXPECT_EQ(HistoryPane::clipCount(5000, english), u"5,000"_s);
    // 2684354560 / 1073741824 = 2.5, so a fraction is shown where there is one, while the round
    // sizes above carry none. The German locale below changes the decimal sign only.
    EXPECT_EQ(HistoryPane::byteSize(2684354560, english), u"2.5 GB"_s);
    EXPECT_EQ(HistoryPane::byteSize(0, english), u"0 bytes"_s);
    EXPECT_EQ(HistoryPane::byteSize(2684354560, QLocale(QLocale::German, QLocale::Germany)), u"2,5 GB"_s);
}

// Adds an open window to the history fixture. The window has a model of its own over the same
// environment, apart from the inherited one, so tests of the page use windowModel().
class HistoryPaneTest : public HistorySettingsTest {
protected:
    HistoryPaneTest()
    {
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
        window->open(SettingsTab::history);
    }
    // This runs before the base destructor, so the window is gone by the time the environment
    // shuts down.
    ~HistoryPaneTest() override { window.reset(); }

    HistoryPane* pane() { return dynamic_cast<HistoryPane*>(window->view()->pane()); }
    SettingsModel* windowModel() { return &window->model(); }

    std::unique_ptr<SettingsWindow> window;
};

TEST_F(HistoryPaneTest, TheSwitchPausesAndResumesRecording)
{
    ASSERT_NE(pane(), nullptr);
    // On from the start because the fixture's defaults already hold the consent to keep a history.
    EXPECT_TRUE(pane()->recordingSwitch()->isOn());
    EXPECT_EQ(pane()->recordingTitleLabel()->text(), u"Saving copies"_s);
    EXPECT_EQ(pane()->recordingPill()->text(), u"Recording"_s);
    EXPECT_TRUE(pane()->recordingDescriptionLabel()->text().startsWith(u"Every copy lands in the history (Super+Shift+V)"_s))
        << pane()->recordingDescriptionLabel()->text().toStdString();

    pane()->recordingSwitch()->click();
    EXPECT_EQ(environment->settings().historyRecording(), HistoryRecording::paused);
    EXPECT_EQ(pane()->recordingTitleLabel()->text(), u"History is paused"_s);
    EXPECT_EQ(pane()->recordingPill()->text(), u"Paused"_s);
    copy(u"while paused"_s);
    EXPECT_TRUE(clips().empty());

    pane()->recordingSwitch()->click();
    copy(u"after resuming"_s);
    // Exactly one clip: the text copied during the pause must not be recorded late, once recording
    // resumes.
    EXPECT_EQ(clips().size(), 1u);
}

TEST_F(HistoryPaneTest, SteppersAndTheMediaMenuOfferOnlyValidLimits)
{
    QSpinBox* days = pane()->daysStepper();
    QSpinBox* items = pane()->itemsStepper();
    EXPECT_EQ(days->value(), 30);
    EXPECT_EQ(items->value(), 5000);
    // Values beyond the range end at its nearest bound, 0 at 1 and 1000 at 365. The same holds for
    // 50 items below, which become 100.
    days->setValue(0);
    EXPECT_EQ(windowModel()->retentionPolicy().maxAgeDays, 1);
    EXPECT_EQ(pane()->daysValue()->text(), u"1"_s);
    days->setValue(1000);
    EXPECT_EQ(windowModel()->retentionPolicy().maxAgeDays, 365);
    // One step is 500 items, from 5000 to 5500.
    items->stepUp();
    EXPECT_EQ(windowModel()->retentionPolicy().maxUnpinnedCount, 5500);
    items->setValue(50);
    EXPECT_EQ(windowModel()->retentionPolicy().maxUnpinnedCount, 100);

    QComboBox* media = pane()->mediaLimit();
    EXPECT_EQ(media->count(), 5);
    EXPECT_EQ(media->currentIndex(), 2); // 2 GB
    // The signal is sent by hand because setCurrentIndex() does not emit activated(), which Qt
    // keeps for a choice made by the user.
    media->activated(0);
    EXPECT_EQ(windowModel()->retentionPolicy().maxMediaBytes, 536870912);
    EXPECT_EQ(environment->retention().policy().maxMediaBytes, 536870912);
    // A stored limit that is not offered selects nothing.
    windowModel()->setRetentionPolicy({ 30, 5000, 3000000000 });
    // Validation keeps the positive 3000000000, but no row of the menu matches it, and -1 is how a
    // QComboBox says that nothing is selected.
    EXPECT_EQ(media->currentIndex(), -1);
}

TEST_F(HistoryPaneTest, ClearingAsksFirstAndCancelKeepsEverything)
{
    copy(u"one"_s);
    copy(u"two"_s);
    // Empty means that the user cancelled. The handler captures this variable by reference, so the
    // assignment further down changes the reply without a new handler.
    std::optional<ClipRepository::PinnedClips> answer;
    int asked = 0;
    pane()->confirmClear = [&](QWidget*) {
        ++asked;
        return answer;
    };
    pane()->clearButton()->click();
    fixture.advance(0.1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(clips().size(), 2u);

    answer = ClipRepository::PinnedClips::included;
    pane()->clearButton()->click();
    // Checked before time advances, while the clear is still waiting; a second click cannot start
    // another one.
    EXPECT_FALSE(pane()->clearButton()->isEnabled()); // while it runs
    fixture.advance(0.1);
    EXPECT_TRUE(clips().empty());
    EXPECT_TRUE(pane()->clearButton()->isEnabled());
    EXPECT_EQ(pane()->itemsValue()->text(), u"0"_s);
}

TEST_F(HistoryPaneTest, ChipsFollowTheNeverRecordedList)
{
    // Chips taken away go at the next turn of the event loop; until then they are hidden.
    const auto chipButtons = [&] {
        QList<QToolButton*> shown;
        for (QToolButton* button : pane()->chips()->findChildren<QToolButton*>()) {
            if (button->isVisibleTo(pane())) {
                shown.append(button);
            }
        }
        return shown;
    };
    const QStringList before = windowModel()->excludedBundleIDs();
    fixture.advance(0.1);
    ASSERT_EQ(int(chipButtons().size()), before.size());
    QToolButton* first = chipButtons().front();
    // Read before the click, because the button goes away with its chip afterwards.
    const QString removed = first->property("bundleID").toString();
    first->click();
    EXPECT_FALSE(windowModel()->excludedBundleIDs().contains(removed));
    fixture.advance(0.1);
    EXPECT_EQ(int(chipButtons().size()), before.size() - 1);
    // This brings back the starting list in full, since the test began with the defaults.
    pane()->restoreAppsButton()->click();
    EXPECT_EQ(windowModel()->excludedBundleIDs(), before);

    int offered = 0;
    // Replaces the dialog, so the button can be clicked without anything blocking on a window.
    windowModel()->chooseApplications = [&](const std::vector<ExcludedAppChoice>&) {
        ++offered;
        return std::optional<QStringList>(QStringList { StartupFixture::editorBundle });
    };
    pane()->addAppButton()->click();
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(windowModel()->excludedBundleIDs().contains(StartupFixture::editorBundle));
    pane()->autoPasteRow()->toggle()->click();
    EXPECT_FALSE(environment->settings().autoPaste());
}

TEST_F(HistoryPaneTest, ChipsShowTheNameAndIconOfTheEntryAndTheIdOnlyWithoutOne)
{
    // KeePassXC is installed, with an icon of its own; keepass2 is not.
    const QString applications = fixture.root.dataHome() + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(applications));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    const QString iconPath = fixture.root.dataHome() + u"/keepassxc.png"_s;
    ASSERT_TRUE(picture.save(iconPath));
    // The file name without its .desktop ending is the identifier the chip is looked up by, so the
    // two have to agree. The window was opened before this file existed, which means that the
    // chips already on the page do not know the entry.
    QFile entry(applications + u"/org.keepassxc.KeePassXC.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // An absolute path is a valid Icon value, which keeps the test independent of the installed
    // icon themes.
    entry.write("[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=keepassxc\nIcon=" + iconPath.toUtf8() + "\n");
    entry.close();
    // The chips are made again when the list changes.
    windowModel()->removeExcludedApp(u"keepass2"_s);
    windowModel()->restoreDefaultExcludedApps();
    fixture.advance(0.1);

    const auto chipOf = [&](const QString& bundleID) -> QWidget* {
        for (QWidget* chip : pane()->chips()->findChildren<QWidget*>(u"appChip"_s, Qt::FindDirectChildrenOnly)) {
            // Replaced chips linger, hidden, with the same tool tip until they are deleted, so the
            // visibility test picks the current one.
            if (chip->isVisibleTo(pane()) && chip->toolTip() == bundleID) {
                return chip;
            }
        }
        return nullptr;
    };
    const auto texts = [](QWidget* chip) {
        QStringList shown;
        for (QLabel* label : chip->findChildren<QLabel*>()) {
            // A label that shows a picture has no text and would otherwise add an empty string to
            // the list.
            if (!label->text().isEmpty()) {
                shown << label->text();
            }
        }
        return shown;
    };
    QWidget* installed = chipOf(u"org.keepassxc.KeePassXC"_s);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(texts(installed), QStringList { u"KeePassXC"_s });
    const QLabel* icon = installed->findChild<QLabel*>(u"appChipIcon"_s);
    ASSERT_NE(icon, nullptr);
    // The picture is one flat colour, so scaling it down does not change the colour of a pixel
    // inside it.
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(8, 8), QColor(Qt::darkGreen));

    QWidget* missing = chipOf(u"keepass2"_s);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(texts(missing), QStringList { u"keepass2"_s });
    // Without an entry the icon label is left out altogether, not merely left blank.
    EXPECT_EQ(missing->findChild<QLabel*>(u"appChipIcon"_s), nullptr);
}

} // namespace
} // namespace plim
