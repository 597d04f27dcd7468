#include "platform/sim/SimPlatform.h"

namespace plim::sim {

namespace {

std::unique_ptr<DefaultsStore> makeStore(std::map<QString, DefaultsValue> values, MemoryDefaultsStore*& kept)
{
    auto store = std::make_unique<MemoryDefaultsStore>(std::move(values));
    kept = store.get();
    return store;
}

} // namespace

SimPlatform::SimPlatform(std::map<QString, DefaultsValue> defaults)
    : m_defaults(makeStore(std::move(defaults), m_defaultsStore))
{
    // As the real platform: a frame about to be drawn lets the presses made before it act first.
    m_scheduler.setInputPump([this] { return m_hotKeys.handlePendingPresses(); });
}

SimPlatform::~SimPlatform()
{
    m_scheduler.setInputPump({});
}

Platform SimPlatform::platform()
{
    return Platform { m_clock, m_scheduler, m_log, m_defaults, m_accessibility, m_workspace, m_eventSystem,
        m_screens, m_permissions, m_pasteboard, m_hotKeys, m_screenCapture, m_sleeper, m_pointerDevices,
        m_desktopScrollSettings };
}

} // namespace plim::sim
