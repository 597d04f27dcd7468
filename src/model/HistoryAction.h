#pragma once

#include "model/RawEnum.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// The actions of the history window. allCases<HistoryAction>() lists them in display order; an
// action's identity is its raw value.
enum class HistoryAction {
    paste,
    pasteTextOnly,
    copy,
    togglePin,
    openLink,
    showInFinder, // shows the file in the file manager
    delete_, // raw value "delete"
    deleteAll,
};

template <> struct RawValues<HistoryAction> {
    static constexpr std::array values {
        std::pair { HistoryAction::paste, std::string_view("paste") },
        std::pair { HistoryAction::pasteTextOnly, std::string_view("pasteTextOnly") },
        std::pair { HistoryAction::copy, std::string_view("copy") },
        std::pair { HistoryAction::togglePin, std::string_view("togglePin") },
        std::pair { HistoryAction::openLink, std::string_view("openLink") },
        std::pair { HistoryAction::showInFinder, std::string_view("showInFinder") },
        std::pair { HistoryAction::delete_, std::string_view("delete") },
        std::pair { HistoryAction::deleteAll, std::string_view("deleteAll") },
    };
};

// The action's title:
// - paste: "Paste to " + the target's name when the window `pastes` and the name is known (a
//   name of more than 20 characters is cut to 19 and "…"), else "Copy";
// - pasteTextOnly: "Paste Text only" when the window `pastes`, else "Copy Text only";
// - togglePin: "Unpin" for a pinned item, else "Pin";
// - the others are fixed: "Copy", "Open Link", "Show in Files", "Delete", "Delete All…".
QString title(HistoryAction action, bool isPinned, const std::optional<QString>& targetName, bool pastes);

// Name of the symbol image shown beside the action; the interface maps it to an icon.
QString symbol(HistoryAction action);

// The key caps shown beside the action, modifiers first, naming the keys the user presses:
// "Ctrl", "Super", "Alt", "Shift", "↵" (Return) and letters.
QStringList shortcutKeys(HistoryAction action);

// delete and deleteAll.
bool isDestructive(HistoryAction action);

} // namespace plim
