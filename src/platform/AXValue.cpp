/*
 * Wraps each kind of accessibility value in one variant and reads it back by exact type. The
 * factories name the alternative they fill, the accessors go through one template that yields
 * nothing for another kind, and kind() is simply the index of the filled alternative. Lists stand
 * apart: they are held through a shared pointer, so reading and comparing them takes code of its
 * own.
 */
#include "platform/AXValue.h"

namespace plim {

namespace {

// Matches the stored type exactly and converts nothing: a value made by fromNumber(1) gives 1.0 to
// asNumber but nothing to asBool. The result is a copy, independent of the storage.
template <typename T, typename Storage> std::optional<T> alternative(const Storage& storage)
{
    if (const T* value = std::get_if<T>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

} // namespace

AXValue AXValue::fromString(QString value)
{
    return AXValue(Storage(std::in_place_type<QString>, std::move(value)));
}
AXValue AXValue::fromBool(bool value)
{
    return AXValue(Storage(std::in_place_type<bool>, value));
}
AXValue AXValue::fromNumber(double value)
{
    return AXValue(Storage(std::in_place_type<double>, value));
}
AXValue AXValue::fromURL(QUrl value)
{
    return AXValue(Storage(std::in_place_type<QUrl>, std::move(value)));
}
AXValue AXValue::fromElement(AXUIElement value)
{
    return AXValue(Storage(std::in_place_type<AXUIElement>, std::move(value)));
}
AXValue AXValue::fromList(std::vector<AXValue> values)
{
    // The vector is moved into shared, constant storage, so copying the value later copies a
    // pointer and not the entries.
    return AXValue(
        Storage(std::in_place_type<List>, std::make_shared<const std::vector<AXValue>>(std::move(values))));
}
AXValue AXValue::fromPoint(Point value)
{
    return AXValue(Storage(std::in_place_type<Point>, value));
}
AXValue AXValue::fromSize(Size value)
{
    return AXValue(Storage(std::in_place_type<Size>, value));
}
AXValue AXValue::fromRect(Rect value)
{
    return AXValue(Storage(std::in_place_type<Rect>, value));
}
AXValue AXValue::fromRange(AXRange value)
{
    return AXValue(Storage(std::in_place_type<AXRange>, value));
}
AXValue AXValue::fromError(AXError value)
{
    return AXValue(Storage(std::in_place_type<AXError>, value));
}

AXValue::Kind AXValue::kind() const
{
    // The variant's alternatives are declared in the order of Kind.
    return static_cast<Kind>(m_storage.index());
}

AXValueType AXValue::wrappedType() const
{
    switch (kind()) {
    case Kind::point:
        return AXValueType::cgPoint;
    case Kind::size:
        return AXValueType::cgSize;
    case Kind::rect:
        return AXValueType::cgRect;
    case Kind::range:
        return AXValueType::cfRange;
    case Kind::error:
        return AXValueType::axError;
    // Plain kinds end here, and isWrapped() relies on it: it tests for anything but illegal. A new
    // wrapped kind needs its own case above.
    default:
        return AXValueType::illegal;
    }
}

std::optional<QString> AXValue::asString() const
{
    return alternative<QString>(m_storage);
}
std::optional<bool> AXValue::asBool() const
{
    return alternative<bool>(m_storage);
}
std::optional<double> AXValue::asNumber() const
{
    return alternative<double>(m_storage);
}
std::optional<QUrl> AXValue::asURL() const
{
    return alternative<QUrl>(m_storage);
}
std::optional<AXUIElement> AXValue::asElement() const
{
    return alternative<AXUIElement>(m_storage);
}
std::optional<Point> AXValue::asPoint() const
{
    return alternative<Point>(m_storage);
}
std::optional<Size> AXValue::asSize() const
{
    return alternative<Size>(m_storage);
}
std::optional<Rect> AXValue::asRect() const
{
    return alternative<Rect>(m_storage);
}
std::optional<AXRange> AXValue::asRange() const
{
    return alternative<AXRange>(m_storage);
}
std::optional<AXError> AXValue::asError() const
{
    return alternative<AXError>(m_storage);
}

const std::vector<AXValue>* AXValue::asList() const
{
    if (const List* list = std::get_if<List>(&m_storage)) {
        // The pointer is borrowed: it stays valid only while this value or a copy sharing the list
        // still holds it.
        return list->get();
    }
    return nullptr;
}

bool operator==(const AXValue& left, const AXValue& right)
{
    if (left.kind() != right.kind()) {
        return false;
    }
    // Comparing the storages would compare the list pointers, making two separately built lists
    // with equal entries differ. Comparing the vectors calls this operator again for each pair of
    // entries, so nested lists work too.
    if (left.kind() == AXValue::Kind::list) {
        return *left.asList() == *right.asList();
    }
    return left.m_storage == right.m_storage;
}

} // namespace plim
