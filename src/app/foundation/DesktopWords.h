#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace plim {

// The one table that puts the Linux desktop's words into the program's user-facing texts. The
// texts are written in the vocabulary the program was designed in; where they name parts of
// another desktop ("Finder", "System Settings", "this Mac") or show modifier glyphs, the user
// reads the names of what they have: "Files", "Settings", "this computer", and the keys they
// press ("⌘" is "Ctrl", "⌃" is "Super", "⌥" is "Alt", "⇧" is "Shift").
//
// Pure.
class DesktopWords {
public:
    DesktopWords() = delete;

    // The phrases and their replacements, in the order they are applied. A phrase matches whole
    // words only, with the exact letter case.
    static const std::vector<std::pair<QString, QString>>& phrases();

    // The text with every phrase replaced and every modifier glyph named. Glyphs written next to
    // each other or right before a key become one combination joined by "+": "⇧⌘V" reads
    // "Shift+Ctrl+V", "left ⌥, press R" reads "left Alt, press R".
    static QString text(QStringView text);
};

} // namespace plim
