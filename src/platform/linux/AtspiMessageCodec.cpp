#include "platform/linux/AtspiMessageCodec.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

#include <dbus/dbus.h>

namespace plim::AtspiMessageCodec {

namespace {

using StringMap = QMap<QString, QString>;

// The bus's signature of a value, empty when it has none we write.
QByteArray signatureOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return "b";
    case QMetaType::Int:
        return "i";
    case QMetaType::UInt:
        return "u";
    case QMetaType::LongLong:
        return "x";
    case QMetaType::ULongLong:
        return "t";
    case QMetaType::Double:
        return "d";
    case QMetaType::QString:
        return "s";
    case QMetaType::QStringList:
        return "as";
    case QMetaType::QByteArray:
        return "ay";
    case QMetaType::QVariantMap:
        return "a{sv}";
    case QMetaType::QVariantList: {
        const QVariantList fields = value.toList();
        if (fields.isEmpty()) {
            return {};
        }
        QByteArray signature = "(";
        for (const QVariant& field : fields) {
            const QByteArray inner = signatureOf(field);
            if (inner.isEmpty()) {
                return {};
            }
            signature += inner;
        }
        return signature + ")";
    }
    default:
        break;
    }
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QDBusObjectPath>()) {
        return "o";
    }
    if (type == QMetaType::fromType<QDBusVariant>()) {
        return "v";
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        return "ai";
    }
    if (type == QMetaType::fromType<QList<uint>>()) {
        return "au";
    }
    if (type == QMetaType::fromType<StringMap>()) {
        return "a{ss}";
    }
    return {};
}

bool appendString(DBusMessageIter* iter, int type, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const char* data = utf8.constData();
    return dbus_message_iter_append_basic(iter, type, &data);
}

template <typename T>
bool appendBasic(DBusMessageIter* iter, int type, T value)
{
    return dbus_message_iter_append_basic(iter, type, &value);
}

bool appendValue(DBusMessageIter* iter, const QVariant& value);

// Opens a container, fills it, and closes it, or abandons it when filling failed so that the
// message is left consistent enough to be unreferenced.
template <typename Fill>
bool container(DBusMessageIter* iter, int type, const char* signature, Fill fill)
{
    DBusMessageIter sub;
    if (!dbus_message_iter_open_container(iter, type, signature, &sub)) {
        return false;
    }
    if (!fill(&sub)) {
        dbus_message_iter_abandon_container(iter, &sub);
        return false;
    }
    return dbus_message_iter_close_container(iter, &sub);
}

bool appendValue(DBusMessageIter* iter, const QVariant& value)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return appendBasic<dbus_bool_t>(iter, DBUS_TYPE_BOOLEAN, value.toBool() ? TRUE : FALSE);
    case QMetaType::Int:
        return appendBasic<dbus_int32_t>(iter, DBUS_TYPE_INT32, value.toInt());
    case QMetaType::UInt:
        return appendBasic<dbus_uint32_t>(iter, DBUS_TYPE_UINT32, value.toUInt());
    case QMetaType::LongLong:
        return appendBasic<dbus_int64_t>(iter, DBUS_TYPE_INT64, value.toLongLong());
    case QMetaType::ULongLong:
        return appendBasic<dbus_uint64_t>(iter, DBUS_TYPE_UINT64, value.toULongLong());
    case QMetaType::Double:
        return appendBasic<double>(iter, DBUS_TYPE_DOUBLE, value.toDouble());
    case QMetaType::QString:
        return appendString(iter, DBUS_TYPE_STRING, value.toString());
    case QMetaType::QStringList:
        return container(iter, DBUS_TYPE_ARRAY, "s", [&](DBusMessageIter* sub) {
            for (const QString& item : value.toStringList()) {
                if (!appendString(sub, DBUS_TYPE_STRING, item)) {
                    return false;
                }
            }
            return true;
        });
    case QMetaType::QByteArray:
        return container(iter, DBUS_TYPE_ARRAY, "y", [&](DBusMessageIter* sub) {
            const QByteArray bytes = value.toByteArray();
            const char* data = bytes.constData();
            return bool(dbus_message_iter_append_fixed_array(sub, DBUS_TYPE_BYTE, &data, int(bytes.size())));
        });
    case QMetaType::QVariantMap:
        return container(iter, DBUS_TYPE_ARRAY, "{sv}", [&](DBusMessageIter* sub) {
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const bool written = container(sub, DBUS_TYPE_DICT_ENTRY, nullptr, [&](DBusMessageIter* entry) {
                    return appendString(entry, DBUS_TYPE_STRING, it.key())
                        && appendValue(entry, QVariant::fromValue(QDBusVariant(it.value())));
                });
                if (!written) {
                    return false;
                }
            }
            return true;
        });
    case QMetaType::QVariantList: {
        if (signatureOf(value).isEmpty()) {
            return false;
        }
        return container(iter, DBUS_TYPE_STRUCT, nullptr, [&](DBusMessageIter* sub) {
            for (const QVariant& field : value.toList()) {
                if (!appendValue(sub, field)) {
                    return false;
                }
            }
            return true;
        });
    }
    default:
        break;
    }
    if (type == QMetaType::fromType<QDBusObjectPath>()) {
        // libdbus ends the program on a path it refuses.
        const QString path = value.value<QDBusObjectPath>().path();
        return dbus_validate_path(path.toUtf8().constData(), nullptr) && appendString(iter, DBUS_TYPE_OBJECT_PATH, path);
    }
    if (type == QMetaType::fromType<QDBusVariant>()) {
        const QVariant inner = value.value<QDBusVariant>().variant();
        const QByteArray signature = signatureOf(inner);
        if (signature.isEmpty()) {
            return false;
        }
        return container(iter, DBUS_TYPE_VARIANT, signature.constData(),
            [&](DBusMessageIter* sub) { return appendValue(sub, inner); });
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        return container(iter, DBUS_TYPE_ARRAY, "i", [&](DBusMessageIter* sub) {
            const QList<int> items = value.value<QList<int>>();
            const dbus_int32_t* data = items.constData();
            return bool(dbus_message_iter_append_fixed_array(sub, DBUS_TYPE_INT32, &data, int(items.size())));
        });
    }
    if (type == QMetaType::fromType<QList<uint>>()) {
        return container(iter, DBUS_TYPE_ARRAY, "u", [&](DBusMessageIter* sub) {
            const QList<uint> items = value.value<QList<uint>>();
            const dbus_uint32_t* data = items.constData();
            return bool(dbus_message_iter_append_fixed_array(sub, DBUS_TYPE_UINT32, &data, int(items.size())));
        });
    }
    if (type == QMetaType::fromType<StringMap>()) {
        return container(iter, DBUS_TYPE_ARRAY, "{ss}", [&](DBusMessageIter* sub) {
            const StringMap map = value.value<StringMap>();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const bool written = container(sub, DBUS_TYPE_DICT_ENTRY, nullptr, [&](DBusMessageIter* entry) {
                    return appendString(entry, DBUS_TYPE_STRING, it.key())
                        && appendString(entry, DBUS_TYPE_STRING, it.value());
                });
                if (!written) {
                    return false;
                }
            }
            return true;
        });
    }
    return false;
}

