#pragma once

#include <QString>
#include <QVariant>

#include <optional>

struct DBusMessage;
struct DBusMessageIter;

namespace plim::AtspiMessageCodec {

// What the backend's calls pass, written as the bus's types: bool b, int i, uint u, qint64 x,
// quint64 t, double d, QString s, QDBusObjectPath o, QDBusVariant v, QStringList as, QList<int> ai,
// QList<uint> au, QByteArray ay, QMap<QString, QString> a{ss}, QVariantMap a{sv}, and a
// QVariantList as a structure of its items. False (the message left half written, to be thrown
// away) for anything else, such as an empty structure.
bool append(DBusMessage* message, const QVariantList& arguments);

// A reply's arguments in plain shapes: numbers, bools and strings as themselves (an object path
// or a signature as a QString), a structure as a QVariantList of its fields, an array of strings
// as a QStringList, of bytes as a QByteArray, of dictionary entries as a QVariantMap keyed by the
// keys as strings, any other array as a QVariantList, and a variant as the value it holds.
QVariantList read(DBusMessage* message);

} // namespace plim::AtspiMessageCodec
