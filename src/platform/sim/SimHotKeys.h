#pragma once

#include "platform/HotKeys.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plim {
class EventSystem;
class Scheduler;
}

namespace plim::sim {

// The hot keys of the simulated desktop. Tests script what other applications hold
// (holdForeign), the keyboard layout (setLayout) and the user's key presses (press), and read
// back what the program holds (registrations). Presses are delivered through the scheduler's
// main queue, like the real event loop delivers them (or sooner, by handlePendingPresses()), with the place of the pointer when the key
// went down: the event system's pointer at the moment of `press`, so a test can move the pointer
// before the program gets to the press. Without an event system a press has no place. Main
// thread only.
class SimHotKeys final : public HotKeys {
public:
    struct Registration {
        HotKeyRef ref = 0;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;

        bool operator==(const Registration&) const = default;
    };

    // `pointer`, when given, must outlive this object.
    explicit SimHotKeys(Scheduler& scheduler, const EventSystem* pointer = nullptr);
    SimHotKeys(const SimHotKeys&) = delete;
    SimHotKeys& operator=(const SimHotKeys&) = delete;

    bool isAvailable() const override { return m_available; }
    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    void setPressHandler(PressHandler handler) override;
    // Reports the presses made and not yet delivered by the main queue, in order.
    bool handlePendingPresses() override;
    std::optional<QString> layoutCharacter(std::uint32_t keyCode) const override;
    std::optional<EventFlags> modifierKeys() const override { return m_modifierKeys; }
    std::optional<double> registrationsHeldSince() override { return m_inputClock; }

    // A desktop without global hot keys: registrations answer `unavailable`.
    void setAvailable(bool available) { m_available = available; }

    // Another application takes (or gives back) the key with these modifiers.
    void holdForeign(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseForeign(std::uint32_t keyCode, std::uint32_t modifiers);

    // The key codes the keyboard has; a registration of any other answers `unknownKey`. All
    // codes below 128 unless set.
    void setKnownKeyCodes(std::set<std::uint32_t> keyCodes) { m_knownKeyCodes = std::move(keyCodes); }

    // The text each key types on the current layout; none means no layout data at all.
    void setLayout(std::optional<std::map<std::uint32_t, QString>> layout) { m_layout = std::move(layout); }
    // The desktop's input clock, in the times the tests give their injected input events; none
    // (the desktop does not say) unless set. registrationsHeldSince() answers it.
    void setInputClock(std::optional<double> seconds) { m_inputClock = seconds; }
    // The modifier keys of the keyboard; a full PC keyboard's (both sides of each) unless set.
    void setModifierKeys(std::optional<EventFlags> keys) { m_modifierKeys = keys; }
    // The letters, digits and punctuation of the US layout, unshifted.
    static std::map<std::uint32_t, QString> usLayout();

    // The user presses the key with these modifiers. When the program holds that combination,
    // its id, the pointer's place and the input clock now are reported on a later turn of the main queue (if
    // the registration is still held then) and the answer is true; otherwise the press goes elsewhere and the
    // answer is false.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);

    // What the program holds, in the order registered.
    std::vector<Registration> registrations() const;
    bool isRegistered(std::uint32_t keyCode, std::uint32_t modifiers) const;
    // Every registration ever attempted, successful or not, in order.
    int registerCallCount() const { return m_registerCallCount; }

private:
    Scheduler& m_scheduler;
    const EventSystem* m_pointer = nullptr;
    bool m_available = true;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_foreign;
    std::optional<std::set<std::uint32_t>> m_knownKeyCodes;
    std::optional<std::map<std::uint32_t, QString>> m_layout = usLayout();
    std::optional<EventFlags> m_modifierKeys = EventFlag::deviceDependentMask;
    std::optional<double> m_inputClock;
    std::map<HotKeyRef, Registration> m_registrations;
    HotKeyRef m_nextRef = 1;
    int m_registerCallCount = 0;
    PressHandler m_handler;
    struct Queued {
        HotKeyRef ref = 0;
        std::optional<Point> location;
        std::optional<double> time;
    };
    // Presses made and not yet reported, oldest first; each also has its task on the main queue,
    // which reports it unless handlePendingPresses() did first.
    std::deque<Queued> m_queued;
    void deliver(const Queued& press);
    // Presses still queued when this goes away are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace plim::sim
