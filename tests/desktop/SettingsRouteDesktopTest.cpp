// The settings window reached from outside the running program: a later start of plim with
// "--settings=<page>" hands its request over and ends, and the running program shows its one
// settings window on that page in front of the application the user was in. Runs inside the
// virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::activeWindowName;
using test::runToEnd;
using test::waitFor;

class SettingsRouteDesktopTest : public test::PlimProgramFixture {
protected:
    SettingsRouteDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // The settings windows the X server has mapped.
    static int mappedSettingsWindows()
    {
        // xdotool's search gives up, finding nothing, when a window goes away while it walks them
        // (a menu or a tooltip closing): a search that found none is made again.
        int windows = 0;
        for (int attempt = 0; attempt < 3 && windows == 0; ++attempt) {
            const QByteArray found = runToEnd(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Plim Settings$") })
                                         .value_or(QByteArray());
            for (const QByteArray& line : found.split('\n')) {
                windows += line.trimmed().isEmpty() ? 0 : 1;
            }
        }
        return windows;
    }
};

TEST_F(SettingsRouteDesktopTest, ALaterStartOpensTheOneSettingsWindowOnThePageAskedFor)
{
    launch();
    startQtSample();
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Qt Sample"); }))
        << "the sample window is not in front: " << activeWindowName().toStdString();

    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=keys") }));
    EXPECT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
        << "the settings window did not come to the front: " << activeWindowName().toStdString();
    EXPECT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Capture keys & commenting")).has_value(); }))
        << "the window does not show the Aim & Keys page";
    // The sidebar names the build's version.
    EXPECT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Plim " PLIM_VERSION)).has_value(); }))
        << "the sidebar does not show the version";

    // The user goes back to the sample; asking again brings the same window back on another page.
    ASSERT_TRUE(test::xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Qt Sample$"),
        QStringLiteral("windowactivate"), QStringLiteral("--sync") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Qt Sample"); }));
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=about") }));
    EXPECT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    EXPECT_TRUE(waitFor([&] { return !shownWindowWith(QStringLiteral("Capture keys & commenting")).has_value(); }))
        << "the window still shows the Aim & Keys page";
    EXPECT_EQ(mappedSettingsWindows(), 1);
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

TEST_F(SettingsRouteDesktopTest, AMarkerChosenInTheWindowWrapsTheNextPlim)
{
    startQtSample();
    launch();
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=plimming") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("[Plim]")); })) << "no [Plim] chip on the page";
    // The chip is chosen once the bus reads it checked.
    EXPECT_TRUE(waitFor([&] { return controlChecked(QStringLiteral("[Plim]")); })) << "the chip was not chosen";

    // The label of the sample window at (100, 100), plimmed with the aim key and C.
    ASSERT_TRUE(test::aimAndPress(125, 116, QStringLiteral("c")));
    QString text;
    EXPECT_TRUE(waitFor([&] {
        text = test::clipboardText();
        return text.contains(QStringLiteral("Sample label"));
    })) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Plim]\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("[/Plim]"))) << text.toStdString();
}

} // namespace
} // namespace plim
