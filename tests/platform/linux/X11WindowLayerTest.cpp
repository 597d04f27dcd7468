/*
 * Checks which window layer follows from a window's EWMH types, its states and its
 * override-redirect flag. The type decides first; the flag matters for a window without a type,
 * and the "above" state can then raise the result. Each case is one row of the table, run as a
 * test of its own under its name.
 */
#include "platform/linux/X11WindowLayer.h"

#include "platform/WindowLayer.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

struct Case {
    const char* name;
    // The order is part of the input, since a window may list several types by preference: DIALOG
    // before DOCK gives the normal layer, not the dock's.
    QList<QByteArray> types;
    QList<QByteArray> states;
    // Set for windows that bypass the window manager, as menus and tooltips do. Without a type
    // such a window counts as a pop-up menu, but a tooltip type still gives the help layer.
    bool overrideRedirect;
    std::int32_t layer;
};

class X11WindowLayerTest : public ::testing::TestWithParam<Case> {};

TEST_P(X11WindowLayerTest, MapsTypesAndStatesToLayers)
{
    const Case& test = GetParam();
    EXPECT_EQ(X11WindowLayer::layer(test.types, test.states, test.overrideRedirect), test.layer);
}

// "Above" takes a normal window to floating and leaves a dock where it is, while "below" does not
// lower a normal window.
INSTANTIATE_TEST_SUITE_P(Cases, X11WindowLayerTest,
    ::testing::Values(Case { "untypedManaged", {}, {}, false, WindowLayer::normal },
        Case { "untypedBypassing", {}, {}, true, WindowLayer::popUpMenu },
        Case { "normal", { "_NET_WM_WINDOW_TYPE_NORMAL" }, {}, false, WindowLayer::normal },
        Case { "dialog", { "_NET_WM_WINDOW_TYPE_DIALOG" }, {}, false, WindowLayer::normal },
        Case { "desktop", { "_NET_WM_WINDOW_TYPE_DESKTOP" }, {}, false, WindowLayer::desktop },
        Case { "dock", { "_NET_WM_WINDOW_TYPE_DOCK" }, {}, false, WindowLayer::dock },
        Case { "utility", { "_NET_WM_WINDOW_TYPE_UTILITY" }, {}, false, WindowLayer::floating },
        Case { "popupMenu", { "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, {}, true, WindowLayer::popUpMenu },
        Case { "tooltip", { "_NET_WM_WINDOW_TYPE_TOOLTIP" }, {}, true, WindowLayer::help },
        Case { "notification", { "_NET_WM_WINDOW_TYPE_NOTIFICATION" }, {}, false, WindowLayer::status },
        // The first type the rule knows counts; unknown vendor types before it are passed over.
        Case { "vendorTypeFirst", { "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK" }, {}, false,
            WindowLayer::dock },
        Case { "firstKnownWins", { "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DOCK" }, {}, false,
            WindowLayer::normal },
        // "Keep above" lifts a normal window, not one that is higher already.
        Case { "normalAbove", { "_NET_WM_WINDOW_TYPE_NORMAL" }, { "_NET_WM_STATE_ABOVE" }, false, WindowLayer::floating },
        Case { "dockAbove", { "_NET_WM_WINDOW_TYPE_DOCK" }, { "_NET_WM_STATE_ABOVE" }, false, WindowLayer::dock },
        Case { "normalBelow", { "_NET_WM_WINDOW_TYPE_NORMAL" }, { "_NET_WM_STATE_BELOW" }, false, WindowLayer::normal }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
