/*
 * Takes the consent from the stored text and asks the fallback only when that yields none; an
 * empty fallback function counts as false.
 */
#include "clipboard/HistoryConsent.h"

namespace plim {

HistoryConsent resolveHistoryConsent(
    const std::optional<QString>& stored, const std::function<bool()>& fallback)
{
    if (stored) {
        if (const std::optional<HistoryConsent> consent = fromRaw<HistoryConsent>(*stored)) {
            return *consent;
        }
    }
    return fallback && fallback() ? HistoryConsent::keep : HistoryConsent::undecided;
}

} // namespace plim
