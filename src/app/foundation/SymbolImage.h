#pragma once

#include <QIcon>
#include <QString>

namespace plim {

// The interface names its symbols by the design's symbol names ("doc.text", "photo", "link",
// "folder", …); on the desktop each is drawn with the icon theme's icon of the same meaning.
class SymbolImage {
public:
    SymbolImage() = delete;

    // The theme's icon name for a symbol; the symbol name itself when there is no entry.
    static QString themeIconName(const QString& symbolName);
    // The icon; a null icon when the theme has none.
    static QIcon icon(const QString& symbolName);
};

} // namespace plim
