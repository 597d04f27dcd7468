#pragma once

#include "effects/Layer.h"

#include <QColor>

#include <memory>

namespace plim {

// The small symbols of the toasts, drawn as shapes: a filled circle with a check mark, a filled
// circle with an "i", and a filled triangle with an exclamation mark. Each is a layer of
// `side` x `side` points whose base takes the tint and whose mark is white.
struct ToastSymbol {
    enum class Kind { checkmarkCircle, infoCircle, exclamationTriangle };

    static std::shared_ptr<Layer> make(Kind kind, const QColor& tint, double side);
};

} // namespace plim
