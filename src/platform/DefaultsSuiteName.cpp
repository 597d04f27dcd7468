/*
 * Judges a suite name by its text alone, without looking at the disk.
 */
#include "platform/DefaultsSuiteName.h"

#include "platform/Log.h"

namespace plim {

bool isAcceptableDefaultsSuiteName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        return false; // also "." and ".."
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return false;
    }
    // Changing Log::subsystem also changes which name is refused here.
    return name != QLatin1String("NSGlobalDomain") && name != QLatin1String(Log::subsystem);
}

} // namespace plim
