/*
 * Turns loosely typed values from the bus into the program's own types. Each function checks the
 * shape it is given, and a value of another shape becomes none or an empty result instead of an
 * error, so callers need no checks of their own before converting.
 */
#include "platform/linux/AtspiWire.h"

#include "platform/linux/AtspiElementRef.h"

#include <QDBusObjectPath>

namespace plim::AtspiWire {

std::optional<ObjectPath> objectPath(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList fields = value.toList();
        if (fields.size() != 2) {
            return std::nullopt;
        }
        const QString busName = fields[0].toString();
        // The path may come as a D-Bus object path or as plain text; the first is unwrapped by its
        // own type.
        const QString path = fields[1].metaType() == QMetaType::fromType<QDBusObjectPath>()
            ? fields[1].value<QDBusObjectPath>().path()
            : fields[1].toString();
        if (busName.isEmpty() || path.isEmpty() || path == QLatin1String(AtspiElementRef::nullPath)) {
            return std::nullopt;
        }
        return ObjectPath { busName, path };
    }
    return std::nullopt;
}

std::vector<ObjectPath> objectPaths(const QVariant& value)
{
    std::vector<ObjectPath> paths;
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : value.toList()) {
            if (std::optional<ObjectPath> path = objectPath(item)) {
                paths.push_back(std::move(*path));
            }
        }
    }
    return paths;
}

std::optional<Rect> rect(const QVariantList& arguments)
{
    if (arguments.size() >= 4) {
        return Rect(arguments[0].toInt(), arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt());
    }
    // A single structure is unpacked and passed through again: one argument holding (10, 20, 300,
    // 200) becomes four and takes the branch above. Requiring exactly four fields ends the
    // recursion after one step.
    if (arguments.size() == 1 && arguments.front().metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList fields = arguments.front().toList();
        return fields.size() == 4 ? rect(fields) : std::nullopt;
    }
    return std::nullopt;
}

AtspiStates states(const QVariant& value)
{
    // The words come either as a list of variants or as a typed list of integers; a value that is
    // neither leaves the list empty.
    QList<uint> words;
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& word : value.toList()) {
            words.push_back(word.toUInt());
        }
    } else {
        words = value.value<QList<uint>>();
    }
    // A missing word counts as 0, so those states read as not set.
    return AtspiStates::fromWords(words.size() > 0 ? words[0] : 0, words.size() > 1 ? words[1] : 0);
}

QMap<QString, QString> stringMap(const QVariant& value)
{
    QMap<QString, QString> map;
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap found = value.toMap();
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            // A value that has no text form keeps its key, with an empty string.
            map.insert(it.key(), it.value().toString());
        }
    }
    return map;
}

QStringList stringList(const QVariant& value)
{
    return value.toStringList();
}

QVariantMap propertyMap(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>() ? value.toMap() : QVariantMap();
}

} // namespace plim::AtspiWire
