/*
 * Supplies what the interface shows for an action on a history item: its wording, its symbol name,
 * the labels of its keys and whether it deletes. Each function depends only on its arguments and
 * the key labels set up once below. The switches have no default label, so a compiler that warns
 * about unhandled enumerators can point to the places a new action needs. The empty results after
 * them are what a value without a case gets.
 */
#include "model/HistoryAction.h"

#include "model/ModifierKey.h"
#include "model/TextHelpers.h"

namespace plim {

namespace {

// The most characters of a target name in "Paste to …", the ellipsis included.
constexpr qsizetype maxTargetNameLength = 20;

// The constants are named after the desktop's keys, not after the enumerators: `command` is held
// in `ctrl` and `control` in `super`. Keep that pairing in mind when changing a shortcut below.
const QString ctrl = modifierKeyName(ModifierKey::command);
const QString super = modifierKeyName(ModifierKey::control);
const QString alt = modifierKeyName(ModifierKey::option);
const QString shift = modifierKeyName(ModifierKey::shift);
const QString returnKey = QStringLiteral("\u21B5");

} // namespace

QString title(HistoryAction action, bool isPinned, const std::optional<QString>& targetName, bool pastes)
{
    switch (action) {
    case HistoryAction::paste:
        // Without a target to name, or when the action does not paste, the wording falls back to
        // that of a plain copy.
        if (!pastes || !targetName) {
            return QStringLiteral("Copy");
        }
        // A name of exactly 20 stays whole; one of 21 is cut to its first 19 plus the ellipsis, 20
        // again.
        if (graphemeCount(*targetName) > maxTargetNameLength) {
            return QStringLiteral("Paste to ") + graphemePrefix(*targetName, maxTargetNameLength - 1)
                + QChar(0x2026);
        }
        return QStringLiteral("Paste to ") + *targetName;
    case HistoryAction::pasteTextOnly:
        return pastes ? QStringLiteral("Paste Text only") : QStringLiteral("Copy Text only");
    case HistoryAction::copy:
        return QStringLiteral("Copy");
    case HistoryAction::togglePin:
        // Names what the action will do next, not the state the item is in.
        return isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    case HistoryAction::openLink:
        return QStringLiteral("Open Link");
    case HistoryAction::showInFinder:
        return QStringLiteral("Show in Files");
    case HistoryAction::delete_:
        return QStringLiteral("Delete");
    case HistoryAction::deleteAll:
        return QStringLiteral("Delete All\u2026");
    }
    return {};
}

QString symbol(HistoryAction action)
{
    switch (action) {
    case HistoryAction::paste:
        return QStringLiteral("arrow.down.to.line");
    case HistoryAction::pasteTextOnly:
        return QStringLiteral("textformat");
    case HistoryAction::copy:
        return QStringLiteral("doc.on.doc");
    case HistoryAction::togglePin:
        // The pin state is not passed in, so pinning and unpinning share this symbol.
        return QStringLiteral("pin");
    case HistoryAction::openLink:
        return QStringLiteral("safari");
    case HistoryAction::showInFinder:
        return QStringLiteral("folder");
    case HistoryAction::delete_:
        return QStringLiteral("trash");
    case HistoryAction::deleteAll:
        return QStringLiteral("trash.slash");
    }
    return {};
}

QStringList shortcutKeys(HistoryAction action)
{
    // The window's keys are the command, control, option and shift keys of the key vocabulary,
    // named as the desktop names them (ModifierKey).
    switch (action) {
    // Modifiers come first and the main key last. The two pastes and the copy share the return
    // key, so the modifier alone tells them apart.
    case HistoryAction::paste:
        return { returnKey };
    case HistoryAction::pasteTextOnly:
        return { alt, returnKey };
    case HistoryAction::copy:
        return { ctrl, returnKey };
    case HistoryAction::togglePin:
        return { ctrl, QStringLiteral(".") };
    case HistoryAction::openLink:
        return { ctrl, QStringLiteral("O") };
    case HistoryAction::showInFinder:
        return { ctrl, QStringLiteral("R") };
    case HistoryAction::delete_:
        return { super, QStringLiteral("X") };
    case HistoryAction::deleteAll:
        // The same keys as deleting one item, with shift added.
        return { super, shift, QStringLiteral("X") };
    }
    return {};
}

bool isDestructive(HistoryAction action)
{
    return action == HistoryAction::delete_ || action == HistoryAction::deleteAll;
}

} // namespace plim
