// The screens and the window list of a real X server with a window manager (openbox): monitors,
// work area, stacking order, owners, frames, layers, opacity and our own overlays. Runs inside the
// virtual desktop (scripts/vdesk).
#include "X11DesktopFixture.h"

#include "platform/WindowLayer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <unistd.h>

namespace plim::x11test {
namespace {

using X11ScreensTest = X11DesktopFixture;

// The client's rectangle as the window manager reports the frame around it.
std::optional<QRect> frameFromExtents(const X11Connection& connection, std::uint32_t window)
{
    // The four values come in the order left, right, top, bottom. They are missing until the
    // window manager has set them, so a caller has to poll.
    const auto extents = connection.cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    xcb_connection_t* c = connection.connection();
    // A failed request gives a null reply, which the check below turns into no rectangle.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    // A managed window usually sits inside the window manager's frame, and its geometry is
    // relative to that parent. Translating its corner (0, 0) to the root gives the position on the
    // screen.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, connection.root(), 0, 0), nullptr),
        &std::free);
    if (!extents || extents->size() != 4 || !geometry || !origin) {
        return std::nullopt;
    }
    const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // QRect::adjusted takes left, top, right, bottom, hence the index order 0, 2, 1, 3. With
    // extents 1, 1, 20, 5, a client at (141, 180) of 320x200 becomes (140, 160) of 322x225.
    return client.adjusted(-int((*extents)[0]), -int((*extents)[2]), int((*extents)[1]), int((*extents)[3]));
}

TEST_F(X11ScreensTest, TheFirstScreenIsTheDisplayAndAPanelShrinksItsVisibleFrameFromTheTop)
{
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    std::vector<Screen> screens = m_screens->screens();
    // Fatal, because the checks below index the first element.
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, display.width(), display.height()));
    // Holds only while no other panel reserves space on the desktop, so the test needs a bare one.
    EXPECT_EQ(screens[0].visibleFrame, screens[0].frame);
    EXPECT_EQ(screens[0].scale, 1);
    EXPECT_NE(screens[0].displayID, 0u);

    int changes = 0;
    // Observed before the panel exists, so that its change cannot be missed. The counter is
    // declared first and so outlives the token.
    ObserverToken observation = m_screens->observeScreenChanges([&] { ++changes; });
    // A 30 px panel along the top: left, right, top, bottom, then the start and end of each.
    BareWindow panel;
    panel.geometry = QRect(0, 0, display.width(), 30);
    panel.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
    // Index 2 reserves 30 px at the top; indexes 8 and 9 give the span it covers there. The end is
    // inclusive: on a display 1280 px wide it is 1279.
    panel.strutPartial = std::vector<std::uint32_t> { 0, 0, 30, 0, 0, 0, 0, 0, 0, std::uint32_t(display.width() - 1), 0, 0 };
    const std::uint32_t window = createWindow(panel);
    // The window manager works out the work area in its own time, so the new frame is polled for.
    ASSERT_TRUE(waitFor([&] { return m_screens->screens().front().visibleFrame != m_screens->screens().front().frame; }));
    // Read again, since the earlier copy still holds the frame from before the panel. At a height
    // of 800 the visible frame keeps y = 0 and becomes 770 high.
    screens = m_screens->screens();
    // The screen space has its origin at the bottom: the panel takes the top of the frame.
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, display.width(), display.height() - 30));
    EXPECT_TRUE(waitFor([&] { return changes > 0; }));

    const std::optional<WindowInfo> info = find(window);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->layer, WindowLayer::dock);

    destroyWindow(window);
    // The reserved strip must be given back once the panel is gone.
    EXPECT_TRUE(waitFor([&] { return m_screens->screens().front().visibleFrame == m_screens->screens().front().frame; }));
}

TEST_F(X11ScreensTest, TheListNamesTheClientsPidItsFramedBoundsAndFollowsTheStackingOrder)
{
    QProcess* demo = startClient(QStringLiteral("gtk3-demo"), {});
    ASSERT_TRUE(demo->waitForStarted(10000));
    const auto demoPid = ProcessId(demo->processId());
    // The window is matched by the process id of the started program, so other clients on the
    // desktop do not disturb the test.
    ASSERT_TRUE(waitFor([&] { return findOwnedBy(demoPid).has_value(); })) << "gtk3-demo showed no window";

    BareWindow bare;
    bare.geometry = QRect(140, 160, 320, 200);
    const std::uint32_t own = createWindow(bare);
    ASSERT_TRUE(waitFor([&] { return find(own).has_value(); }));

    const std::optional<WindowInfo> demoWindow = findOwnedBy(demoPid);
    ASSERT_TRUE(demoWindow);
    EXPECT_EQ(demoWindow->layer, WindowLayer::normal);
    EXPECT_EQ(demoWindow->alpha, 1);
    EXPECT_TRUE(demoWindow->isOnScreen);
    EXPECT_FALSE(demoWindow->bounds.isEmpty());

    // Framed by the window manager: the bounds are the client plus the frame it reports.
    std::optional<QRect> expected;
    // Both sides are read anew at each attempt: the window manager may frame or move the window
    // between two reads, and an old expectation would then never match.
    ASSERT_TRUE(waitFor([&] {
        expected = frameFromExtents(*m_connection, own);
        const auto info = find(own);
        return expected && info && info->bounds == Rect::fromQRectF(QRectF(*expected));
    })) << "bounds " << (find(own) ? find(own)->bounds.width() : -1);
    const std::optional<WindowInfo> ownWindow = find(own);
    ASSERT_TRUE(ownWindow);
    EXPECT_EQ(ownWindow->ownerPID, ProcessId(getpid()));
    EXPECT_EQ(ownWindow->title, QStringLiteral("plim test window"));

    // The window activated last is in front.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QString::number(own) }));
    // Position 0 is the front. A negative position means the window is not listed, and without the
    // first condition it would pass as being in front.
    EXPECT_TRUE(waitFor([&] { return position(own) >= 0 && position(own) < position(demoWindow->windowNumber); }));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
        { QStringLiteral("windowactivate"), QString::number(demoWindow->windowNumber) }));
    EXPECT_TRUE(waitFor([&] { return position(demoWindow->windowNumber) < position(own); }));
}

