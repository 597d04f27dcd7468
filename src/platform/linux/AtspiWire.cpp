#include "platform/linux/AtspiWire.h"

#include "platform/linux/AtspiElementRef.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace plim::AtspiWire {

namespace {

std::optional<ObjectPath> readObjectPath(const QDBusArgument& argument)
{
    QString busName;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> busName >> path;
    argument.endStructure();
    if (busName.isEmpty() || path.path().isEmpty()
        || path.path() == QLatin1String(AtspiElementRef::nullPath)) {
        return std::nullopt;
    }
    return ObjectPath { busName, path.path() };
}

} // namespace

std::optional<ObjectPath> objectPath(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList fields = value.toList();
        if (fields.size() != 2) {
            return std::nullopt;
        }
        const QString busName = fields[0].toString();
        const QString path = fields[1].metaType() == QMetaType::fromType<QDBusObjectPath>()
            ? fields[1].value<QDBusObjectPath>().path()
            : fields[1].toString();
        if (busName.isEmpty() || path.isEmpty() || path == QLatin1String(AtspiElementRef::nullPath)) {
            return std::nullopt;
        }
        return ObjectPath { busName, path };
    }
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    return readObjectPath(value.value<QDBusArgument>());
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
        return paths;
    }
    if (!value.canConvert<QDBusArgument>()) {
        return paths;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        if (std::optional<ObjectPath> path = readObjectPath(argument)) {
            paths.push_back(std::move(*path));
        }
    }
    argument.endArray();
    return paths;
}

std::optional<Rect> rect(const QVariantList& arguments)
{
    if (arguments.size() >= 4) {
        return Rect(arguments[0].toInt(), arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt());
    }
    if (arguments.size() == 1 && arguments.front().metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList fields = arguments.front().toList();
        return fields.size() == 4 ? rect(fields) : std::nullopt;
    }
    if (arguments.isEmpty() || !arguments.front().canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = arguments.front().value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return Rect(x, y, width, height);
}

AtspiStates states(const QVariant& value)
{
    QList<uint> words;
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& word : value.toList()) {
            words.push_back(word.toUInt());
        }
    } else if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> words;
    } else {
        words = value.value<QList<uint>>();
    }
    return AtspiStates::fromWords(words.size() > 0 ? words[0] : 0, words.size() > 1 ? words[1] : 0);
}

QMap<QString, QString> stringMap(const QVariant& value)
{
    QMap<QString, QString> map;
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap found = value.toMap();
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            map.insert(it.key(), it.value().toString());
        }
    } else if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> map;
    }
    return map;
}

QStringList stringList(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        QStringList list;
        value.value<QDBusArgument>() >> list;
        return list;
    }
    return value.toStringList();
}

QVariantMap propertyMap(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        return value.toMap();
    }
    QVariantMap properties;
    if (value.canConvert<QDBusArgument>()) {
        // Reading a{sv} into a QVariantMap takes each value out of its variant.
        value.value<QDBusArgument>() >> properties;
    }
    return properties;
}

} // namespace plim::AtspiWire
