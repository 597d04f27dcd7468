/*
 * Loads and saves the scroll preferences through whichever defaults `withDefaults` picks for that
 * one call. Reading and writing share that choice, so both fall back to the standard defaults
 * under the same conditions.
 */
#include "mouse/ScrollPreferencesStore.h"

#include "model/Error.h"
#include "platform/Defaults.h"

namespace plim {

ScrollPreferencesStore::ScrollPreferencesStore(
    Defaults& standard, std::optional<QString> defaultsSuiteName, SuiteOpener openSuite)
    : m_standard(&standard)
    , m_defaultsSuiteName(std::move(defaultsSuiteName))
    , m_openSuite(std::move(openSuite))
{
}

void ScrollPreferencesStore::withDefaults(const std::function<void(Defaults&)>& use) const
{
    if (m_defaultsSuiteName && m_openSuite) {
        // The suite lives only for this call of `use`, so nothing may keep a reference to it;
        // `load` therefore assigns the value to its own variable.
        if (const std::unique_ptr<Defaults> suite = m_openSuite(*m_defaultsSuiteName)) {
            use(*suite);
            return;
        }
    }
    use(*m_standard);
}

ScrollPreferences ScrollPreferencesStore::load() const
{
    std::optional<QByteArray> stored;
    withDefaults([&stored](Defaults& defaults) { stored = defaults.dataValue(QLatin1String(defaultsKey)); });
    if (!stored) {
        return ScrollPreferences::defaults;
    }
    try {
        return ScrollPreferences::decoded(*stored);
    } catch (const Error&) {
        // Unreadable preferences are the defaults; the stored bytes stay until the next save.
        return ScrollPreferences::defaults;
    }
}

void ScrollPreferencesStore::save(const ScrollPreferences& preferences) const
{
    QByteArray encoded;
    try {
        // Encoding comes before the defaults are opened, so an `Error` here leaves the previously
        // stored value untouched.
        encoded = preferences.encoded();
    } catch (const Error&) {
        return;
    }
    withDefaults([&encoded](Defaults& defaults) { defaults.set(QLatin1String(defaultsKey), encoded); });
}

} // namespace plim
