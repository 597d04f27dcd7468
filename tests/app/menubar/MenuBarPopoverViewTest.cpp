/*
 * Checks what the popover shows for a given state and what its controls do when clicked. A test
 * changes settings, permissions or the model, calls rebuild(), and then looks up the visible
 * widgets by type; clicks come back through recorded actions or changed settings. Permission
 * changes need env->permissions().refresh() before the rebuild, and new clips need
 * model->refresh(). The last tests build single tiles, buttons and toggles without the view.
 */
#include "MenuBarFixture.h"

#include "app/foundation/AppIconProvider.h"
#include "app/foundation/DesktopApplicationDirectory.h"
#include "app/kit/PaperButton.h"
#include "app/menubar/ActionTile.h"
#include "app/menubar/CommentsListTile.h"
#include "app/menubar/IconButton.h"
#include "app/menubar/IconToggle.h"
#include "app/menubar/MenuBarPopoverView.h"
#include "app/menubar/NoticeRow.h"
#include "app/menubar/RecentRow.h"
#include "app/menubar/StatusDot.h"

#include "app/foundation/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

namespace plim::test {

namespace {

    // The controls are also widgets, and QWidget has an accessibleDescription() of its own that
    // returns a QString. Calling through the KitAccessibleControl reference selects the structured
    // description with its value and checked state.
    KitAccessibleControl::Description described(const KitAccessibleControl& control)
    {
        return control.accessibleDescription();
    }

} // namespace

class MenuBarPopoverViewTest : public ::testing::Test, public MenuBarFixture {
protected:
    MenuBarPopoverViewTest()
        : applications(QStringList {})
        , icons(applications, fixture.sim->scheduler())
    {
        // The baseline is a state without notices: permissions in place and history being kept.
        // Each test then takes away what its notice depends on. The grant is made in the
        // simulation, so refresh() has to follow before the view is built.
        fixture.sim->permissions().setScreenCaptureGranted(true);
        env->permissions().refresh();
        env->settings().setHistoryConsent(HistoryConsent::keep);
        view = std::make_unique<MenuBarPopoverView>(MenuBarPopoverView::Services {
            *model, env->settings(), env->permissions(), fixture.sim->hotKeys(), env->thumbnails(), icons,
            fixture.sim->clock(), false });
        // The actions record their calls in the fixture's members, so a test can tell which one
        // ran, how often and with what argument.
        model->actions.restore = [this](std::int64_t id) { restored.push_back(id); };
        model->actions.permissionGuide = [this] { ++guides; };
        model->actions.openSettings = [this](SettingsTab tab) { settingsTabs.push_back(tab); };
        model->actions.quit = [this] { ++quits; };
    }

    void rebuild() { view->rebuild(); }

    // The tests never show the view, so isVisible() would be false for its children. isVisibleTo()
    // asks instead whether a row would appear if the view did, which leaves out rows that are
    // hidden explicitly.
    std::vector<QString> noticeTitles() const
    {
        std::vector<QString> titles;
        for (const NoticeRow* row : view->findChildren<NoticeRow*>()) {
            if (row->isVisibleTo(view.get())) {
                titles.push_back(row->notice().title);
            }
        }
        return titles;
    }

    // Finds pieces at any depth below the view. Fetch them again after rebuild() rather than
    // keeping the pointers, since a rebuild may replace the widgets.
    template <typename Piece> std::vector<Piece*> shown() const
    {
        std::vector<Piece*> pieces;
        for (Piece* piece : view->findChildren<Piece*>()) {
            if (piece->isVisibleTo(view.get())) {
                pieces.push_back(piece);
            }
        }
        return pieces;
    }

    // The label has to match exactly, including the single ellipsis character in "Check for
    // Updates…". The result is null when no visible button carries it, which is how a test proves
    // that a button is absent.
    IconButton* button(const QString& label) const
    {
        for (IconButton* button : shown<IconButton>()) {
            if (button->label() == label) {
                return button;
            }
        }
        return nullptr;
    }

