/*
 * Decides by scheme once the link is valid: mailto needs a non-empty path, http and https need a
 * host, others are refused.
 */
#include "model/OpenableLink.h"

namespace plim {

bool isOpenableLink(const QUrl& link)
{
    if (!link.isValid()) {
        return false;
    }
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        return !link.path().isEmpty();
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !link.host().isEmpty();
    }
    return false;
}

} // namespace plim
