// Renders the settings window's pages in the light and the dark look, as the user sees them, and
// checks the pictures for what must be there. Set PLIM_REVIEW_PNG_DIR to a folder outside the
// source tree to keep the pictures for review.
#include "app/support/StartupFixture.h"

#include "app/foundation/Theme.h"
#include "app/kit/KitTestSupport.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"

#include <QDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

struct PageCase {
    std::string name;
    SettingsTab tab;
    Appearance look;
    // Pixels of the accent the page must show at least: the chosen tiles and switches of most
    // pages; the About page's dark look has only its symbols' dots (its logo keeps one colour).
    int minimumAccent = 200;
};

class SettingsReviewPictureTest : public testing::TestWithParam<PageCase> {
protected:
    SettingsReviewPictureTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
    }
    ~SettingsReviewPictureTest() override
    {
        window.reset();
        environment->shutdown();
    }

    // A user who keeps a history: its switch is on.
    test::StartupFixture fixture { { { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") } } };
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

TEST_P(SettingsReviewPictureTest, PageIsDrawnInItsLook)
{
    const PageCase& page = GetParam();
    window->setPalette(test::paletteFor(page.look));
    // Reversal on, so the Scrolling page shows its devices and axes chosen, not greyed out.
    ScrollPreferences preferences = environment->scrollPreferences();
    preferences.isEnabled = true;
    environment->setScrollPreferences(preferences);
    // Screen Recording not yet allowed, so the Privacy page shows its "Set Up…" button.
    fixture.sim->permissions().setScreenCaptureGranted(false);
    window->open(page.tab);
    // The page's content fades in; let it settle on the program's clock.
    fixture.advance(1);
    QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    if (const QString folder = qEnvironmentVariable("PLIM_REVIEW_PNG_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        picture.save(QDir(folder).filePath(QString::fromStdString("settings-" + page.name + ".png")));
    }

    const double lightness = test::meanLightness(picture, 4);
    if (page.look == Appearance::dark) {
        EXPECT_LT(lightness, 0.4) << "a dark page is mostly dark";
    } else {
        EXPECT_GT(lightness, 0.6) << "a light page is mostly light";
    }
    // The selected sidebar row, the chosen tiles and the switches carry the look's accent.
    const QColor accent = Theme::accent().color(page.look);
    EXPECT_GT(test::pixelsNear(picture, accent, 12), page.minimumAccent) << "too little of the accent";
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsReviewPictureTest,
    testing::Values(PageCase { "plimming-light", SettingsTab::plimming, Appearance::light },
        PageCase { "plimming-dark", SettingsTab::plimming, Appearance::dark },
        PageCase { "keys-light", SettingsTab::keys, Appearance::light },
        PageCase { "keys-dark", SettingsTab::keys, Appearance::dark },
        PageCase { "history-light", SettingsTab::history, Appearance::light },
        PageCase { "history-dark", SettingsTab::history, Appearance::dark },
        PageCase { "scrolling-light", SettingsTab::scrolling, Appearance::light },
        PageCase { "scrolling-dark", SettingsTab::scrolling, Appearance::dark },
        PageCase { "comments-light", SettingsTab::comments, Appearance::light },
        PageCase { "comments-dark", SettingsTab::comments, Appearance::dark },
        PageCase { "privacy-light", SettingsTab::privacy, Appearance::light },
        PageCase { "privacy-dark", SettingsTab::privacy, Appearance::dark },
        PageCase { "about-light", SettingsTab::about, Appearance::light },
        PageCase { "about-dark", SettingsTab::about, Appearance::dark, 30 }),
    [](const testing::TestParamInfo<PageCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace plim
