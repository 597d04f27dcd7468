/*
 * Keeps a table of held key combinations and turns scripted key presses into calls of one press
 * handler. A press that matches a registration is queued with the pointer's place and the input
 * clock of that moment, and a task on the main queue reports it; handlePendingPresses() can empty
 * the same queue sooner. Both ways end in deliver(), which looks the registration up again.
 */
#include "platform/sim/SimHotKeys.h"

#include "platform/EventSystem.h"
#include "platform/Scheduler.h"

#include <algorithm>

namespace plim::sim {

SimHotKeys::SimHotKeys(Scheduler& scheduler, const EventSystem* pointer)
    : m_scheduler(scheduler)
    , m_pointer(pointer)
{
}

HotKeyRegistration SimHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
{
    // The simulated keyboard's right Alt key is an Alt key: the hint changes nothing.
    modifiers &= ~std::uint32_t(0x4000);
    ++m_registerCallCount;
    if (!m_available) {
        return { HotKeyStatus::unavailable, 0 };
    }
    const bool known = m_knownKeyCodes ? m_knownKeyCodes->contains(keyCode) : keyCode < 128;
    if (!known) {
        return { HotKeyStatus::unknownKey, 0 };
    }
    // Both checks compare the code and modifiers exactly, after the 0x4000 bit is cleared: 0x4900
    // is compared and stored as 0x0900, so it conflicts with a held 0x0900.
    if (m_foreign.contains({ keyCode, modifiers }) || isRegistered(keyCode, modifiers)) {
        return { HotKeyStatus::conflict, 0 };
    }
    // Refs start at 1 and are not reused, so the 0 in a refusal names no registration, and the
    // map's key order is the order of registration.
    const HotKeyRef ref = m_nextRef++;
    m_registrations.emplace(ref, Registration { ref, keyCode, modifiers, id });
    return { HotKeyStatus::ok, ref };
}

void SimHotKeys::unregisterHotKey(HotKeyRef ref)
{
    m_registrations.erase(ref);
}

void SimHotKeys::setPressHandler(PressHandler handler)
{
    m_handler = std::move(handler);
}

std::optional<QString> SimHotKeys::layoutCharacter(std::uint32_t keyCode) const
{
    if (!m_layout) {
        return std::nullopt;
    }
    const auto found = m_layout->find(keyCode);
    if (found == m_layout->end() || found->second.isEmpty()) {
        return std::nullopt;
    }
    return found->second;
}

std::map<std::uint32_t, QString> SimHotKeys::usLayout()
{
    // The index is the key code, so the order matters: "b" is 11 because the nullptr at 10 holds a
    // place. Codes 10, 36 and 48 get no entry.
    static const char* const keys[] = {
        "a", "s", "d", "f", "h", "g", "z", "x", "c", "v", nullptr, "b", "q", "w", "e", "r", // 0-15
        "y", "t", "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", "]", "o", // 16-31
        "u", "[", "i", "p", nullptr, "l", "j", "'", "k", ";", "\\", ",", "/", "n", "m", ".", // 32-47
        nullptr, " ", "`", // 48-50: Tab, Space, Grave
    };
    std::map<std::uint32_t, QString> layout;
    for (std::uint32_t code = 0; code < std::size(keys); ++code) {
        if (keys[code] != nullptr) {
            layout.emplace(code, QString::fromLatin1(keys[code]));
        }
    }
    return layout;
}

void SimHotKeys::holdForeign(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_foreign.insert({ keyCode, modifiers });
}

void SimHotKeys::releaseForeign(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_foreign.erase({ keyCode, modifiers });
}

bool SimHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // At most one entry can match, because registerHotKey() refuses a combination already held.
    const auto held = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
    });
    if (held == m_registrations.end()) {
        return false;
    }
    const std::optional<Point> location = m_pointer ? m_pointer->pointerLocation() : std::nullopt;
    m_queued.push_back(Queued { held->first, location, m_inputClock });
    // The weak pointer is tested before any member is touched, since the task may run after this
    // object is gone.
    m_scheduler.main().post([this, alive = std::weak_ptr<int>(m_alive)] {
        // The oldest press is this task's, unless handlePendingPresses() reported it already.
        if (alive.expired() || m_queued.empty()) {
            return;
        }
        // Copied and popped before the handler runs, so a handler that calls
        // handlePendingPresses() does not report this press twice.
        const Queued press = m_queued.front();
        m_queued.pop_front();
        deliver(press);
    });
    return true;
}

bool SimHotKeys::handlePendingPresses()
{
    if (m_queued.empty()) {
        return false;
    }
    // The queue is looked at afresh each round, so a press made by a handler is reported in this
    // call too.
    while (!m_queued.empty()) {
        const Queued press = m_queued.front();
        m_queued.pop_front();
        deliver(press);
    }
    return true;
}

void SimHotKeys::deliver(const Queued& press)
{
    // The lookup is by ref, so a combination dropped and registered again does not receive a press
    // queued for its earlier registration.
    const auto still = m_registrations.find(press.ref);
    if (still != m_registrations.end() && m_handler) {
        m_handler(HotKeyPress { still->second.id, press.location, press.time });
    }
}

std::vector<SimHotKeys::Registration> SimHotKeys::registrations() const
{
    std::vector<Registration> out;
    for (const auto& [ref, registration] : m_registrations) {
        out.push_back(registration);
    }
    return out;
}

bool SimHotKeys::isRegistered(std::uint32_t keyCode, std::uint32_t modifiers) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
    });
}

} // namespace plim::sim
