#include "app/support/StartupFixture.h"

#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/StatusPill.h"
#include "app/settings/PrivacyPane.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

class PrivacyPaneTest : public testing::Test {
protected:
    PrivacyPaneTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
    }
    ~PrivacyPaneTest() override
    {
        window.reset();
        environment->shutdown();
    }

    PrivacyPane* pane() { return dynamic_cast<PrivacyPane*>(window->view()->pane()); }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(PrivacyPaneTest, CardsShowTheLiveStateReadAgainAtEachOpening)
{
    fixture.sim->permissions().setTrusted(false);
    window->open(SettingsTab::privacy);
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->pill(Permission::accessibility)->text(), u"Off \u2014 Plim can't aim"_s);
    EXPECT_EQ(pane()->card(Permission::accessibility)->accessibleName(), u"Accessibility, required, off"_s);
    EXPECT_FALSE(pane()->setUpButton(Permission::accessibility)->isHidden());
    std::vector<Permission> guided;
    window->model().openPermissionGuide = [&](Permission permission) { guided.push_back(permission); };
    pane()->setUpButton(Permission::accessibility)->click();
    EXPECT_EQ(guided, std::vector<Permission> { Permission::accessibility });

    // Granted in the desktop's settings meanwhile: the next opening shows it.
    fixture.sim->permissions().setTrusted(true);
    window->close();
    window->open(SettingsTab::privacy);
    EXPECT_EQ(pane()->pill(Permission::accessibility)->text(), u"Allowed"_s);
    EXPECT_TRUE(pane()->setUpButton(Permission::accessibility)->isHidden());
    EXPECT_EQ(pane()->card(Permission::accessibility)->accessibleName(), u"Accessibility, required, allowed"_s);
}

TEST_F(PrivacyPaneTest, TheWordsSayOnlyWhatHoldsHere)
{
    const QString withCopy = PrivacyPane::accessibilityExplanation(true);
    const QString without = PrivacyPane::accessibilityExplanation(false);
    EXPECT_TRUE(withCopy.contains(u"ask an app that shares nothing to copy (Ctrl+C)"_s)) << withCopy.toStdString();
    EXPECT_FALSE(without.contains(u"ask an app"_s));
    // Every key press reaches the program here; it must not claim to hear only its own keys.
    EXPECT_TRUE(without.endsWith(u"Plim sees the keys you press only to notice its own, and never logs or stores them."_s));
    window->open(SettingsTab::privacy);
    environment->settings().setAskAppToCopy(false);
    EXPECT_EQ(pane()->explanation(Permission::accessibility)->text(), without);
    pane()->revealButton()->click();
    EXPECT_EQ(fixture.sim->workspace().revealedFiles(), (std::vector<std::vector<QString>> { { environment->paths().root } }));
}

} // namespace
} // namespace plim
