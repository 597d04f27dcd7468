// Another program that copies quickly, for the clipboard's desktop tests: it takes the CLIPBOARD
// selection `count` times, at least `interval` milliseconds apart, each time offering the text
// "<prefix><n>" (n from 1), and serves whoever asks for it meanwhile. Each copy's text is written to
// standard output, a line once the copy is made. After the last copy it
// serves on until another program takes the selection or `linger` milliseconds pass.
//
//   PlimClipboardCopier <count> <interval-ms> <prefix> [linger-ms] [retake]
//
// With "retake" it copies anew when asked for the text, until `count` copies are made, and only
// then answers, with the new copy's text: the request was made of the copy before, as a program
// copying again while a reader waits would answer it.
//
// One X client and one window throughout, as a program that copies again and again is; it paces
// itself, so the reader is neither waited for nor warned.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Copier {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t plainUtf8 = 0;
    std::string text;
    bool owner = false;
    std::string prefix;
    int copies = 0;
    int count = 0;
    bool retake = false;

    void copyNext()
    {
        ++copies;
        text = prefix + std::to_string(copies);
        take();
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    void take()
    {
        xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(connection);
        owner = true;
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_selection_notify_event_t notify {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_ATOM_NONE;
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == targets) {
            const std::vector<xcb_atom_t> offered { targets, utf8, plainUtf8 };
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                std::uint32_t(offered.size()), offered.data());
            notify.property = property;
        } else if (request.target == utf8 || request.target == plainUtf8) {
            if (retake && copies < count) {
                copyNext();
            }
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                std::uint32_t(text.size()), text.data());
            notify.property = property;
        }
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection);
    }

    // Serves requests until `until`; false once the connection is gone.
    bool serve(Clock::time_point until)
    {
        pollfd descriptor { xcb_get_file_descriptor(connection), POLLIN, 0 };
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                } else if (type == XCB_SELECTION_CLEAR) {
                    owner = false;
                }
                std::free(event);
            }
            if (xcb_connection_has_error(connection)) {
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) {
                return true;
            }
            poll(&descriptor, 1, int(left));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <count> <interval-ms> <prefix> [linger-ms]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const auto interval = std::chrono::milliseconds(std::atoi(argv[2]));
    const auto linger = std::chrono::milliseconds(argc > 4 ? std::atoi(argv[4]) : 5000);

    Copier copier;
    copier.prefix = argv[3];
    copier.count = count;
    copier.retake = argc > 5 && std::strcmp(argv[5], "retake") == 0;
    int screenNumber = 0;
    copier.connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(copier.connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(copier.connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    copier.window = xcb_generate_id(copier.connection);
    xcb_create_window(copier.connection, XCB_COPY_FROM_PARENT, copier.window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, 0, nullptr);
    copier.clipboard = intern(copier.connection, "CLIPBOARD");
    copier.targets = intern(copier.connection, "TARGETS");
    copier.utf8 = intern(copier.connection, "UTF8_STRING");
    copier.plainUtf8 = intern(copier.connection, "text/plain;charset=utf-8");

    for (int n = 1; n <= (copier.retake ? 1 : count); ++n) {
        copier.copyNext();
        // Counted from the copy itself: a copier held up by a busy machine does not catch up
        // with copies in quicker succession.
        if (!copier.serve(Clock::now() + interval)) {
            return 1;
        }
    }
    const auto end = Clock::now() + linger;
    while (copier.owner && Clock::now() < end) {
        if (!copier.serve(std::min(end, Clock::now() + std::chrono::milliseconds(50)))) {
            return 1;
        }
    }
    xcb_disconnect(copier.connection);
    return 0;
}
