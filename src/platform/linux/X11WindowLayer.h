#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace plim {

// The layer of the window list (WindowLayer) that an X11 window belongs in, from its EWMH window
// types (_NET_WM_WINDOW_TYPE, most specific first, as the client gives them), its states
// (_NET_WM_STATE) and whether it bypasses the window manager. Names are the atoms' names.
struct X11WindowLayer {
    static std::int32_t layer(const QList<QByteArray>& types, const QList<QByteArray>& states, bool overrideRedirect);
};

} // namespace plim
