/*
 * Turns a desktop file's text into a map of keys to values, and builds values to be written into
 * such a file. Parsing walks the lines once and resolves the escapes as it stores each value, so
 * the lookups return text that is ready to use. Writing an Exec value runs in the other direction
 * in two layers: quoting for each argument, then escaping for the joined whole. Reading one back
 * removes only the outer layer, so its quotes are still there for whoever splits it into
 * arguments.
 */
#include "model/DesktopEntry.h"

namespace plim {

namespace {

const QString groupHeader = QStringLiteral("[Desktop Entry]");

// An empty argument needs quotes too, or it would vanish between the joining spaces. "%" is not in
// the list because doubling protects it, not quoting.
bool needsQuoting(QStringView argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty()) {
        return true;
    }
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            return true;
        }
    }
    return false;
}

QString quoteArgument(QStringView argument)
{
    // The doubling comes before the early return so that it reaches unquoted arguments as well:
    // 50% becomes 50%%.
    QString text = argument.toString().replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needsQuoting(argument)) {
        return text;
    }
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\')) {
            quoted.append(QLatin1Char('\\'));
        }
        quoted.append(c);
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents)
{
    const QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    std::optional<DesktopEntry> entry;
    bool inGroup = false;
    for (QString line : lines) {
        // With CRLF line ends the carriage return would otherwise stay at the end of the value,
        // because only the front of a value is stripped below.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Any other header sets `inGroup` to false, which keeps the keys of later groups out of
        // the map.
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Only the first "[Desktop Entry]" counts; a repeated group is not ours to merge.
            inGroup = trimmed == groupHeader && !entry;
            if (inGroup) {
                entry = DesktopEntry {};
            }
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" (-1) and one with nothing before it (0).
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // The first value of a repeated key wins. `entry` can be dereferenced here because
        // `inGroup` becomes true only together with its creation.
        if (key.isEmpty() || entry->values.contains(key)) {
            continue;
        }
        // Padding is stripped before the escapes are resolved, so a leading space written as \s
        // survives. Trailing spaces belong to the value.
        QStringView value = QStringView(line).mid(equals + 1);
        while (
            !value.isEmpty() && (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t'))) {
            value = value.mid(1);
        }
        entry->values.emplace(key, unescapeValue(value));
    }
    return entry;
}

std::optional<QString> DesktopEntry::value(const QString& key) const
{
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<QString> DesktopEntry::localizedValue(const QString& key, const QString& locale) const
{
    // The encoding and modifier are cut off first: "de_DE.UTF-8@euro" becomes "de_DE", and the
    // language tried after it is "de". An empty locale goes straight to the plain key.
    QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (!name.isEmpty()) {
        if (auto found = value(key + QLatin1Char('[') + name + QLatin1Char(']'))) {
            return found;
        }
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        if (language != name) {
            if (auto found = value(key + QLatin1Char('[') + language + QLatin1Char(']'))) {
                return found;
            }
        }
    }
    return value(key);
}

bool DesktopEntry::boolValue(const QString& key) const
{
    return value(key) == QStringLiteral("true");
}

QString DesktopEntry::escapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\')) {
            out.append(QStringLiteral("\\\\"));
        } else if (c == QLatin1Char('\n')) {
            out.append(QStringLiteral("\\n"));
        } else if (c == QLatin1Char('\t')) {
            out.append(QStringLiteral("\\t"));
        } else if (c == QLatin1Char('\r')) {
            out.append(QStringLiteral("\\r"));
        } else if (c == QLatin1Char(' ') && i == 0) {
            out.append(QStringLiteral("\\s")); // a leading space would be read as padding
        } else {
            out.append(c);
        }
    }
    return out;
}

QString DesktopEntry::unescapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as an ordinary
        // character.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Not an escape of the value level (";" of lists, or Exec's own): kept for the reader.
            out.append(c);
            out.append(next);
            break;
        }
    }
    return out;
}

QString DesktopEntry::execValue(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments) {
        quoted.append(quoteArgument(argument));
    }
    // The order matters, since the value escapes must cover the backslashes that quoting added:
    // a$b becomes "a\$b" with its quotes, then "a\\$b" in the file.
    return escapeValue(quoted.join(QLatin1Char(' ')));
}

} // namespace plim
