// The preview panel as the screen shows it right after a plim, on a desktop with a compositing
// manager (xcompmgr) and on a bare one: over the light window it hangs on, no black area shows
// where the panel's window lies, around its tag or in it. Runs inside the virtual desktop
// (scripts/vdesk) with openbox.
#include "Compositor.h"
#include "PlimProgramFixture.h"
#include "ScreenReview.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace plim {
namespace {

using test::waitFor;

// Whether a compositing manager owns the screen's selection.
bool compositorRuns()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool owned = false;
    const char* name = "_NET_WM_CM_S0";
    if (xcb_connection_has_error(c) == 0) {
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        if (atom != nullptr) {
            xcb_get_selection_owner_reply_t* owner
                = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner != nullptr && owner->owner != XCB_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owned;
}

// The pixels of `area` that are black or nearly so.
int blackPixels(const QImage& screen, const QRect& area)
{
    int black = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            black += qRed(pixel) < 10 && qGreen(pixel) < 10 && qBlue(pixel) < 10 ? 1 : 0;
        }
    }
    return black;
}

class PreviewPanelPixelsDesktopTest : public test::PlimProgramFixture, public ::testing::WithParamInterface<bool> {
protected:
    PreviewPanelPixelsDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    x11test::Compositor m_compositor;
};

TEST_P(PreviewPanelPixelsDesktopTest, NoBlackAreaShowsAroundThePanelAfterAPlim)
{
    const bool composited = GetParam();
    if (composited) {
        if (!x11test::Compositor::isInstalled()) {
            GTEST_SKIP() << "xcompmgr is not installed";
        }
        ASSERT_TRUE(m_compositor.start([] { return compositorRuns(); })) << "xcompmgr never took over";
    } else {
        ASSERT_FALSE(compositorRuns()) << "a compositing manager already runs on this display";
    }
    launch();
    startQtSample();
    ASSERT_TRUE(test::aimAndPress(125, 116, QStringLiteral("c")));

    // The panel hangs over the sample window's light text area; its frame on the bus is its
    // window's, shadow room included.
    std::optional<Rect> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = shownWindowWith(QStringLiteral("Sample label"))).has_value(); }))
        << "no preview panel showed the plim";
    // Only where the sample window lies below (it stands at (100, 100)): beside it the bare root
    // window is black of its own.
    const QRect sampleInside(104, 104, 490, 380);
    const QRect area = QRect(int(panel->minX()), int(panel->minY()), int(panel->width()), int(panel->height()))
                           .intersected(sampleInside);
    ASSERT_FALSE(area.isEmpty());
    const QImage screen = desktop::grabScreen();
    ASSERT_FALSE(screen.isNull());
    desktop::saveForReview(screen.copy(area.adjusted(-40, -40, 40, 40)),
        composited ? QStringLiteral("preview-panel-composited") : QStringLiteral("preview-panel-bare"));
    // The tag's own text and marks are dark grey at most; a black of more than a hundredth of the
    // window is its transparent part shown black.
    EXPECT_LT(blackPixels(screen, area), area.width() * area.height() / 100)
        << "black pixels in the panel's window at " << area.x() << "," << area.y() << " " << area.width() << "x"
        << area.height();
}

INSTANTIATE_TEST_SUITE_P(Desktops, PreviewPanelPixelsDesktopTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Composited" : "Bare"; });

} // namespace
} // namespace plim
