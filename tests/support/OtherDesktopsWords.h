#pragma once

#include <QRegularExpression>

namespace plim::test {

// Another desktop's key names, parts, permissions, ids and examples, as whole words in any letter
// case; a tray, which here is the panel's status area, for the history. What the program tells
// the user, in a window or a toast, holds none of them.
inline const QRegularExpression& otherDesktopsWords()
{
    static const QRegularExpression words(
        QStringLiteral(
            R"(\b(option|command|fn|menu bar|Safari|Finder|com\.apple|tray|Screen Recording|app\.plim\.mac)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return words;
}

} // namespace plim::test
