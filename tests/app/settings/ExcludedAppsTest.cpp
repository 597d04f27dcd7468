/*
 * Follows the choice of applications to exclude from the list of candidates to the stored result.
 * The first test gives excludedAppChoices() fixed lists, the model tests replace the chooser with
 * a canned answer and read back the model, the environment and the defaults, and the last one
 * ticks rows in the real picker. The model tests need their two hooks, installedApplications and
 * chooseApplications, set before pickExcludedApp() is called, so that the outcome depends neither
 * on the machine's own applications nor on an open dialog.
 */
#include "app/support/StartupFixture.h"

#include "app/settings/ExcludedAppChoices.h"
#include "app/settings/ExcludedAppPicker.h"
#include "app/settings/SettingsModel.h"
#include "security/ExcludedApps.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using Installed = DesktopApplicationDirectory::Installed;

// Builds a process record from the three fields these tests vary. Identifier and name are optional
// because the list has to cope with a process that lacks either one.
RunningApplication running(ProcessId pid, std::optional<QString> id, std::optional<QString> name)
{
    RunningApplication application;
    application.processIdentifier = pid;
    application.bundleIdentifier = std::move(id);
    application.localizedName = std::move(name);
    return application;
}

TEST(ExcludedAppChoicesTest, RunningFirstThenInstalledEachOnceWithoutTheExcluded)
{
    // Terminated but also installed, so it must not count as running and yet has to appear among
    // the installed applications.
    RunningApplication gone = running(7, u"org.example.Gone"_s, u"Gone"_s);
    gone.isTerminated = true;
    const std::vector<RunningApplication> apps {
        running(1, u"org.gnome.TextEditor"_s, u"Text Editor"_s),
        running(2, std::nullopt, u"No Identifier"_s), // cannot be excluded
        running(3, u"firefox"_s, std::nullopt), // named by its entry
        running(4, u"xterm"_s, u" "_s), // no entry, no name: its identifier
        running(5, u"org.keepassxc.KeePassXC"_s, u"KeePassXC"_s), // already excluded
        running(6, u"org.gnome.TextEditor"_s, u"Text Editor"_s), // a second window's process
        gone,
    };
    const std::vector<Installed> installed { { u"firefox"_s, u"Firefox"_s }, { u"org.gnome.TextEditor"_s, u"Text Editor"_s },
        { u"btop"_s, u"btop"_s }, { u"org.gnome.Calculator"_s, u"Calculator"_s }, { u"org.example.Gone"_s, u"Gone"_s } };
    // Running applications come first in name order, so Firefox precedes Text Editor although it
    // was passed after it. Among the installed ones btop precedes Calculator, where a
    // case-sensitive sort would put the lower-case name last. The two Text Editor processes share
    // one identifier and give one entry.
    const std::vector<ExcludedAppChoice> expected {
        { u"firefox"_s, u"Firefox"_s, true },
        { u"org.gnome.TextEditor"_s, u"Text Editor"_s, true },
        { u"xterm"_s, u"xterm"_s, true },
        { u"btop"_s, u"btop"_s, false },
        { u"org.gnome.Calculator"_s, u"Calculator"_s, false },
        { u"org.example.Gone"_s, u"Gone"_s, false },
    };
    EXPECT_EQ(excludedAppChoices(apps, installed, { u"org.keepassxc.KeePassXC"_s }), expected);
}

class ExcludedAppsModelTest : public testing::Test {
protected:
    ExcludedAppsModelTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        model = std::make_unique<SettingsModel>(*environment, nullptr);
        // A fixed pair replaces the lookup of installed applications. Text Editor is also launched
        // below, so it is found both ways and has to be offered once, as running.
        model->installedApplications = [] {
            return std::vector<Installed> { { u"org.gnome.Calculator"_s, u"Calculator"_s },
                { u"org.gnome.TextEditor"_s, u"Text Editor"_s } };
        };
        fixture.sim->workspace().launch(running(41, u"org.gnome.TextEditor"_s, u"Text Editor"_s));
    }

    ~ExcludedAppsModelTest() override
    {
        // The model holds on to the environment it was given, so it is released before the
        // shutdown.
        model.reset();
        environment->shutdown();
    }

    // Answers the chooser with `answer` and keeps what it was offered.
    void answer(std::optional<QStringList> answer)
    {
        // The reply is captured by value because the parameter is gone by the time the model calls
        // the chooser.
        model->chooseApplications = [this, answer](const std::vector<ExcludedAppChoice>& choices) {
            offered = choices;
            return answer;
        };
    }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsModel> model;
    std::vector<ExcludedAppChoice> offered;
};