    // The order of these members matters: icons is constructed from applications and must follow
    // it, and view uses icons, so it comes later and is destroyed before both.
    DesktopApplicationDirectory applications;
    AppIconProvider icons;
    std::unique_ptr<MenuBarPopoverView> view;
    std::vector<std::int64_t> restored;
    std::vector<SettingsTab> settingsTabs;
    int guides = 0;
    int quits = 0;
};

TEST_F(MenuBarPopoverViewTest, StatusLevelAndSummaryFollowAccessibilityAndHistory)
{
    using R = HistoryRecording;
    const PermissionStatus granted = PermissionStatus::granted;
    const PermissionStatus missing = PermissionStatus::notGranted;
    // Missing Accessibility outranks the history state: it gives level 2 even while copies are
    // being saved. With Accessibility granted, a history that still awaits a choice gives 1, and a
    // saving one gives 0.
    EXPECT_EQ(MenuBarPopoverView::statusLevel(granted, R::saving), 0);
    EXPECT_EQ(MenuBarPopoverView::statusLevel(granted, R::awaitingChoice), 1);
    EXPECT_EQ(MenuBarPopoverView::statusLevel(missing, R::saving), 2);
    EXPECT_EQ(MenuBarPopoverView::statusSummary(granted, R::saving), QStringLiteral("Saving copies"));
    EXPECT_EQ(MenuBarPopoverView::statusSummary(missing, R::declined),
        QStringLiteral("History paused \u00B7 Needs Accessibility to aim and plim"));
}

// Each aim modifier is named by the keys that aim on this desktop, left told from right, and no
// other key's name beside them (the one that aims with Super was "Super Control").
TEST_F(MenuBarPopoverViewTest, ModifierNamesAreTheKeysThatAimHere)
{
    const std::vector<std::pair<AimModifier, QString>> cases {
        { AimModifier::leftOption, QStringLiteral("Left Alt") },
        { AimModifier::rightOption, QStringLiteral("Right Alt") },
        { AimModifier::option, QStringLiteral("Alt (either side)") },
        { AimModifier::control, QStringLiteral("Super") },
        { AimModifier::optionCommand, QStringLiteral("Alt+Ctrl") },
        { AimModifier::controlOption, QStringLiteral("Super+Alt") },
    };
    for (const auto& [modifier, name] : cases) {
        EXPECT_EQ(MenuBarPopoverView::modifierName(modifier).toStdString(), name.toStdString());
    }
}

TEST_F(MenuBarPopoverViewTest, AccessibilityNoticeWinsOverScreenshotsAndTurnsTheDotRed)
{
    // Both permissions are missing at once, yet a single notice is expected. The one for
    // screenshots surfaces below, once Accessibility is back.
    fixture.sim->permissions().setTrusted(false);
    fixture.sim->permissions().setScreenCaptureGranted(false);
    env->permissions().refresh();
    rebuild();
    EXPECT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("Accessibility off") });
    ASSERT_EQ(shown<StatusDot>().size(), 1u);
    EXPECT_EQ(shown<StatusDot>().front()->level(), 2);
    // Just the ending is compared, because the part before the dot describes the history state,
    // which this test does not set.
    EXPECT_TRUE(shown<StatusDot>().front()->summary().endsWith(QStringLiteral(" \u00B7 Needs Accessibility to aim and plim")));
    shown<NoticeRow>().front()->button().click();
    EXPECT_EQ(guides, 1);

    fixture.sim->permissions().setTrusted(true);
    env->permissions().refresh();
    rebuild();
    EXPECT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("Screenshots off") });
    // Missing screen capture brings a notice but leaves the dot at 0, so the dot's level does not
    // simply follow whether a notice is shown.
    EXPECT_EQ(shown<StatusDot>().front()->level(), 0);
}

TEST_F(MenuBarPopoverViewTest, HistoryNoticesResumeSaving)
{
    struct Case {
        HistoryConsent consent;
        bool paused;
        QString action;
    };
    for (const Case& c : { Case { HistoryConsent::keep, true, QStringLiteral("Resume") },
             Case { HistoryConsent::notNow, false, QStringLiteral("Turn On") },
             Case { HistoryConsent::undecided, false, QStringLiteral("Keep History") } }) {
        // Both settings are written in every round, so the pause or consent left by the previous
        // case cannot carry over into this one.
        env->settings().setHistoryConsent(c.consent);
        env->settings().setHistoryPaused(c.paused);
        rebuild();
        ASSERT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("History paused") }) << c.action.toStdString();
        NoticeRow* row = shown<NoticeRow>().front();
        EXPECT_EQ(row->notice().action, c.action);
        IconToggle* history = shown<IconToggle>().front();
        // The switch stands for pausing: it is on while history is not being saved, whichever of
        // the three reasons applies. Its tooltip names what a click would do, followed by the
        // present state.
        EXPECT_TRUE(history->on());
        EXPECT_EQ(history->toolTip(), QStringLiteral("Keep clipboard history \u2014 on"));
        // One click has to reach the saving state from each start, whether that means lifting a
        // pause or giving consent. The notice is checked after another rebuild().
        row->button().click();
        EXPECT_EQ(env->settings().historyRecording(), HistoryRecording::saving) << c.action.toStdString();
        rebuild();
        EXPECT_TRUE(noticeTitles().empty());
    }
}

