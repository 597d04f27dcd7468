#pragma once

#include "platform/Appearance.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace plim {

// The two forms of the one-colour status mark that ship with the program.
enum class MarkTone { light, dark };

// How the status-area icon is drawn so it shows on any panel. A status notifier host (the
// panels of Xfce, KDE, …) is handed the name of a symbolic icon and draws it in the panel's own
// foreground colour; an XEmbed tray shows what the program draws, so the program reads the
// panel's colour around its icon and picks the light or the dark mark. An embedded icon's window
// has no alpha where the tray offers no visual with one, and the tray does not always paint its
// own background under it (a black square shows), so once the panel's colour is known the mark
// is drawn on a backdrop of that colour. Main thread.
class StatusIconArt {
public:
    StatusIconArt() = delete;

    // The symbolic icon names the desktop finds once installIcons has put them in place.
    static const QString markName; // "app.plim.Plim-symbolic"
    static const QString savingMarkName; // "app.plim.Plim-saving-symbolic"

    // The tone that stands out on `background`: light on a dark panel, dark on a light one.
    static MarkTone toneOn(const QColor& background);
    // The tone before any panel has been read, or where it cannot be: a dark desktop look has
    // dark panels; without a known look, light, since most panels are dark.
    static MarkTone toneFor(std::optional<Appearance> appearance);
    // The mark's colour in a tone.
    static QColor ink(MarkTone tone);
    // The panel's colour around an icon that sits at `icon` in `grab`: the most common colour in
    // a ring `ring` pixels wide just outside it. None when no part of the ring is in the picture.
    static std::optional<QColor> backgroundAround(const QImage& grab, const QRect& icon, int ring = 3);
    // The mark in a tone, `side` pixels square.
    static QImage mark(MarkTone tone, int side);
    // An icon whose pictures `draw` makes at any side, named `themeName` for hosts that take a
    // theme icon's name (none: the host shows the pictures), painted over the whole place it is
    // drawn in with `backdrop` where one is given.
    static QIcon icon(const QString& themeName, std::function<QImage(int side)> draw,
        std::optional<QColor> backdrop = std::nullopt);
    // Puts the symbolic marks and the program's own icon into the user's hicolor theme under
    // `iconsFolder` (the desktop's "…/share/icons"), where status notifier hosts look the marks up
    // by name and the desktop finds the icon its desktop entry names, unless they are there with
    // the same content. Answers whether they are in place.
    static bool installIcons(const QString& iconsFolder);
};

} // namespace plim
