/*
 * Supplies the fixed English wording for each permission: a short name and an explanatory text,
 * both chosen by a switch over the enum.
 */
#include "security/Permission.h"

namespace plim {

QString permissionTitle(Permission permission)
{
    switch (permission) {
    case Permission::accessibility:
        return QStringLiteral("Accessibility");
    case Permission::screenRecording:
        return QStringLiteral("Screen Recording");
    }
    // Reached only with a value outside the enumerators; the caller then gets a null QString,
    // which tests as empty.
    return {};
}

QString permissionExplanation(Permission permission)
{
    switch (permission) {
    case Permission::accessibility:
        return QStringLiteral(
            "Reads the selected text for Context Copy and lets reverse scrolling modify scroll "
            "events. Plim never logs keystrokes.");
    case Permission::screenRecording:
        return QStringLiteral(
            "Captures only the region you draw, only when you trigger it. Nothing is recorded continuously.");
    }
    return {};
}

} // namespace plim
