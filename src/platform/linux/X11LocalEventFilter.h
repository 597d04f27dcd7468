#pragma once

#include "platform/InputEvent.h"
#include "platform/linux/X11PointMapping.h"

#include <QObject>

#include <functional>
#include <optional>

namespace plim {

// Turns the Qt events of this program's own windows into input events for the local monitors,
// before the windows handle them. Only the events sent to a top-level window are looked at, so
// an event that Qt passes on from the window to its widgets is seen once.
//
// Main thread only; install it on the application object.
class X11LocalEventFilter final : public QObject {
    Q_OBJECT
public:
    // Answers whether the event is to be swallowed.
    using Deliver = std::function<bool(const InputEvent&)>;
    // The program's key code and modifier flags (side bit included) of an X keycode; flags 0 for
    // a key that is not a modifier.
    struct KeyInfo {
        std::uint16_t keyCode = InputEvent::unknownKeyCode;
        EventFlags modifier = 0;
    };
    using KeyLookup = std::function<KeyInfo(std::uint32_t nativeKeycode)>;
    // The side bits of the modifiers held now.
    using SideFlags = std::function<EventFlags()>;

    X11LocalEventFilter(
        X11PointMapping mapping, KeyLookup keys, SideFlags sides, Deliver deliver, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KeySighting {
        int type = 0;
        quint32 nativeScanCode = 0;
        quint64 timestamp = 0;

        bool operator==(const KeySighting&) const = default;
    };

    X11PointMapping m_mapping;
    KeyLookup m_keys;
    SideFlags m_sides;
    Deliver m_deliver;
    std::optional<KeySighting> m_lastKey;
};

} // namespace plim
