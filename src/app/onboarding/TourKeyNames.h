#pragma once

#include "app/foundation/AimKey.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/KeyCombo.h"

#include <QString>

namespace plim {

class AppSettings;
class HotKeys;

// The user's own keys as the tour writes them, in the program's key vocabulary (glyphs); the
// tour's texts then go through DesktopWords, so the user reads the keys they press.
//
// Main thread (key names read the keyboard layout).
class TourKeyNames {
public:
    TourKeyNames() = delete;

    // The glyphs of the aim modifier: "⌥", "⌃", "⌥⌘" or "⌃⌥".
    static QString modifierGlyphs(AimModifier modifier);
    // The modifier as the instructions name it: the glyphs, after "left " or "right " for the two
    // one-sided choices.
    static QString modifierLabel(AimModifier modifier);
    // The name of the key the user gave to an aim key ("C").
    static QString key(const AppSettings& settings, AimKey aimKey, const HotKeys& layout);
    // The history shortcut in force (the stored one, else the default), written as its modifier
    // glyphs followed by its key's name.
    static QString historyShortcut(const AppSettings& settings, const HotKeys& layout);
};

} // namespace plim
