#pragma once

#include "model/HistoryAction.h"
#include "model/HistoryActionInput.h"

#include <QList>

namespace plim {

namespace HistoryActions {

// The actions offered, in display order. With a selection: paste; pasteTextOnly when the item has
// plain text; copy when delivery pastes (otherwise paste itself is titled "Copy"); togglePin;
// openLink for a web or mail link (isOpenableLink); showInFinder for a file; delete. Then, with
// or without a selection, deleteAll unless the history is empty. `isPinned` only changes
// togglePin's title. Pure.
QList<HistoryAction> available(const HistoryActionInput& input);

} // namespace HistoryActions

} // namespace plim
