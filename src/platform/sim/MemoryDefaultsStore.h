#pragma once

#include "platform/Defaults.h"

namespace plim::sim {

// The user-defaults store of the tests: a map in memory. Start it with values to play a later
// launch; read values() to see what the last save left.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    explicit MemoryDefaultsStore(std::map<QString, DefaultsValue> values = {})
        : m_values(std::move(values))
    {
    }

    std::map<QString, DefaultsValue> load() override { return m_values; }
    void save(const std::map<QString, DefaultsValue>& values) override
    {
        m_values = values;
        ++m_saveCount;
    }

    const std::map<QString, DefaultsValue>& values() const { return m_values; }
    int saveCount() const { return m_saveCount; }

private:
    std::map<QString, DefaultsValue> m_values;
    int m_saveCount = 0;
};

} // namespace plim::sim
