#pragma once

#include "model/Point.h"
#include "platform/EventFlags.h"
#include "platform/EventSystem.h"
#include "platform/linux/X11PointMapping.h"
#include "platform/linux/X11ScrollGatherer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;

namespace plim {

class X11Keyboard;

// Synthetic input through the XTest extension. X11 keeps the modifier state in the keyboard, not
// in the event, so a key is posted as a short keystroke: the modifiers the user holds that the
// event does not name are let go, those it names that are not held are pressed, the key goes
// down; when its key-up is posted, the pressed modifiers are let go and the held ones pressed
// again. So the platform's Command-V arrives as Ctrl+V even while the user still holds Alt.
//
// A mouse-moved event is a nudge: the pointer goes one pixel to the right and back, which makes
// the window under it look again. Scroll events are wheel clicks (buttons 4 to 7); pixel amounts
// are gathered into clicks (X11ScrollGatherer). A click goes to the window under the pointer and
// carries the modifiers held, so for each batch of clicks the pointer goes to the event's location
// and back, and the modifiers the user holds are let go and pressed again around it: a region
// dragged past a list's edge scrolls the list, not what lies under the pointer, and Alt held for
// aiming does not turn a Qt program's scroll sideways. Before held modifiers are let go, a key that
// types nothing is tapped: Alt let go with no key since it went down is a tap of Alt to an
// application, and a browser shows its menu bar at that. The event source and tap location make
// no difference here.
//
// A posted key has been taken by the server when the post returns (a round trip): XTest's input
// would otherwise wait in the server's queue until something else woke it.
//
// The keyboard's map is read at the first post and kept (reading it is several round trips and
// the whole map), until the owner says the keyboard changed (forgetKeyboard()).
//
// Main thread only; uses the display it is given, which must outlive it.
class X11EventPoster {
public:
    X11EventPoster(_XDisplay* display, X11PointMapping mapping, int pixelsPerClick = 40);
    ~X11EventPoster();
    X11EventPoster(const X11EventPoster&) = delete;
    X11EventPoster& operator=(const X11EventPoster&) = delete;

    bool isAvailable() const { return m_hasXTest; }
    int pixelsPerClick() const { return m_gatherer.pixelsPerClick(); }
    // The keys now type other characters, or the group in use changed: the kept map goes, and the
    // next post reads it again.
    void forgetKeyboard();

    // `masked` receives the key tapped before held modifiers are let go for the key's own (see
    // KeysAround), when the key-down lets any go.
    bool postKeyEvent(
        std::uint16_t keyCode, KeyDirection direction, EventFlags flags, std::optional<std::uint8_t>& masked);
    bool postMouseMoved(Point location);
    // The key events a wheel click is wrapped in, for the monitors to know as ours.
    struct KeysAround {
        // A key that types nothing, tapped before held modifiers are let go: an application sees
        // Alt (or Super) let go with no key since it went down as a tap of it, and a browser
        // shows its menu bar then, moving the page under the pointer.
        std::optional<std::uint8_t> masked;
        // The held modifiers let go for the click and pressed again after it, in order.
        std::vector<std::uint8_t> setAside;
    };
    bool postScrollWheel(
        ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal, Point location, KeysAround& around);

private:
    // What the key-down changed, to be undone at the key-up.
    struct Juggle {
        std::vector<std::uint8_t> pressed;
        std::vector<std::uint8_t> released;
    };

    const X11Keyboard& keyboard();
    std::vector<std::uint8_t> keysDown() const;
    // Taps a key that types nothing, if the keyboard has one: the held modifiers let go after it
    // are not a tap of them alone. Gives the key.
    std::optional<std::uint8_t> maskModifierTap(const X11Keyboard& keyboard);
    void fakeKey(std::uint8_t keycode, bool down);
    void fakeButton(std::uint8_t button);
    void fakeMotion(QPointF native);
    std::optional<QPointF> pointer() const;
    bool finish();
    // As finish(), and has the server take what was posted before returning.
    bool finishKey();

    _XDisplay* m_display;
    X11PointMapping m_mapping;
    X11ScrollGatherer m_gatherer;
    bool m_hasXTest = false;
    std::map<std::uint8_t, Juggle> m_pending; // by X keycode of the posted key
    std::unique_ptr<X11Keyboard> m_keyboard; // as last read; none until a post needs it
};

} // namespace plim
