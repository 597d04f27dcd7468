#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "platform/AXError.h"
#include "platform/AXRange.h"
#include "platform/AXUIElement.h"
#include "platform/AXValueType.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace plim {

// One value passed to or from the Accessibility facility: a string, a Boolean, a number, an
// address, an element, a list of values, or a wrapped point, size, rectangle, character range or
// error (the "wrapped" kinds, which the interface calls AXValues and numbers by AXValueType).
// Points and rectangles are in the accessibility space (origin top-left of the first screen, y
// down). Absence is not a value: a call without a value fails with AXError::noValue instead.
//
// Each accessor answers only for its own kind (a number is not a Boolean, a string is not an
// address), so a reader that gets a value of another kind than it asked for sees nothing.
// Immutable; copies are cheap (lists are shared) and safe to hand between threads.
class AXValue {
public:
    enum class Kind { string, boolean, number, url, element, list, point, size, rect, range, error };

    static AXValue fromString(QString value);
    static AXValue fromBool(bool value);
    static AXValue fromNumber(double value);
    static AXValue fromURL(QUrl value);
    static AXValue fromElement(AXUIElement value);
    static AXValue fromList(std::vector<AXValue> values);
    static AXValue fromPoint(Point value);
    static AXValue fromSize(Size value);
    static AXValue fromRect(Rect value);
    static AXValue fromRange(AXRange value);
    static AXValue fromError(AXError value);

    Kind kind() const;
    // True for the wrapped kinds: point, size, rect, range and error.
    bool isWrapped() const { return wrappedType() != AXValueType::illegal; }
    // The wrapped kind's type number; `illegal` for the other kinds.
    AXValueType wrappedType() const;

    std::optional<QString> asString() const;
    std::optional<bool> asBool() const;
    std::optional<double> asNumber() const;
    std::optional<QUrl> asURL() const;
    std::optional<AXUIElement> asElement() const;
    // Null unless the value is a list.
    const std::vector<AXValue>* asList() const;
    std::optional<Point> asPoint() const;
    std::optional<Size> asSize() const;
    std::optional<Rect> asRect() const;
    std::optional<AXRange> asRange() const;
    std::optional<AXError> asError() const;

    // Same kind and equal contents: elements as elements, lists element by element, numbers as
    // numbers (NaN equals nothing).
    friend bool operator==(const AXValue& left, const AXValue& right);

private:
    using List = std::shared_ptr<const std::vector<AXValue>>;
    using Storage
        = std::variant<QString, bool, double, QUrl, AXUIElement, List, Point, Size, Rect, AXRange, AXError>;

    explicit AXValue(Storage storage)
        : m_storage(std::move(storage))
    {
    }

    Storage m_storage;
};

} // namespace plim
