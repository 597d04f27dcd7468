/*
 * Builds the list of actions for one selection by appending them in the order the user sees, so
 * moving a test moves its entry.
 */
#include "model/HistoryActions.h"

#include "model/OpenableLink.h"

namespace plim::HistoryActions {

QList<HistoryAction> available(const HistoryActionInput& input)
{
    QList<HistoryAction> actions;
    if (input.hasSelection) {
        actions.append(HistoryAction::paste);
        if (input.hasPlainText) {
            actions.append(HistoryAction::pasteTextOnly);
        }
        if (input.pastes) {
            actions.append(HistoryAction::copy);
        }
        actions.append(HistoryAction::togglePin);
        if (input.link && isOpenableLink(*input.link)) {
            actions.append(HistoryAction::openLink);
        }
        if (input.isFile) {
            actions.append(HistoryAction::showInFinder);
        }
        actions.append(HistoryAction::delete_);
    }
    // Stands outside the selection block: with nothing selected and rows shown, the list holds
    // deleteAll alone.
    if (!input.historyIsEmpty) {
        actions.append(HistoryAction::deleteAll);
    }
    return actions;
}

} // namespace plim::HistoryActions
