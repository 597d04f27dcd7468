#pragma once

#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QPointF>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <xcb/xcb.h>

namespace plim {

// Where the pointer stood when each key went down, read as the press comes in.
//
// XInput2 raw key events carry no pointer place, and the event system reads them on the main
// thread: a busy program gets to a key late, when the pointer may have gone on. This keeps a
// connection of its own and a thread that reads nothing but the raw key presses from it and asks
// the server where the pointer is as each one arrives, however long the main thread takes to get
// to the same press on its own connection. Both connections see the presses in the same order,
// with the same server time and key.
//
// Threads: the reading thread is the object's own, started in the constructor and joined in the
// destructor; `take` may be called from any thread. Places are kept for the last few presses only.
class X11KeyPressPlaces final {
public:
    // `displayName` empty means the DISPLAY of the environment.
    explicit X11KeyPressPlaces(const QByteArray& displayName = {});
    ~X11KeyPressPlaces();
    X11KeyPressPlaces(const X11KeyPressPlaces&) = delete;
    X11KeyPressPlaces& operator=(const X11KeyPressPlaces&) = delete;

    // False when the display or its XInput 2.1 could not be had: no press then has a place.
    bool isAvailable() const { return m_thread.joinable(); }

    // Where the pointer was (root window pixels) when the key with X keycode `keycode` went down at
    // server time `time`; each place is answered once. None when the press was not read here, or
    // not yet: the caller then asks for the pointer itself. Places of earlier presses are dropped
    // with it, as the caller handles presses in their order.
    std::optional<QPointF> take(std::uint8_t keycode, std::uint32_t time);

private:
    struct Place {
        std::uint8_t keycode = 0;
        std::uint32_t time = 0;
        QPointF at;
    };

    static constexpr std::size_t kept = 64;

    void run();
    void note(std::uint8_t keycode, std::uint32_t time);

    X11Connection m_x;
    std::uint8_t m_xinputOpcode = 0;
    int m_wake[2] = { -1, -1 }; // a byte written to the second end ends the thread
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<Place> m_places;
};

} // namespace plim
