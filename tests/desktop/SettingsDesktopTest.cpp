// The settings window on the real desktop: the program's services on the Linux platform in this
// process (nothing outside opens the window yet), the window shown through the window manager,
// keys typed into its recorders with xdotool, and the global hot keys taken on the X server.

#include "ScreenReview.h"
#include "X11DesktopFixture.h"

#include "app/control/AppEnvironment.h"
#include "app/control/PlatformEffects.h"
#include "app/kit/SettingsPane.h"
#include "app/settings/AimKeyTile.h"
#include "app/settings/AimKeysPane.h"
#include "app/settings/ComboRecorder.h"
#include "app/settings/RecorderButton.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "effects/AccessibilityAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempDataRoot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using x11test::run;
using x11test::waitFor;

class QuietAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString&, AnnouncementPriority, QWidget&) override { }
};

// Another X client that holds a key with modifiers on the root window, as a desktop's own
// shortcuts do.
class ForeignGrab {
public:
    ForeignGrab(std::uint8_t keycode, std::uint16_t modifiers)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_keycode(keycode)
        , m_modifiers(modifiers)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC));
        m_held = error == nullptr;
        std::free(error);
    }
    ~ForeignGrab()
    {
        xcb_ungrab_key(m_connection, m_keycode, m_root, m_modifiers);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    bool held() const { return m_held; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    std::uint8_t m_keycode;
    std::uint16_t m_modifiers;
    bool m_held = false;
};

class SettingsDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x11test::onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk)";
        }
        ASSERT_TRUE(x11test::X11DesktopFixture::ensureWindowManager());
        m_desktop = std::make_unique<LinuxPlatform>(
            LinuxPlatform::Options { m_root.plimConfigDirectory(), LogLevel::error });
        const Platform& platform = m_desktop->platform();
        m_effects = std::make_unique<PlatformEffects>(platform, m_announcer, m_measurer);
        m_switches = std::make_unique<AccessibilitySwitches>(
            platform.accessibility, platform.workspace, platform.scheduler);
        m_environment = std::make_unique<AppEnvironment>(platform, m_effects->environment(), *m_switches,
            AppEnvironment::Options { QCoreApplication::applicationFilePath(), nullptr });
        m_environment->start();
        m_environment->hotkeys().onHotkey
            = [this](Hotkey hotkey, std::optional<Point>) { m_routed.push_back(hotkey); };
        ASSERT_TRUE(m_environment->hotkeys().registerAll().empty());
        m_window = std::make_unique<SettingsWindow>(*m_environment, [] {});
        m_window->open(SettingsTab::keys);
        ASSERT_TRUE(waitFor([this] { return m_window->isActiveWindow(); })) << "the window never took the focus";
    }

    void TearDown() override
    {
        m_window.reset();
        if (m_environment) {
            m_environment->shutdown();
        }
        m_environment.reset();
    }

    ComboRecorder* historyRecorder()
    {
        return dynamic_cast<AimKeysPane*>(m_window->view()->pane())->recorder(0);
    }

    bool routedHistory() const
    {
        return std::count(m_routed.begin(), m_routed.end(), Hotkey::global(HotkeyAction::showHistory)) > 0;
    }

    test::TempDataRoot m_root;
    QuietAnnouncer m_announcer;
    QtTextMeasurer m_measurer;
    std::unique_ptr<LinuxPlatform> m_desktop;
    std::unique_ptr<PlatformEffects> m_effects;
    std::unique_ptr<AccessibilitySwitches> m_switches;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<SettingsWindow> m_window;
    std::vector<Hotkey> m_routed;
};

TEST_F(SettingsDesktopTest, RecordedHistoryShortcutWorksAtOnceAndTheOldOneIsFree)
{
    ComboRecorder* recorder = historyRecorder();
    recorder->button()->click();
    ASSERT_TRUE(recorder->isRecording());

    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+h"_s }));
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); })) << "the recorder never heard the keys";
    EXPECT_EQ(m_environment->settings().shortcut(HotkeyAction::showHistory), (KeyCombo { 4, 0x1200 }));
    EXPECT_EQ(recorder->button()->accessibleDescription().value, u"Super+Shift+H"_s);
    EXPECT_FALSE(m_routed.size()); // recording fired nothing

    // The new shortcut reaches the history route from anywhere; the old one no longer does.
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+h"_s }));
    EXPECT_TRUE(waitFor([&] { return routedHistory(); }));
    m_routed.clear();
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+v"_s }));
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+h"_s }));
    ASSERT_TRUE(waitFor([&] { return routedHistory(); }));
    EXPECT_EQ(m_routed.size(), 1u) << "the old shortcut still fired";
}

