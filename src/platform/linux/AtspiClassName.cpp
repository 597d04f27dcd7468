/*
 * Tests a name against two anchored patterns, built once on first use; a match of either makes it
 * a class name.
 */
#include "platform/linux/AtspiClassName.h"

#include <QRegularExpression>

namespace plim {

bool AtspiClassName::isClassName(const QString& name)
{
    static const QRegularExpression toolkitClass(QStringLiteral("^(?:Gtk|Gdk|Gsk|Adw|Hdy)[A-Z][A-Za-z0-9]*$"));
    // A part needs a small letter or digit after its capital, so "HTMLViewItem" does not match.
    static const QRegularExpression ownClass(QStringLiteral("^[A-Z][a-z0-9]+(?:[A-Z][a-z0-9]+){2,}$"));
    return toolkitClass.match(name).hasMatch() || ownClass.match(name).hasMatch();
}

} // namespace plim