TEST_F(ExcludedAppsModelTest, ChosenApplicationsAreStoredAndListedSorted)
{
    const QStringList before = model->excludedBundleIDs();
    // The empty identifier has to be dropped, and the other two are given out of order to show
    // that the stored list is sorted.
    answer(QStringList { u"org.gnome.TextEditor"_s, u""_s, u"org.gnome.Calculator"_s });
    int changes = 0;
    QObject::connect(model.get(), &SettingsModel::changed, [&] { ++changes; });
    model->pickExcludedApp();

    // Asserted, since the next lines index the vector.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], (ExcludedAppChoice { u"org.gnome.TextEditor"_s, u"Text Editor"_s, true }));
    EXPECT_EQ(offered[1], (ExcludedAppChoice { u"org.gnome.Calculator"_s, u"Calculator"_s, false }));
    QStringList expected = before + QStringList { u"org.gnome.Calculator"_s, u"org.gnome.TextEditor"_s };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(model->excludedBundleIDs(), expected);
    EXPECT_EQ(environment->excludedApps().bundleIDs(), expected);
    // At least one signal is needed for views to refresh; the exact number per pick is left open.
    EXPECT_GE(changes, 1);
    // Stored: a new reader of the settings sees them.
    EXPECT_TRUE(ExcludedApps(fixture.sim->defaults()).isExcluded(u"org.gnome.Calculator"_s));
    // The copies of the running editor are no longer recorded.
    EXPECT_TRUE(environment->excludedApps().isExcluded(u"org.gnome.TextEditor"_s));

    // Offered again, what is excluded is no longer among the choices.
    answer(std::nullopt);
    model->pickExcludedApp();
    // The vector still held the two entries of the first pick, so finding it empty shows that the
    // chooser was called again with nothing left to offer.
    EXPECT_TRUE(offered.empty());
}

TEST_F(ExcludedAppsModelTest, CancelOrAnAlreadyExcludedChoiceChangesNothing)
{
    const QStringList before = model->excludedBundleIDs();
    // The second half picks before.front(), which needs a non-empty starting list.
    ASSERT_FALSE(before.isEmpty());
    answer(std::nullopt);
    model->pickExcludedApp();
    EXPECT_EQ(model->excludedBundleIDs(), before);
    // Picking an identifier that is already listed must not add it twice.
    answer(QStringList { before.front() });
    model->pickExcludedApp();
    EXPECT_EQ(model->excludedBundleIDs(), before);
    EXPECT_EQ(environment->excludedApps().bundleIDs(), before);
}

TEST(ExcludedAppPickerTest, TickedApplicationsAreChosenAndNothingTickedCannotBeConfirmed)
{
    ExcludedAppPicker picker({ { u"firefox"_s, u"Firefox"_s, true }, { u"btop"_s, u"btop"_s, false },
        { u"org.gnome.Calculator"_s, u"Calculator"_s, false } });
    ASSERT_EQ(picker.list()->count(), 3);
    // Running applications carry a suffix on the label, while chosen() below answers with
    // identifiers, so the suffix stays out of the result.
    EXPECT_EQ(picker.list()->item(0)->text(), u"Firefox \u2014 running"_s);
    EXPECT_EQ(picker.list()->item(1)->text(), u"btop"_s);
    EXPECT_FALSE(picker.excludeButton()->isEnabled());
    // The last row is ticked before the first, yet chosen() answers in list order: firefox, then
    // the calculator.
    picker.list()->item(2)->setCheckState(Qt::Checked);
    picker.list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(picker.excludeButton()->isEnabled());
    EXPECT_EQ(picker.chosen(), (QStringList { u"firefox"_s, u"org.gnome.Calculator"_s }));
    // The button has to follow the ticks down as well as up, so unticking the last one disables it
    // again.
    picker.list()->item(0)->setCheckState(Qt::Unchecked);
    picker.list()->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(picker.excludeButton()->isEnabled());
}

} // namespace
} // namespace plim
