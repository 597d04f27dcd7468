#pragma once

#include "mouse/ScrollPreferences.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class Defaults;

// Keeps the scroll preferences in the user defaults, as one data value of compact JSON under
// "mouse.scrollPreferences" (see ScrollPreferences::encoded).
//
// The store is a small value: it holds no preferences of its own and opens its defaults anew on
// every load and save, so a save is seen by the next load of any store on the same defaults. With
// a suite name it uses the suite that `openSuite` opens; when there is no opener or it refuses the
// name (answers null), the standard defaults are used instead. The program makes its store without
// a suite name.
//
// Main thread (the defaults are). `standard` must outlive the store and its copies. Nothing throws
// or reports a failure.
class ScrollPreferencesStore {
public:
    using SuiteOpener = std::function<std::unique_ptr<Defaults>(const QString& suiteName)>;

    static constexpr const char* defaultsKey = "mouse.scrollPreferences";

    explicit ScrollPreferencesStore(Defaults& standard,
        std::optional<QString> defaultsSuiteName = std::nullopt, SuiteOpener openSuite = {});

    const std::optional<QString>& defaultsSuiteName() const { return m_defaultsSuiteName; }

    // The stored preferences; the defaults when nothing is stored, the value is not data, or the
    // data does not decode (the stored value is then left as it is until the next save).
    ScrollPreferences load() const;

    // Replaces the stored value with these preferences.
    void save(const ScrollPreferences& preferences) const;

private:
    // Runs `use` with the suite when one opens, else with the standard defaults.
    void withDefaults(const std::function<void(Defaults&)>& use) const;

    Defaults* m_standard;
    std::optional<QString> m_defaultsSuiteName;
    SuiteOpener m_openSuite;
};

} // namespace plim
