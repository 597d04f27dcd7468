/*
 * Checks the rewriting of texts written for another desktop into the words and key names of a
 * Linux desktop. DesktopWords::text() works on whole sentences, replacing phrases and modifier
 * glyphs, while shortcutText() joins a list of separate key caps. Both have to arrive at the same
 * form, such as Super+Shift+V, and each test runs a table of inputs with their expected results.
 */
#include "app/foundation/DesktopWords.h"
#include "app/foundation/ShortcutText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Phrases are replaced as whole words with matching case, and longer phrases take precedence over
// shorter ones inside them.
TEST(DesktopWordsTest, OtherDesktopsWordsBecomeTheLinuxDesktops)
{
    // "menu bar" becomes "panel's status area", but "menu bar icon" becomes "status area icon".
    // Replacing the short phrase first would leave "panel's status area icon".
    const std::vector<std::pair<QString, QString>> cases = {
        { u"Reveal in Finder"_s, u"Reveal in Files"_s },
        { u"Everything you copy, kept in a local database on this Mac."_s,
            u"Everything you copy, kept in a local database on this computer."_s },
        { u"how Plim starts with your Mac."_s, u"how Plim starts with your computer."_s },
        { u"This Mac keeps it."_s, u"This computer keeps it."_s },
        { u"Open System Settings to allow it"_s, u"Open Settings to allow it"_s },
        { u"Plim waits in your menu bar."_s, u"Plim waits in your panel's status area."_s },
        { u"Plim starts in the menu bar when you log in."_s,
            u"Plim starts in the panel's status area when you log in."_s },
        { u"Click the menu bar icon"_s, u"Click the status area icon"_s },
        { u"Menu bar icon"_s, u"Status area icon"_s },
        // The history window is no tray here: a tray is the panel's status area.
        { u"Open the tray (Super+Shift+V)"_s, u"Open the history (Super+Shift+V)"_s },
        { u"The tray keeps it."_s, u"The history keeps it."_s },
        { u"Ashtray and the trays"_s, u"Ashtray and the trays"_s },
        // Whole words with their letter case only.
        { u"Pathfinder and Macintosh and this Machine"_s, u"Pathfinder and Macintosh and this Machine"_s },
        { u"finder"_s, u"finder"_s },
        { u""_s, u""_s },
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DesktopWords::text(in), out) << in.toStdString();
    }
}

// A modifier gets a "+" only when a key follows it, and the order of the glyphs is kept as
// written.
TEST(DesktopWordsTest, ModifierGlyphsNameTheKeysPressed)
{
    const std::vector<std::pair<QString, QString>> cases = {
        { u"\u21E7\u2318V"_s, u"Shift+Ctrl+V"_s },
        { u"press \u21E7\u2303V."_s, u"press Shift+Super+V."_s },
        { u"Hold left \u2325, press R, stretch a region"_s, u"Hold left Alt, press R, stretch a region"_s },
        { u"\u2325\u2318"_s, u"Alt+Ctrl"_s },
        { u"\u2303\u2325\u21E7\u2318\u238B"_s, u"Super+Alt+Shift+Ctrl+\u238B"_s },
        { u"\u2318."_s, u"Ctrl."_s },
        { u"\u2318.x"_s, u"Ctrl+.x"_s },
        { u"\u2318-click or \u2325 + drag"_s, u"Ctrl-click or Alt + drag"_s },
        { u"(\u2318)"_s, u"(Ctrl)"_s },
        { u"Press \u238B to cancel"_s, u"Press \u238B to cancel"_s },
        { u"Reveal in Finder with \u2318R"_s, u"Reveal in Files with Ctrl+R"_s },
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DesktopWords::text(in), out) << in.toStdString();
    }
}

// Every shortcut text, on screen and on the accessibility bus, is written one way: key names
// joined by "+", whether the caps come named or as glyphs.
TEST(DesktopWordsTest, KeyCapsJoinIntoTheDesktopsShortcutForm)
{
    // Here a full stop is a cap of its own, so it is joined as "Ctrl+.", unlike in running text. A
    // single cap gets no "+", and an empty list gives an empty text.
    const std::vector<std::pair<QStringList, QString>> cases = {
        { { u"Super"_s, u"Shift"_s, u"V"_s }, u"Super+Shift+V"_s },
        { { u"\u2303"_s, u"\u21E7"_s, u"V"_s }, u"Super+Shift+V"_s },
        { { u"Alt"_s, u"Ctrl"_s, u"C"_s }, u"Alt+Ctrl+C"_s },
        { { u"\u2318"_s, u","_s }, u"Ctrl+,"_s },
        { { u"\u2318"_s, u"."_s }, u"Ctrl+."_s },
        { { u"Alt"_s, u"N"_s }, u"Alt+N"_s },
        { { u"\u2318"_s, u"\u21A9"_s }, u"Ctrl+\u21A9"_s },
        { { u"N"_s }, u"N"_s },
        { {}, u""_s },
    };
    for (const auto& [caps, out] : cases) {
        EXPECT_EQ(shortcutText(caps), out) << caps.join(u' ').toStdString();
    }
}

} // namespace
} // namespace plim
