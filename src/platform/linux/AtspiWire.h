#pragma once

#include "model/Rect.h"
#include "platform/linux/AtspiStates.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace plim::AtspiWire {

// An object reference as the bus sends it: (bus name, object path). The null object (an empty
// bus name or the bus's null path) gives nothing.
using ObjectPath = std::pair<QString, QString>;

std::optional<ObjectPath> objectPath(const QVariant& value);
// A list of references, the null ones left out.
std::vector<ObjectPath> objectPaths(const QVariant& value);
// A rectangle sent as (x, y, width, height) in one structure or as four integers.
std::optional<Rect> rect(const QVariantList& arguments);
AtspiStates states(const QVariant& value);
QMap<QString, QString> stringMap(const QVariant& value);
QStringList stringList(const QVariant& value);
// The answer of Properties.GetAll (a{sv}), each value unwrapped as a single Get unwraps it; empty
// when the answer is not such a map.
QVariantMap propertyMap(const QVariant& value);

} // namespace plim::AtspiWire
