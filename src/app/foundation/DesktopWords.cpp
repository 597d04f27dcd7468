#include "app/foundation/DesktopWords.h"

#include "model/ModifierKey.h"

#include <QRegularExpression>

namespace plim {

namespace {

// Punctuation that ends a clause after a glyph ("hold ⌥, then") rather than being the key of a
// combination ("⌘."): it must be followed by white space or the end of the text.
bool endsClause(QStringView text, qsizetype index)
{
    static const QString clausePunctuation = QStringLiteral(".,;:!?)]\u2026\u201D\"'");
    if (!clausePunctuation.contains(text[index])) {
        return false;
    }
    return index + 1 == text.size() || text[index + 1].isSpace();
}

// Whether a "+" goes between the glyph at `index` and what follows it.
bool joinsNext(QStringView text, qsizetype index)
{
    const qsizetype next = index + 1;
    if (next >= text.size()) {
        return false;
    }
    const QChar following = text[next];
    if (following.isSpace() || following == QLatin1Char('+') || following == QLatin1Char('-')) {
        return false;
    }
    return !endsClause(text, next);
}

QString nameGlyphs(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<ModifierKey> key = modifierKeyForGlyph(text[i]);
        if (!key) {
            out.append(text[i]);
            continue;
        }
        out.append(modifierKeyName(*key));
        if (joinsNext(text, i)) {
            out.append(QLatin1Char('+'));
        }
    }
    return out;
}

} // namespace

const std::vector<std::pair<QString, QString>>& DesktopWords::phrases()
{
    static const std::vector<std::pair<QString, QString>> table {
        { QStringLiteral("System Settings"), QStringLiteral("Settings") },
        { QStringLiteral("Finder"), QStringLiteral("Files") },
        { QStringLiteral("this Mac"), QStringLiteral("this computer") },
        { QStringLiteral("This Mac"), QStringLiteral("This computer") },
        { QStringLiteral("your Mac"), QStringLiteral("your computer") },
        { QStringLiteral("Your Mac"), QStringLiteral("Your computer") },
        // The panel's status area holds the icon where the other desktop has a menu bar.
        { QStringLiteral("in the menu bar"), QStringLiteral("in the panel's status area") },
        { QStringLiteral("in your menu bar"), QStringLiteral("in your panel's status area") },
        { QStringLiteral("menu bar"), QStringLiteral("status area") },
        { QStringLiteral("Menu bar"), QStringLiteral("Status area") },
        // Here a tray is the panel's status area; the history is the window of past copies.
        { QStringLiteral("the tray"), QStringLiteral("the history") },
        { QStringLiteral("The tray"), QStringLiteral("The history") },
    };
    return table;
}

QString DesktopWords::text(QStringView text)
{
    static const std::vector<std::pair<QRegularExpression, QString>> patterns = [] {
        std::vector<std::pair<QRegularExpression, QString>> compiled;
        for (const auto& [phrase, replacement] : phrases()) {
            compiled.emplace_back(QRegularExpression(QStringLiteral("\\b")
                                          + QRegularExpression::escape(phrase) + QStringLiteral("\\b"),
                                      QRegularExpression::UseUnicodePropertiesOption),
                replacement);
        }
        return compiled;
    }();
    QString out = text.toString();
    for (const auto& [pattern, replacement] : patterns) {
        out.replace(pattern, replacement);
    }
    return nameGlyphs(out);
}

} // namespace plim
