/*
 * Sets up an X connection that is told of new CLIPBOARD owners, then hands it to one thread, which
 * asks each announced owner for UTF-8 text and keeps the bytes in a set. Once started, that thread
 * alone uses the connection; callers get a copy of the set under a lock, and the destructor ends
 * the thread through an atomic flag and an eventfd. Events that arrive while an answer is awaited
 * are put aside and handled before newer ones, which keeps the owners in order. Numbered texts can
 * then be turned back into the set of copies that were seen.
 */
#pragma once
// The floor of a clipboard watch's benchmark: the least a watch can do, in the benchmark's own
// process, beside the watch measured.

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/eventfd.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace plim::bench {

namespace bareclipboard {

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// Waits for the server's reply. The 0 has the atom created if it does not exist yet; a failed
// request gives XCB_ATOM_NONE.
inline xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace bareclipboard

// The least a clipboard watch can do: for each new owner the server announces, one request for
// its text, answered or not within a second, in the order announced; nothing judged, nothing
// refused. The texts it was given are kept.
class BareClipboardReader {
    using Event = bareclipboard::Event;

public:
    BareClipboardReader()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, so the destructor can disconnect it.
        // Returning early leaves the thread unstarted, which isReading() shows.
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // Never mapped: it only serves as the requestor on which an owner leaves its text.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        m_clipboard = bareclipboard::intern(m_connection, "CLIPBOARD");
        m_utf8 = bareclipboard::intern(m_connection, "UTF8_STRING");
        m_property = bareclipboard::intern(m_connection, "PLIM_BARE_READER");
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes == nullptr || xfixes->present == 0) {
            return;
        }
        // XFixes expects the client to announce its version before other requests; the reply
        // itself is not needed.
        std::free(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        // The server assigns extension event numbers, so the type is counted from the extension's
        // first event.
        m_eventType = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        xcb_xfixes_select_selection_input(
            m_connection, screen->root, m_clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        // Answered once the selection is made: no copy after the constructor goes untold.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Started last, since run() uses the fields set above.
        m_thread = std::thread([this] { run(); });
    }
    ~BareClipboardReader()
    {
        if (m_thread.joinable()) {
            // Set before the wake, so the thread finds it when poll returns. Nothing reads the
            // eventfd, so it stays readable and later polls return at once too.
            m_stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
            // Joined before the descriptor and the connection are closed, as the thread uses both.
            m_thread.join();
        }
        if (m_wake >= 0) {
            ::close(m_wake);
        }
        xcb_disconnect(m_connection);
    }
    BareClipboardReader(const BareClipboardReader&) = delete;
    BareClipboardReader& operator=(const BareClipboardReader&) = delete;

    // Stays true until destruction, even when the thread has ended on a lost connection.
    bool isReading() const { return m_thread.joinable(); }

    // A set, so the same text copied twice appears once.
    std::set<std::string> texts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    void run()
    {
        while (!m_stopping) {
            Event event = next(-1, true);
            if (!event) {
                continue;
            }
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7f) != m_eventType) {
                continue;
            }
            const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(*event);
            // No owner means the selection was given up, and there is nobody to ask.
            if (notify.owner != XCB_NONE) {
                read(notify.selection_timestamp);
            }
        }
    }

    void read(xcb_timestamp_t time)
    {
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property, time);
        // Without the flush the request could stay in xcb's buffer while next() polls for its
        // answer.
        xcb_flush(m_connection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // With 0.4 ms left the count truncates to 0 and is raised to 1; a negative value would
            // make poll wait without limit. Events put aside are left out here, or the same ones
            // would come back instead of the answer.
            Event event = next(int(std::max<long>(1, left.count())), false);
            if (!event) {
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                // Later owners wait for their turn.
                m_later.push_back(std::move(event));
                continue;
            }
            const auto& answer = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
            // The owner gave no text in this format, which ends the request.
            if (answer.property == XCB_ATOM_NONE) {
                return;
            }
            // The length counts four-byte units, so 1 << 16 reads up to 262,144 bytes. The first 1
            // deletes the property once it is read to its end.
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
                xcb_get_property_reply(m_connection,
                    xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                    nullptr),
                &std::free);
            if (property) {
                const std::lock_guard lock(m_mutex);
                m_texts.emplace(static_cast<const char*>(xcb_get_property_value(property.get())),
                    std::size_t(xcb_get_property_value_length(property.get())));
            }
            return;
        }
    }

    // The next event, those put aside first where `withAside`; none after `milliseconds` (-1:
    // until woken).
    Event next(int milliseconds, bool withAside)
    {
        if (withAside && !m_later.empty()) {
            Event event = std::move(m_later.front());
            m_later.pop_front();
            return event;
        }
        // xcb may have queued events while it waited for a reply; poll would not see those on the
        // socket.
        if (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            return Event(event, &std::free);
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            // Ends both loops, since a broken connection brings no more events.
            m_stopping = true;
            return Event(nullptr, &std::free);
        }
        std::array<pollfd, 2> descriptors {
            pollfd { xcb_get_file_descriptor(m_connection), POLLIN, 0 },
            pollfd { m_wake, POLLIN, 0 },
        };
        ::poll(descriptors.data(), descriptors.size(), milliseconds);
        // Empty after a time-out, a wake or an incomplete event; callers then check their own
        // conditions again.
        return Event(xcb_poll_for_event(m_connection), &std::free);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_property = 0;
    std::uint8_t m_eventType = 0;
    // Touched only by the thread, so it needs no lock.
    std::deque<Event> m_later;
    int m_wake = -1;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::set<std::string> m_texts;
    std::thread m_thread;
};

// The copies `texts` hold among "<prefix>1" … "<prefix><copies>".
inline std::set<int> copiesAmong(const std::set<std::string>& texts, const std::string& prefix, int copies)
{
    std::set<int> numbers;
    for (const std::string& text : texts) {
        if (text.starts_with(prefix)) {
            // atoi gives 0 where no digits follow, which the range drops. With prefix "copy " and
            // 10 copies, "copy 7" counts as 7 and "copy 12" is left out.
            const int n = std::atoi(text.c_str() + prefix.size());
            if (n >= 1 && n <= copies) {
                numbers.insert(n);
            }
        }
    }
    return numbers;
}

} // namespace plim::bench