TEST_F(SettingsDesktopTest, KeyTakenByAnotherClientIsNamedUnderTheRecorder)
{
    // While the recorder listens our hot keys are given back; another client takes the history
    // shortcut, Super+Shift+V (evdev 55 with Mod4 and Shift), meanwhile. A key grabbed on the
    // root never reaches our window, so the recorder learns of it when it takes its keys back.
    ComboRecorder* recorder = historyRecorder();
    recorder->button()->click();
    ASSERT_TRUE(recorder->isRecording());
    ForeignGrab other(55, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);
    ASSERT_TRUE(other.held());

    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"Escape"_s }));
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); })) << "Escape never reached the recorder";
    ASSERT_NE(recorder->note(), nullptr);
    EXPECT_EQ(m_window->model().shortcuts().message(Hotkey::global(HotkeyAction::showHistory)),
        u"In use by another app"_s);
    EXPECT_EQ(m_environment->settings().shortcut(HotkeyAction::showHistory), (KeyCombo { 9, 0x1200 }));

    // Another combination is free: recording it clears the message and it works.
    recorder->button()->click();
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+h"_s }));
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(m_window->model().shortcuts().message(Hotkey::global(HotkeyAction::showHistory)), std::nullopt);
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"super+shift+h"_s }));
    EXPECT_TRUE(waitFor([&] { return routedHistory(); }));
}

TEST_F(SettingsDesktopTest, AimKeyRecordedByItsPlace)
{
    AimKeyTile* copy = dynamic_cast<AimKeysPane*>(m_window->view()->pane())->keyTiles()[0];
    copy->button()->click();
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"k"_s }));
    ASSERT_TRUE(waitFor([&] { return !copy->isRecording(); }));
    EXPECT_EQ(m_environment->settings().keyCode(AimKey::copy), 40u);
    EXPECT_EQ(copy->button()->accessibleDescription().value, u"K"_s);
}

// Counts the paints of one widget.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == QEvent::Paint;
        return false;
    }

private:
    int m_count = 0;
};