template <typename T>
T basic(DBusMessageIter* iter)
{
    T value {};
    dbus_message_iter_get_basic(iter, &value);
    return value;
}

QVariant readValue(DBusMessageIter* iter)
{
    switch (dbus_message_iter_get_arg_type(iter)) {
    case DBUS_TYPE_BYTE:
        return uint(basic<unsigned char>(iter));
    case DBUS_TYPE_BOOLEAN:
        return bool(basic<dbus_bool_t>(iter));
    case DBUS_TYPE_INT16:
        return int(basic<dbus_int16_t>(iter));
    case DBUS_TYPE_UINT16:
        return uint(basic<dbus_uint16_t>(iter));
    case DBUS_TYPE_INT32:
        return int(basic<dbus_int32_t>(iter));
    case DBUS_TYPE_UINT32:
        return uint(basic<dbus_uint32_t>(iter));
    case DBUS_TYPE_INT64:
        return qint64(basic<dbus_int64_t>(iter));
    case DBUS_TYPE_UINT64:
        return quint64(basic<dbus_uint64_t>(iter));
    case DBUS_TYPE_DOUBLE:
        return basic<double>(iter);
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE:
        return QString::fromUtf8(basic<const char*>(iter));
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(iter, &sub);
        return readValue(&sub);
    }
    case DBUS_TYPE_STRUCT: {
        QVariantList fields;
        DBusMessageIter sub;
        dbus_message_iter_recurse(iter, &sub);
        for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID; dbus_message_iter_next(&sub)) {
            fields.push_back(readValue(&sub));
        }
        return fields;
    }
    case DBUS_TYPE_ARRAY: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(iter, &sub);
        switch (dbus_message_iter_get_element_type(iter)) {
        case DBUS_TYPE_BYTE: {
            const char* data = nullptr;
            int size = 0;
            dbus_message_iter_get_fixed_array(&sub, &data, &size);
            return QByteArray(data, size);
        }
        case DBUS_TYPE_STRING: {
            QStringList items;
            for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID; dbus_message_iter_next(&sub)) {
                items.push_back(QString::fromUtf8(basic<const char*>(&sub)));
            }
            return items;
        }
        case DBUS_TYPE_DICT_ENTRY: {
            QVariantMap map;
            for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID; dbus_message_iter_next(&sub)) {
                DBusMessageIter entry;
                dbus_message_iter_recurse(&sub, &entry);
                const QString key = readValue(&entry).toString();
                dbus_message_iter_next(&entry);
                map.insert(key, readValue(&entry));
            }
            return map;
        }
        default: {
            QVariantList items;
            for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID; dbus_message_iter_next(&sub)) {
                items.push_back(readValue(&sub));
            }
            return items;
        }
        }
    }
    default:
        // A file descriptor or a type this side does not know: nothing the backend reads.
        return {};
    }
}

} // namespace

bool append(DBusMessage* message, const QVariantList& arguments)
{
    DBusMessageIter iter;
    dbus_message_iter_init_append(message, &iter);
    for (const QVariant& argument : arguments) {
        if (!appendValue(&iter, argument)) {
            return false;
        }
    }
    return true;
}

QVariantList read(DBusMessage* message)
{
    QVariantList arguments;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(message, &iter)) {
        return arguments;
    }
    for (; dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_INVALID; dbus_message_iter_next(&iter)) {
        arguments.push_back(readValue(&iter));
    }
    return arguments;
}

} // namespace plim::AtspiMessageCodec