TEST_F(MenuBarPopoverViewTest, HistorySwitchPausesAndResumes)
{
    rebuild();
    IconToggle* history = shown<IconToggle>().front();
    EXPECT_FALSE(history->on());
    EXPECT_EQ(history->toolTip(), QStringLiteral("Pause clipboard history \u2014 off"));
    history->click();
    EXPECT_EQ(env->settings().historyRecording(), HistoryRecording::paused);
    rebuild();
    EXPECT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("History paused") });
    // The toggle is looked up again because the view was rebuilt since the first click.
    shown<IconToggle>().front()->click();
    EXPECT_EQ(env->settings().historyRecording(), HistoryRecording::saving);
}

TEST_F(MenuBarPopoverViewTest, ScrollFailureNoticeOpensTheScrollingPage)
{
    // A status of unavailable, here for want of a device that can be reversed, is not a failure
    // and brings no notice. A failed status does, and its reason is carried into the help text.
    model->setScrollStatus(ScrollEventTapStatus::unavailable(ScrollEventTapStatus::Cause::noReversibleDevice));
    rebuild();
    EXPECT_TRUE(noticeTitles().empty());
    model->setScrollStatus(ScrollEventTapStatus::failed(QStringLiteral("Device refused the change (Mouse)")));
    rebuild();
    ASSERT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("Scrolling stopped") });
    EXPECT_EQ(shown<NoticeRow>().front()->notice().help,
        QStringLiteral("Reverse scrolling stopped: Device refused the change (Mouse)"));
    shown<NoticeRow>().front()->button().click();
    EXPECT_EQ(settingsTabs, std::vector<SettingsTab> { SettingsTab::scrolling });
}

TEST_F(MenuBarPopoverViewTest, UpdateStateDecidesTheNoticeAndTheCheckButton)
{
    rebuild();
    // Until setUpdates() is called the button is missing altogether, which differs from the
    // disabled button expected further down.
    EXPECT_EQ(button(QStringLiteral("Check for Updates\u2026")), nullptr);
    int installs = 0;
    int checks = 0;
    MenuBarUpdates::State state { MenuBarUpdates::Kind::idle, {}, false };
    MenuBarUpdates updates;
    // The lambda captures state by reference, so assigning a new state later and rebuilding is
    // enough; setUpdates() need not be called again.
    updates.state = [&] { return state; };
    updates.installNow = [&] { ++installs; };
    updates.checkForUpdates = [&] { ++checks; };
    view->setUpdates(updates);
    rebuild();
    IconButton* check = button(QStringLiteral("Check for Updates\u2026"));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_DOUBLE_EQ(check->labelOpacity(), IconButton::disabledOpacity);
    // QAbstractButton::click() does nothing on a disabled button, so the count stays at 0. The
    // last field of the state is what differs for the button later: false leaves it disabled, true
    // lets the click through.
    check->click();
    EXPECT_EQ(checks, 0);

    state = { MenuBarUpdates::Kind::readyToInstall, QStringLiteral("2.1 (214)"), true };
    rebuild();
    ASSERT_EQ(noticeTitles(), std::vector<QString> { QStringLiteral("Update ready") });
    EXPECT_EQ(shown<NoticeRow>().front()->notice().help, QStringLiteral("Plim 2.1 (214) is downloaded and verified"));
    shown<NoticeRow>().front()->button().click();
    button(QStringLiteral("Check for Updates\u2026"))->click();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(checks, 1);
}

TEST_F(MenuBarPopoverViewTest, RecentRowsRestoreTheirOwnClipAndStopAtFive)
{
    rebuild();
    EXPECT_TRUE(shown<RecentRow>().empty());
    bool emptyBox = false;
    // The placeholder is looked for by its accessible name among all the view's widgets, so the
    // check does not depend on its class.
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        emptyBox = emptyBox || (widget->isVisibleTo(view.get()) && widget->accessibleName() == QStringLiteral("Nothing copied yet"));
    }
    EXPECT_TRUE(emptyBox);

    std::vector<std::int64_t> ids;
    // The ids are stored by note number. The second argument falls from 1000 to 994, so the rows
    // run from note 6 down to note 2; rows[1] is therefore note 5, and clicking it must restore
    // ids[5].
    for (int i = 0; i < 7; ++i) {
        ids.push_back(add(QStringLiteral("note %1").arg(i), 1000 - i));
    }
    // The order counts: refresh() loads the clips into the model, and rebuild() then makes rows
    // from them.
    model->refresh();
    rebuild();
    const std::vector<RecentRow*> rows = shown<RecentRow>();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(RecentRow::title(rows.front()->item()), QStringLiteral("note 6"));
    // Asks Qt's accessibility layer, the route a screen reader takes, instead of the row's own
    // methods.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(rows.front());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("note 6"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Puts it back on the clipboard"));
    rows[1]->click();
    EXPECT_EQ(restored, std::vector<std::int64_t> { ids[5] });
}