// The five capture-key tiles as the screen shows them: each takes an equal share of its row and
// shows its key, and none moves on the screen or changes its size when one starts recording.
TEST_F(SettingsDesktopTest, CaptureKeyTilesShareTheirRowAndStayPutWhileRecording)
{
    const std::array<AimKeyTile*, 5>& tiles = dynamic_cast<AimKeysPane*>(m_window->view()->pane())->keyTiles();
    const auto frames = [&] {
        std::vector<QRect> placed;
        for (const AimKeyTile* tile : tiles) {
            placed.emplace_back(tile->mapToGlobal(QPoint(0, 0)), tile->size());
        }
        return placed;
    };
    // Each tile shows more than its paper: the pixels of its key differ from its colour at its
    // middle's left edge.
    const auto blankTiles = [&](const QImage& screen, const std::vector<QRect>& placed) {
        std::string blank;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const QRect inside = placed[i].adjusted(6, 6, -6, -6);
            const QRgb paper = screen.pixel(inside.left(), inside.center().y());
            int ink = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const QRgb pixel = screen.pixel(x, y);
                    ink += std::abs(qRed(pixel) - qRed(paper)) + std::abs(qGreen(pixel) - qGreen(paper))
                            + std::abs(qBlue(pixel) - qBlue(paper))
                        > 90;
                }
            }
            if (ink < 20) {
                blank += " tile " + std::to_string(i) + " shows " + std::to_string(ink) + " pixels of its key;";
            }
        }
        return blank;
    };
    // Every text of the tiles has the room it needs: a wrapping one its lines, another its width.
    const auto cutTexts = [&] {
        std::string cut;
        for (const AimKeyTile* tile : tiles) {
            for (const QLabel* label : tile->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty()) {
                    continue;
                }
                const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                    : label->sizeHint().width() <= label->width();
                if (!fits) {
                    cut += " \"" + label->text().toStdString() + "\" is cut;";
                }
            }
        }
        return cut;
    };
    ASSERT_TRUE(waitFor([&] { return tiles[0]->isVisible() && tiles[0]->width() > 0; }));
    // The page's content rises into place when it first shows: where it comes to rest is where a
    // user finds the tiles. (Measured during the rise, the row was still a pixel low.)
    const SettingsPane* pane = m_window->view()->pane();
    ASSERT_TRUE(waitFor([&] { return pane->contentOpacity() == 1; })) << "the page never came to rest";
    // The page scrolls the row into view, as a user would, and draws it there before the screen
    // is read.
    PaintWatch painted(*tiles[0]);
    for (QWidget* up = tiles[0]->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(tiles[0], 0, 20);
            break;
        }
    }
    ASSERT_TRUE(waitFor([&] {
        return painted.count() > 0 && std::all_of(tiles.begin(), tiles.end(), [](const AimKeyTile* tile) {
            return tile->visibleRegion() == QRegion(tile->rect());
        });
    })) << "the row of tiles does not show whole";
    const std::vector<QRect> before = frames();
    std::string wrong;
    QImage screen;
    const bool drawn = waitFor([&] {
        screen = desktop::grabScreen();
        wrong = blankTiles(screen, before);
        return wrong.empty();
    });
    const QString path = desktop::saveForReview(screen, u"capture-key-tiles"_s);
    EXPECT_TRUE(drawn) << wrong << " (saved at " << path.toStdString() << ")";
    for (const QRect& frame : before) {
        EXPECT_LE(std::abs(frame.width() - before.front().width()), 1)
            << "tiles " << before.front().width() << " and " << frame.width() << " px wide";
        EXPECT_EQ(frame.top(), before.front().top());
    }

    EXPECT_EQ(cutTexts(), "");

    tiles[2]->button()->click();
    ASSERT_TRUE(waitFor([&] { return tiles[2]->isRecording(); }));
    // What the recording's first frames show: no tile has moved on the screen, nor changed its
    // size.
    bool steady = true;
    for (int look = 0; look < 5 && steady; ++look) {
        (void)waitFor([] { return false; }, 80);
        steady = frames() == before;
    }
    EXPECT_EQ(cutTexts(), "") << "while recording";
    const QImage recording = desktop::grabScreen();
    const QString recordingPath = desktop::saveForReview(recording, u"capture-key-tiles-recording"_s);
    const auto described = [](const std::vector<QRect>& placed) {
        std::string text;
        for (const QRect& frame : placed) {
            text += " " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " "
                + std::to_string(frame.width()) + "x" + std::to_string(frame.height());
        }
        return text;
    };
    EXPECT_TRUE(steady) << "a tile moved when recording started:" << described(before) << " became"
                        << described(frames()) << " (saved at " << recordingPath.toStdString() << ")";
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"Escape"_s }));
    EXPECT_TRUE(waitFor([&] { return !tiles[2]->isRecording(); }));
}

bool setLayout(const QString& layout)
{
    return run(u"setxkbmap"_s, { u"-layout"_s, layout });
}

TEST_F(SettingsDesktopTest, AimKeyRecordedOnALayoutWithoutLatinLetters)
{
    ASSERT_TRUE(setLayout(u"ru"_s)) << "setxkbmap is needed";
    struct Restore {
        ~Restore() { setLayout(u"us"_s); }
    } restore;
    AimKeyTile* copy = dynamic_cast<AimKeysPane*>(m_window->view()->pane())->keyTiles()[0];
    // The cap names the key in the user's layout once the desktop has told of the change.
    ASSERT_TRUE(waitFor([&] {
        return KeyCombo::keyName(8, m_desktop->platform().hotKeys) == u"\u0421"_s;
    }));
    copy->button()->click();
    ASSERT_TRUE(run(u"xdotool"_s, { u"key"_s, u"Cyrillic_el"_s }));
    ASSERT_TRUE(waitFor([&] { return !copy->isRecording(); })) << "the recorder never heard the key";
    EXPECT_EQ(m_environment->settings().keyCode(AimKey::copy), 40u); // the K key
    EXPECT_EQ(copy->button()->accessibleDescription().value, u"\u041B"_s);
}

} // namespace
} // namespace plim
