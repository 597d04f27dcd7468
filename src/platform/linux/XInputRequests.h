#pragma once

// The XInput 2 requests that more than one of our X connections makes, and the owner of xcb's
// replies.
#include <xcb/xinput.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace plim::xinput {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// A reply or error of xcb, freed as xcb asks.
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// Whether the server speaks XInput 2.1 or later to this client, from which version on raw events
// reach the root whatever grabs are active. Each client must ask before it selects events.
inline bool hasRawEvents(xcb_connection_t* connection)
{
    const XcbPointer<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    return version
        && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
}

// Selects the events of `mask` (XCB_INPUT_XI_EVENT_MASK_…) from `device` on `window`; a checked
// request, whose cookie the caller may check or drop.
inline xcb_void_cookie_t selectEvents(
    xcb_connection_t* connection, xcb_window_t window, xcb_input_device_id_t device, std::uint32_t mask)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } select {};
    select.head.deviceid = device;
    select.head.mask_len = 1;
    select.mask = mask;
    return xcb_input_xi_select_events_checked(connection, window, 1, &select.head);
}

} // namespace plim::xinput
