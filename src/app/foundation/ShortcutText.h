#pragma once

#include <QString>
#include <QStringList>

namespace plim {

// Key caps written as one shortcut, the desktop's way, on screen and on the accessibility bus
// alike: each cap named as DesktopWords::text names it, joined by "+" ("Super", "Shift", "V"
// read "Super+Shift+V"; "⌘", "," read "Ctrl+,"). Empty without caps. Pure.
QString shortcutText(const QStringList& keycaps);

} // namespace plim
