#pragma once

#include "app/foundation/AppSettings.h"
#include "app/foundation/LoginItem.h"
#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"
#include "platform/sim/RecordingLog.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimScheduler.h"

#include <map>
#include <memory>
#include <optional>

namespace plim::test {

// Counts the emissions of a signal, whatever its arguments.
template <typename Sender, typename Signal> std::shared_ptr<int> countEmissions(Sender* sender, Signal signal)
{
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, sender, [count] { ++*count; });
    return count;
}

// A login item the tests script: its status, whether the next change fails, and what was asked.
class ScriptedLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override { return currentStatus; }
    void registerItem() override
    {
        ++registerCalls;
        if (failure) {
            throw LoginItemError(*failure);
        }
        currentStatus = statusAfterRegister;
    }
    void unregisterItem() override
    {
        ++unregisterCalls;
        if (failure) {
            throw LoginItemError(*failure);
        }
        currentStatus = LoginItemStatus::notRegistered;
    }
    void openSettings() override { ++openSettingsCalls; }

    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    std::optional<QString> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int openSettingsCalls = 0;
};

// The user defaults of one "launch": what the domain holds when the store is made, and what it
// holds afterwards (through `stored`).
class SettingsFixture {
public:
    explicit SettingsFixture(std::map<QString, DefaultsValue> domain = {})
    {
        auto store = std::make_unique<sim::MemoryDefaultsStore>(std::move(domain));
        m_store = store.get();
        defaults = std::make_unique<Defaults>(std::move(store));
    }

    // Makes the store; the has-history check answers `hasHistory` and counts its calls.
    AppSettings& launch(bool hasHistory = false, QString bundlePath = {})
    {
        settings = std::make_unique<AppSettings>(
            *defaults, log, loginItem, std::move(bundlePath), [this, hasHistory] {
                ++historyChecks;
                return hasHistory;
            });
        return *settings;
    }

    std::optional<DefaultsValue> stored(const QString& key) const
    {
        const auto& values = m_store->values();
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<DefaultsValue>(found->second);
    }

    sim::RecordingLog log;
    ScriptedLoginItem loginItem;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppSettings> settings;
    int historyChecks = 0;

private:
    sim::MemoryDefaultsStore* m_store = nullptr;
};

} // namespace plim::test
