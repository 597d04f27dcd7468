#include "platform/linux/X11WindowLayer.h"

#include "platform/WindowLayer.h"

#include <optional>

namespace plim {

namespace {

std::optional<std::int32_t> layerOfType(const QByteArray& type)
{
    static const struct {
        const char* name;
        std::int32_t layer;
    } table[] = {
        { "_NET_WM_WINDOW_TYPE_DESKTOP", WindowLayer::desktop },
        { "_NET_WM_WINDOW_TYPE_DOCK", WindowLayer::dock },
        { "_NET_WM_WINDOW_TYPE_TOOLBAR", WindowLayer::floating },
        { "_NET_WM_WINDOW_TYPE_MENU", WindowLayer::floating },
        { "_NET_WM_WINDOW_TYPE_UTILITY", WindowLayer::floating },
        { "_NET_WM_WINDOW_TYPE_SPLASH", WindowLayer::normal },
        { "_NET_WM_WINDOW_TYPE_DIALOG", WindowLayer::normal },
        { "_NET_WM_WINDOW_TYPE_NORMAL", WindowLayer::normal },
        { "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowLayer::popUpMenu },
        { "_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowLayer::popUpMenu },
        { "_NET_WM_WINDOW_TYPE_COMBO", WindowLayer::popUpMenu },
        { "_NET_WM_WINDOW_TYPE_TOOLTIP", WindowLayer::help },
        { "_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowLayer::status },
        { "_NET_WM_WINDOW_TYPE_DND", WindowLayer::dragging },
    };
    for (const auto& entry : table) {
        if (type == entry.name) {
            return entry.layer;
        }
    }
    return std::nullopt;
}

} // namespace

std::int32_t X11WindowLayer::layer(const QList<QByteArray>& types, const QList<QByteArray>& states, bool overrideRedirect)
{
    // A client may list types the window manager does not know before one it does: the first
    // known one counts.
    std::optional<std::int32_t> byType;
    for (const QByteArray& type : types) {
        if ((byType = layerOfType(type))) {
            break;
        }
    }
    // A window that bypasses the window manager without saying what it is is a pop-up of some
    // kind (menus, completions, our own overlays): it stands above every managed window.
    std::int32_t layer = byType.value_or(overrideRedirect ? WindowLayer::popUpMenu : WindowLayer::normal);
    if (layer == WindowLayer::normal && states.contains("_NET_WM_STATE_ABOVE")) {
        layer = WindowLayer::floating;
    }
    return layer;
}

} // namespace plim