TEST_F(X11ScreensTest, AMinimisedWindowIsOnlyInTheFullList)
{
    BareWindow bare;
    bare.geometry = QRect(60, 80, 200, 150);
    const std::uint32_t window = createWindow(bare);
    // The window must be listed first, or the wait for it to vanish below would succeed at once.
    ASSERT_TRUE(waitFor([&] { return find(window).has_value(); }));

    ASSERT_TRUE(run(QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), QString::number(window) }));
    ASSERT_TRUE(waitFor([&] { return !find(window).has_value(); }));
    const std::optional<WindowInfo> hidden = find(window, WindowListScope::all);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isOnScreen);
}

struct LayerCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    QByteArrayList types;
    QByteArrayList states;
    // Such a window is left alone by the window manager: it gets no frame and is not managed.
    bool overrideRedirect;
    std::int32_t layer;
};

class X11WindowLayers : public X11DesktopFixture, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(X11WindowLayers, TheLayerFollowsTheWindowTypeAndState)
{
    const LayerCase& test = GetParam();
    BareWindow bare;
    bare.geometry = QRect(300, 300, 120, 90);
    bare.types = test.types;
    bare.states = test.states;
    bare.overrideRedirect = test.overrideRedirect;
    const std::uint32_t window = createWindow(bare);
    ASSERT_TRUE(waitFor([&] { return find(window).has_value(); }));
    EXPECT_EQ(find(window)->layer, test.layer);
    // Only the desktop's own background leaves the list when desktop elements are excluded.
    EXPECT_EQ(find(window, WindowListScope::onScreenOnly, DesktopElements::exclude).has_value(),
        test.layer != WindowLayer::desktop);
}

// "above" has no type, so its state alone raises it. "popup" and "tooltip" both bypass the window
// manager and differ only in type, which shows that the type decides before the bypass does.
INSTANTIATE_TEST_SUITE_P(Types, X11WindowLayers,
    ::testing::Values(LayerCase { "normal", { "_NET_WM_WINDOW_TYPE_NORMAL" }, {}, false, WindowLayer::normal },
        LayerCase { "untyped", {}, {}, false, WindowLayer::normal },
        LayerCase { "utility", { "_NET_WM_WINDOW_TYPE_UTILITY" }, {}, false, WindowLayer::floating },
        LayerCase { "above", {}, { "_NET_WM_STATE_ABOVE" }, false, WindowLayer::floating },
        LayerCase { "desktop", { "_NET_WM_WINDOW_TYPE_DESKTOP" }, {}, false, WindowLayer::desktop },
        LayerCase { "popup", {}, {}, true, WindowLayer::popUpMenu },
        LayerCase { "tooltip", { "_NET_WM_WINDOW_TYPE_TOOLTIP" }, {}, true, WindowLayer::help }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11ScreensTest, OpacityIsTheWindowsOwnAndOneWithoutIt)
{
    BareWindow bare;
    bare.geometry = QRect(500, 100, 100, 100);
    // Opacity is a 32-bit fraction of 0xffffffff, so 0x80000000 is a hair over one half; hence the
    // tolerance below.
    bare.opacity = 0x80000000u;
    const std::uint32_t translucent = createWindow(bare);
    ASSERT_TRUE(waitFor([&] { return find(translucent).has_value(); }));
    EXPECT_NEAR(find(translucent)->alpha, 0.5, 0.001);
}

TEST_F(X11ScreensTest, RegisteredOverlaysAreLeftOutOfTheList)
{
    QWindow overlay;
    // Bypassing the window manager keeps the overlay unframed and its place independent of the
    // manager's decisions.
    overlay.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    overlay.setGeometry(QRect(20, 20, 80, 60));
    overlay.show();
    const auto native = std::uint32_t(overlay.winId());
    // Shows that the overlay would be listed, without which its absence below would prove nothing.
    ASSERT_TRUE(waitFor([&] { return find(native).has_value(); })) << "an unregistered overlay is a window like any";

    m_screens->registerOverlayWindow(overlay);
    // Not waited for: registering must take effect on the very next listing, in both scopes.
    EXPECT_FALSE(find(native).has_value());
    EXPECT_FALSE(find(native, WindowListScope::all).has_value());

    m_screens->unregisterOverlayWindow(overlay);
    // The overlay is still shown, so it must be back at once.
    EXPECT_TRUE(find(native).has_value());
}

} // namespace
} // namespace plim::x11test
