// Our own windows as the desktop shows them. An ordinary window of ours, opaque or translucent,
// under the window manager (openbox), with and without a compositing manager, shows what it paints
// from the instant it is mapped, though the program does not come back to its event loop to paint
// it. The program's panels, popover and dialogs carry the window type and the states that keep
// them out of the task list and the pager; its ordinary windows do not. A mark of ours over another
// application (a comment pin) shows above that application, also once it is raised, and below our
// own windows: an ordinary window, a popover, a file dialog. Runs inside the virtual desktop
// (scripts/vdesk).
#include "Compositor.h"
#include "ScreenReview.h"
#include "X11DesktopFixture.h"
#include "app/commenting/CommentsPanel.h"
#include "app/commenting/EditorPanel.h"
#include "app/history/ClipboardPanel.h"
#include "platform/WindowRole.h"
#include "platform/linux/X11FirstFrame.h"
#include "platform/linux/X11MarkStacking.h"
#include "platform/linux/X11WindowHints.h"
#include "platform/linux/X11Workspace.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace plim::x11test {
using plim::desktop::grabScreen;
using plim::desktop::saveForReview;

namespace {

struct FirstFrameCase {
    const char* name;
    bool translucent;
    bool compositor;
};

class WindowFirstFrameTest : public X11DesktopFixture, public ::testing::WithParamInterface<FirstFrameCase> {
protected:
    // Where the window's top left corner is on the screen, asked of the server (Qt would learn it
    // from events, and its event loop does not run).
    std::optional<QPoint> placeOnScreen(std::uint32_t window) const
    {
        xcb_connection_t* c = m_connection->connection();
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, m_connection->root(), 0, 0), nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        const QPoint place(reply->dst_x, reply->dst_y);
        std::free(reply);
        return place;
    }
};

TEST_P(WindowFirstFrameTest, ShowsWhatItPaintsBeforeItsEventLoopComesRound)
{
    Compositor compositor;
    if (GetParam().compositor) {
        if (!Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
        }
        const X11Workspace workspace(*m_connection, *m_events);
        ASSERT_TRUE(compositor.start([&] { return workspace.compositesWindows(); })) << "xcompmgr never took over";
    }
    X11FirstFrame firstFrame(*m_screens);

    // A floating bar like the permission guide's: a panel of one colour with a control of another.
    const QRgb panelColour = qRgb(60, 160, 90);
    const QRgb controlColour = qRgb(200, 60, 160);
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget* fill = &panel;
    if (GetParam().translucent) {
        // A translucent window paints its own opaque body.
        panel.setAttribute(Qt::WA_TranslucentBackground);
        fill = new QWidget(&panel);
        fill->setGeometry(0, 0, 240, 140);
    }
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, QColor(panelColour));
    fill->setPalette(palette);
    fill->setAutoFillBackground(true);
    auto* control = new QWidget(&panel);
    control->setGeometry(20, 20, 100, 50);
    palette.setColor(QPalette::Window, QColor(controlColour));
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    panel.setGeometry(300, 300, 240, 140);
    panel.show();

    // From here the event loop does not run: Qt never gets to paint the window.
    const auto window = std::uint32_t(panel.winId());
    QImage screen;
    QPoint corner;
    bool shows = false;
    QElapsedTimer waited;
    waited.start();
    while (!shows && waited.elapsed() < 5000) {
        if (const std::optional<QPoint> place = placeOnScreen(window)) {
            corner = *place;
            screen = grabScreen();
            shows = screen.pixel(corner + QPoint(180, 100)) == panelColour
                && screen.pixel(corner + QPoint(70, 45)) == controlColour;
        }
        if (!shows) {
            QThread::msleep(20);
        }
    }
    const QString path
        = saveForReview(screen, QStringLiteral("window-first-frame-%1").arg(QLatin1String(GetParam().name)));
    EXPECT_TRUE(shows) << "the window showed something else than it paints (saved at " << path.toStdString()
                       << "): " << std::hex << screen.pixel(corner + QPoint(180, 100)) << " and "
                       << screen.pixel(corner + QPoint(70, 45));
}

