/*
 * Names each cap through DesktopWords::text and joins the results in list order; a single cap gets
 * no "+".
 */
#include "app/foundation/ShortcutText.h"

#include "app/foundation/DesktopWords.h"

namespace plim {

QString shortcutText(const QStringList& keycaps)
{
    QStringList named;
    named.reserve(keycaps.size());
    for (const QString& keycap : keycaps) {
        named << DesktopWords::text(keycap);
    }
    return named.join(QLatin1Char('+'));
}

} // namespace plim
