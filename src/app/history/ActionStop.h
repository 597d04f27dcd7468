#pragma once

#include "model/HistoryAction.h"
#include "model/SourceField.h"

#include <optional>

namespace plim {

// One place the keyboard focus can sit in the history window's detail pane: the switch between
// preview and exact text, the include switch of one context field, or one action button.
struct ActionStop {
    enum class Kind { exactText, field, action };

    Kind kind = Kind::exactText;
    std::optional<SourceField> field; // for `field`
    std::optional<HistoryAction> action; // for `action`

    static ActionStop exactText() { return {}; }
    static ActionStop forField(SourceField value) { return { Kind::field, value, std::nullopt }; }
    static ActionStop forAction(HistoryAction value) { return { Kind::action, std::nullopt, value }; }

    bool operator==(const ActionStop&) const = default;
};

} // namespace plim
