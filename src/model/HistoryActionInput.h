#pragma once

#include <QUrl>

#include <optional>

namespace plim {

// What decides the actions offered for the history window's selection. Build it with all seven
// fields in declaration order; every field can be assigned afterwards.
struct HistoryActionInput {
    bool hasSelection = false; // an item of the history is selected
    bool isPinned = false; // the selected item is pinned
    bool hasPlainText = false; // the selected item has a plain-text form
    std::optional<QUrl> link; // the link the selected item carries
    bool isFile = false; // the selected item is a file
    bool pastes = false; // delivery pastes into the target application, not only copies
    bool historyIsEmpty = false; // the list of results shown is empty

    bool operator==(const HistoryActionInput&) const = default;
};

} // namespace plim