INSTANTIATE_TEST_SUITE_P(Table, WindowFirstFrameTest,
    ::testing::Values(FirstFrameCase { "opaque_bare", false, false },
        FirstFrameCase { "translucent_bare", true, false },
        FirstFrameCase { "opaque_composited", false, true },
        FirstFrameCase { "translucent_composited", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct HintsCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // The window type wanted; empty where Qt's own stays.
    QByteArray type;
    // Whether the window stays out of the task list and the pager.
    bool secondary;
};

class WindowHintsTest : public X11DesktopFixture, public ::testing::WithParamInterface<HintsCase> { };

TEST_P(WindowHintsTest, CarriesTheTypeAndStatesOfItsRole)
{
    X11WindowHints hints(*m_connection);
    const std::unique_ptr<QWidget> widget = GetParam().make();
    widget->show();
    const auto window = std::uint32_t(widget->winId());
    const std::uint32_t skipTaskbar = m_connection->atom("_NET_WM_STATE_SKIP_TASKBAR");
    const std::uint32_t skipPager = m_connection->atom("_NET_WM_STATE_SKIP_PAGER");
    // Once the window manager has taken the window, which keeps the states it found.
    ASSERT_TRUE(waitFor([&] { return find(window).has_value() || position(window) >= 0; }))
        << "the window never showed";
    std::vector<std::uint32_t> states;
    const bool settled = waitFor(
        [&] {
            states = m_connection->cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM)
                         .value_or(std::vector<std::uint32_t> {});
            const bool skips = std::count(states.begin(), states.end(), skipTaskbar) == 1
                && std::count(states.begin(), states.end(), skipPager) == 1;
            return skips == GetParam().secondary;
        },
        3000);
    EXPECT_TRUE(settled) << (GetParam().secondary ? "the window is a task of its own or on the pager"
                                                  : "an ordinary window is kept out of the task list");
    if (!GetParam().type.isEmpty()) {
        const auto types = m_connection->cardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
        ASSERT_TRUE(types && !types->empty()) << "no window type";
        EXPECT_EQ(types->front(), m_connection->atom(GetParam().type.constData()))
            << GetParam().type.constData();
    }
}

std::unique_ptr<QWidget> roleWindow(Qt::WindowFlags flags, std::optional<WindowRole> role)
{
    auto widget = std::make_unique<QWidget>(nullptr, flags);
    widget->resize(200, 120);
    if (role) {
        declareWindowRole(*widget, *role);
    }
    return widget;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowHintsTest,
    ::testing::Values(HintsCase { "history",
                          [] {
                              auto panel = std::make_unique<ClipboardPanel>(new QWidget);
                              return std::unique_ptr<QWidget>(std::move(panel));
                          },
                          "_NET_WM_WINDOW_TYPE_UTILITY", true },
        HintsCase { "comments_panel",
            [] { return std::unique_ptr<QWidget>(std::make_unique<CommentsPanel>()); },
            "_NET_WM_WINDOW_TYPE_UTILITY", true },
        HintsCase { "comment_editor",
            [] {
                return std::unique_ptr<QWidget>(std::make_unique<EditorPanel>(std::int64_t(3),
                    QStringLiteral("Files"), QStringLiteral("A comment"), true, Appearance::light));
            },
            "_NET_WM_WINDOW_TYPE_UTILITY", true },
        HintsCase { "popover",
            [] {
                return roleWindow(
                    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, WindowRole::popover);
            },
            "_NET_WM_WINDOW_TYPE_UTILITY", true },
        HintsCase { "export_dialog",
            [] {
                auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Export"));
                dialog->setOption(QFileDialog::DontUseNativeDialog);
                declareWindowRole(*dialog, WindowRole::dialog);
                return std::unique_ptr<QWidget>(std::move(dialog));
            },
            "_NET_WM_WINDOW_TYPE_DIALOG", true },
        HintsCase { "ordinary_window", [] { return roleWindow(Qt::Window, std::nullopt); },
            "_NET_WM_WINDOW_TYPE_NORMAL", false }),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkCase {
    const char* name;
    // One of our own windows, shown over the mark.
    std::function<std::unique_ptr<QWidget>()> make;
    // Whether it is kept above other applications' windows (the popover), so that it still
    // covers the pin once the application is raised.
    bool keptAbove;
};

class MarkStackingTest : public X11DesktopFixture, public ::testing::WithParamInterface<MarkCase> { };

std::unique_ptr<QWidget> coloured(std::unique_ptr<QWidget> widget, QRgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

TEST_P(MarkStackingTest, StaysAboveTheApplicationAndBelowOurWindows)
{
    X11MarkStacking stacking(*m_connection, *m_events);
    // Another application's window (white), managed by the window manager.
    BareWindow application;
    application.geometry = QRect(100, 100, 500, 400);
    application.title = "another application";
    const std::uint32_t other = createWindow(application);
    ASSERT_TRUE(waitFor([&] { return find(other).has_value(); })) << "the application's window never showed";

    // A pin over it: a small window that bypasses the window manager, as the comment pins do.
    const QRgb markColour = qRgb(230, 120, 20);
    QWidget mark(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::BypassWindowManagerHint);
    declareWindowRole(mark, WindowRole::mark);
    QPalette palette = mark.palette();
    palette.setColor(QPalette::Window, QColor(markColour));
    mark.setPalette(palette);
    mark.setAutoFillBackground(true);
    mark.setGeometry(300, 300, 40, 40);
    mark.show();
    const QPoint pin(320, 320);
    const auto shows = [&](const char* stage, QRgb wanted) {
        QImage screen;
        const bool right = waitFor(
            [&] {
                screen = grabScreen();
                return screen.pixel(pin) == wanted;
            },
            5000);
        const QString path = saveForReview(
            screen, QStringLiteral("mark-%1-%2").arg(QLatin1String(GetParam().name), QLatin1String(stage)));
        EXPECT_TRUE(right) << stage << ": the pin's place shows " << std::hex << screen.pixel(pin)
                           << " (saved at " << path.toStdString() << ")";
        return right;
    };
    if (!shows("over_the_application", markColour)) {
        return;
    }

    // One of our windows over it.
    const std::unique_ptr<QWidget> own = GetParam().make();
    own->setGeometry(200, 200, 320, 240);
    own->show();
    ASSERT_TRUE(waitFor([&] { return own->isVisible() && own->windowHandle()->isExposed(); }));
    // What our window paints where the pin is.
    const QRgb ownColour = own->grab().toImage().pixel(own->mapFromGlobal(pin));
    ASSERT_NE(ownColour, markColour);
    if (!shows("under_our_window", ownColour)) {
        return;
    }

    // The application raised: the pin shows over it again, unless our window stays above it.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QString::number(other) }));
    shows("over_the_raised_application", GetParam().keptAbove ? ownColour : markColour);
}

INSTANTIATE_TEST_SUITE_P(Table, MarkStackingTest,
    ::testing::Values(
        MarkCase { "settings_window",
            [] { return coloured(std::make_unique<QWidget>(nullptr, Qt::Window), qRgb(40, 90, 200)); } },
        MarkCase { "popover",
            [] {
                auto popover = std::make_unique<QWidget>(
                    nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
                declareWindowRole(*popover, WindowRole::popover);
                return coloured(std::move(popover), qRgb(40, 200, 90));
            },
            true },
        MarkCase { "file_dialog",
            [] {
                auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Export"));
                dialog->setOption(QFileDialog::DontUseNativeDialog);
                declareWindowRole(*dialog, WindowRole::dialog);
                return std::unique_ptr<QWidget>(std::move(dialog));
            },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::x11test
