#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <optional>

namespace plim {

// The "[Desktop Entry]" group of a desktop file (applications, autostart entries), read and
// written by the Desktop Entry rules. Files come from anywhere on the system: reading never
// fails, it keeps what it understands.
struct DesktopEntry {
    // Keys as written ("Name", "Name[de]"); values with their escapes resolved.
    std::map<QString, QString> values;

    bool operator==(const DesktopEntry&) const = default;

    // The group "[Desktop Entry]" of the file; none when the file has no such group.
    static std::optional<DesktopEntry> parse(const QByteArray& contents);

    std::optional<QString> value(const QString& key) const;
    // The value for the locale ("de_DE"): Key[de_DE], else Key[de], else Key.
    std::optional<QString> localizedValue(const QString& key, const QString& locale) const;
    // "true" is true; anything else, or no value, is false.
    bool boolValue(const QString& key) const;

    // A value as written into the file: backslash, line breaks and tabs escaped.
    static QString escapeValue(QStringView value);
    static QString unescapeValue(QStringView value);

    // The Exec= value that runs `arguments` (the program first) directly, without a shell: each
    // argument holding a reserved character is put in double quotes with ", `, $ and \ escaped,
    // "%" is doubled (no field codes), and the result is escaped as a value.
    static QString execValue(const QStringList& arguments);
};

} // namespace plim