TEST_F(MenuBarPopoverViewTest, CommentsTileAlwaysShowsAndCountsOpenComments)
{
    rebuild();
    ASSERT_EQ(shown<CommentsListTile>().size(), 1u);
    CommentsListTile* tile = shown<CommentsListTile>().front();
    EXPECT_FALSE(tile->showsBadge());
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Comments"));
    // With no open comments the tile stays, but the count disappears everywhere: no badge, no
    // number in the tooltip and an empty accessible value.
    EXPECT_EQ(described(*tile).value, QString());
    model->setCommentOpenCount(3);
    rebuild();
    tile = shown<CommentsListTile>().front();
    EXPECT_TRUE(tile->showsBadge());
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Comments \u2014 3 open"));
    EXPECT_EQ(described(*tile).value, QStringLiteral("3 open"));
}

TEST_F(MenuBarPopoverViewTest, TilesShowTheShortcutCapsAndQuitQuits)
{
    rebuild();
    const std::vector<ActionTile*> tiles = shown<ActionTile>();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->help(), QStringLiteral("Clipboard history"));
    // The shortcut appears in two forms: separate key names for the caps, and one string joined
    // with plus signs for accessibility.
    EXPECT_EQ(tiles[0]->keys(), (QStringList { QStringLiteral("Super"), QStringLiteral("Shift"), QStringLiteral("V") }));
    EXPECT_EQ(described(*tiles[0]).value, QStringLiteral("Super+Shift+V"));
    button(QStringLiteral("Quit Plim"))->click();
    EXPECT_EQ(quits, 1);
}

TEST(PopoverPiecesTest, TilesRiseOnlyWithMotion)
{
    for (const bool reduceMotion : { false, true }) {
        ActionTile tile(QStringLiteral("Clipboard history"), { QStringLiteral("V") }, ActionTile::Icon { QStringLiteral("tray.full"), 18, {} },
            reduceMotion);
        EXPECT_EQ(tile.rise(), 0);
        // The pointer's arrival is simulated. sendEvent() delivers the event before it returns, so
        // hovering can be checked at once. Reduced motion suppresses the rise of 1 but not the
        // hover state itself.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&tile, &enter);
        EXPECT_TRUE(tile.hovering());
        EXPECT_EQ(tile.rise(), reduceMotion ? 0 : 1);
    }
}

TEST(PopoverPiecesTest, PressDimsAndDisabledButtonIgnoresClicks)
{
    IconButton button(QStringLiteral("power"), QStringLiteral("Quit Plim"), QStringLiteral("Quit Plim (Ctrl+Q)"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    EXPECT_DOUBLE_EQ(button.pressOpacity(), 1.0);
    // setDown() changes the look without emitting clicked, so the count of 1 below comes from
    // accessiblePress() alone.
    button.setDown(true);
    EXPECT_DOUBLE_EQ(button.pressOpacity(), 0.8);
    button.setDown(false);
    button.accessiblePress();
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    // Once the button is disabled, both routes have to be dead: the accessible press and the
    // ordinary click. The count therefore stays at 1.
    button.accessiblePress();
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST(PopoverPiecesTest, ToggleFlipsItsBindingOncePerClick)
{
    bool value = false;
    IconToggle toggle(QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Reverse mouse scrolling"),
        QStringLiteral("Reverse mouse scrolling"), Theme::accent());
    // The toggle reads its state through isOn and writes through setOn, so value shows the outcome
    // directly: true after the first click, false after the second.
    toggle.isOn = [&] { return value; };
    toggle.setOn = [&](bool on) { value = on; };
    toggle.click();
    EXPECT_TRUE(value);
    EXPECT_EQ(described(toggle).value, QStringLiteral("On"));
    EXPECT_TRUE(described(toggle).checked);
    // The expected colours are resolved for this same widget, so the comparison does not tie the
    // test to fixed colour values.
    EXPECT_EQ(toggle.glyphColor(), Theme::onAccent().color(toggle));
    toggle.click();
    EXPECT_FALSE(value);
    EXPECT_EQ(toggle.fillColor(), Theme::lineFaint().color(toggle));
}

} // namespace plim::test
