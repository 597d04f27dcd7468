/*
 * Records where the pointer stands as each key press arrives, on an X connection and thread of its
 * own. The constructor sets up raw key press events and a wake pipe, and starts the thread only if
 * all of that succeeds. run() hands each press to note(), which asks the server for the pointer
 * and stores the answer under a lock; take() removes it again by key and time.
 */
#include "platform/linux/X11KeyPressPlaces.h"

#include "platform/linux/XInputRequests.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plim {

using xinput::XcbPointer;

X11KeyPressPlaces::X11KeyPressPlaces(const QByteArray& displayName)
    : m_x(displayName)
{
    if (!m_x.isValid()) {
        return;
    }
    xcb_connection_t* const connection = m_x.connection();
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (xinput == nullptr || xinput->present == 0) {
        return;
    }
    m_xinputOpcode = xinput->major_opcode;
    if (!xinput::hasRawEvents(connection)) {
        return;
    }
    const XcbPointer<xcb_generic_error_t> error(xcb_request_check(connection,
        xinput::selectEvents(
            connection, m_x.root(), XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS)));
    // The pipe is made only once the server has accepted the selection. The thread starts last, so
    // it finds the opcode and both pipe ends already set.
    if (error || pipe2(m_wake, O_CLOEXEC) != 0) {
        return;
    }
    m_thread = std::thread([this] { run(); });
}

X11KeyPressPlaces::~X11KeyPressPlaces()
{
    // The thread sleeps in poll without a timeout, so it is woken through the pipe and joined
    // before the pipe ends are closed.
    if (m_thread.joinable()) {
        const char stop = 0;
        while (write(m_wake[1], &stop, 1) < 0 && errno == EINTR) { }
        m_thread.join();
    }
    for (const int end : m_wake) {
        if (end >= 0) {
            close(end);
        }
    }
}

std::optional<QPointF> X11KeyPressPlaces::take(std::uint8_t keycode, std::uint32_t time)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_places.begin(), m_places.end(),
        [&](const Place& place) { return place.keycode == keycode && place.time == time; });
    if (found == m_places.end()) {
        return std::nullopt;
    }
    const QPointF at = found->at;
    // With places for times 100, 200 and 300, taking 200 drops 100 as well and leaves only 300.
    m_places.erase(m_places.begin(), found + 1);
    return at;
}

void X11KeyPressPlaces::run()
{
    pollfd watched[2] = { { xcb_get_file_descriptor(m_x.connection()), POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    while (xcb_connection_has_error(m_x.connection()) == 0) {
        // What the last reply's wait read along with it is in the queue, where poll cannot see it.
        while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_x.connection()) }) {
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
                continue;
            }
            const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(*event);
            if (raw.extension == m_xinputOpcode && raw.event_type == XCB_INPUT_RAW_KEY_PRESS) {
                note(std::uint8_t(raw.detail), raw.time);
            }
        }
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
    }
}

void X11KeyPressPlaces::note(std::uint8_t keycode, std::uint32_t time)
{
    // The round trip to the server is made before the lock is taken, so take() never waits for it.
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_x.connection(), xcb_query_pointer(m_x.connection(), m_x.root()), nullptr));
    if (!pointer) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_places.push_back(Place { keycode, time, QPointF(pointer->root_x, pointer->root_y) });
    // A 65th place pushes out the oldest, which bounds the queue when nobody takes places.
    if (m_places.size() > kept) {
        m_places.pop_front();
    }
}

} // namespace plim
