#pragma once

#include "platform/AXValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim::sim {

// An attribute value as a desktop description writes it, before the elements it names exist:
// a plain value, a reference to an element by its #name, or a list of such values.
struct SimValueDraft {
    enum class Kind { plain, reference, list };

    Kind kind = Kind::plain;
    std::optional<AXValue> value; // plain
    QString reference; // reference: the element's name
    std::vector<SimValueDraft> list; // list
};

} // namespace plim::sim
