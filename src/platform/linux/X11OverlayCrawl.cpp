#include "platform/linux/X11OverlayCrawl.h"

#include "platform/linux/X11Connection.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

namespace plim {

namespace {

// How far ahead steps are queued on the server, and how long before the last one queued is due the
// thread queues more.
constexpr double queuedAhead = 1.0;
constexpr double queueAgainBefore = 0.4;

// The clock's uptime, as the program's clock reads it.
double uptimeNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

xcb_extension_t syncExtension = { "SYNC", 0 };

// The SYNC requests used here (the protocol's minor opcodes).
enum SyncRequest : std::uint8_t { initialize = 0, listSystemCounters = 1, queryCounter = 5, await = 7 };

void put32(std::uint8_t* at, std::uint32_t value)
{
    std::memcpy(at, &value, 4);
}

std::uint32_t get32(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

// Sends a SYNC request: `bytes` holds it whole, its first 4 bytes (opcodes, length) filled by xcb.
unsigned int sendSync(xcb_connection_t* connection, SyncRequest minor, std::vector<std::uint8_t>& bytes, bool replies)
{
    iovec parts[3] {};
    parts[2].iov_base = bytes.data();
    parts[2].iov_len = bytes.size();
    xcb_protocol_request_t request { 1, &syncExtension, minor, std::uint8_t(replies ? 0 : 1) };
    return xcb_send_request(connection, replies ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// The reply to a SYNC request; null on an error.
std::unique_ptr<std::uint8_t, decltype(&std::free)> syncReply(
    xcb_connection_t* connection, SyncRequest minor, std::vector<std::uint8_t> bytes)
{
    const unsigned int sequence = sendSync(connection, minor, bytes, true);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(connection, sequence, &error);
    std::free(error);
    return { static_cast<std::uint8_t*>(reply), &std::free };
}

} // namespace

struct X11OverlayCrawl::Client {
    std::unique_ptr<X11Connection> connection;
    // The server's clock, and what it reads beyond the program's clock, in milliseconds.
    std::uint32_t serverTime = 0;
    double serverAhead = 0;
    // A context for the copies of each depth; the first also names the client to the server.
    std::map<std::uint8_t, std::uint32_t> contexts;
};

X11OverlayCrawl::X11OverlayCrawl(xcb_connection_t* main)
    : m_main(main)
    , m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

X11OverlayCrawl::~X11OverlayCrawl()
{
    std::vector<std::uint32_t> windows;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [window, running] : m_running) {
            windows.push_back(window);
        }
    }
    for (const std::uint32_t window : windows) {
        stop(window);
    }
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_wake >= 0) {
        close(m_wake);
    }
}

std::shared_ptr<X11OverlayCrawl::Client> X11OverlayCrawl::connect()
{
    auto client = std::make_shared<Client>();
    client->connection = std::make_unique<X11Connection>();
    if (!client->connection->isValid()) {
        return nullptr;
    }
    xcb_connection_t* connection = client->connection->connection();
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &syncExtension);
    if (shape == nullptr || shape->present == 0 || sync == nullptr || sync->present == 0) {
        return nullptr;
    }
    // Version 3.1 of the protocol, which every server of the last decades speaks.
    if (!syncReply(connection, initialize, { 0, 0, 0, 0, 3, 1, 0, 0 })) {
        return nullptr;
    }
    const auto counters = syncReply(connection, listSystemCounters, { 0, 0, 0, 0 });
    if (!counters) {
        return nullptr;
    }
    // Each counter: its id, its resolution (8 bytes), the length of its name, the name, padding to
    // 4 bytes.
    const std::uint8_t* reply = counters.get();
    const std::size_t end = 32 + std::size_t(get32(reply + 4)) * 4;
    std::size_t at = 32;
    for (std::uint32_t count = get32(reply + 8); count > 0 && at + 14 <= end; --count) {
        std::uint16_t nameLength = 0;
        std::memcpy(&nameLength, reply + at + 12, 2);
        if (at + 14 + nameLength > end) {
            break;
        }
        if (std::string_view(reinterpret_cast<const char*>(reply + at + 14), nameLength) == "SERVERTIME") {
            client->serverTime = get32(reply + at);
        }
        at += (14 + std::size_t(nameLength) + 3) & ~std::size_t(3);
    }
    if (client->serverTime == 0) {
        return nullptr;
    }
    std::vector<std::uint8_t> query(8, 0);
    put32(query.data() + 4, client->serverTime);
    const double before = uptimeNow();
    const auto value = syncReply(connection, queryCounter, query);
    const double after = uptimeNow();
    if (!value) {
        return nullptr;
    }
    const auto serverMilliseconds = double((std::int64_t(std::int32_t(get32(value.get() + 8))) << 32)
        | std::int64_t(get32(value.get() + 12)));
    client->serverAhead = serverMilliseconds - 1000 * (before + after) / 2;
    return client;
}

bool X11OverlayCrawl::start(Job job)
{
    stop(job.window);
    if (m_main == nullptr || m_wake < 0 || job.steps.empty() || !(job.period > 0) || job.window == 0
        || job.background == 0) {
        return false;
    }
    const auto missing = std::find_if(job.steps.begin(), job.steps.end(),
        [&](const OverlayCrawlStep& step) { return job.frames.count(step.frame) == 0; });
    // The steps of one period, in order: the next one is always the first not yet queued.
    const bool ordered = std::is_sorted(job.steps.begin(), job.steps.end(),
                             [](const auto& a, const auto& b) { return a.at < b.at; })
        && job.steps.back().at < job.steps.front().at + job.period;
    if (missing != job.steps.end() || !ordered) {
        return false;
    }
    const std::shared_ptr<Client> client = connect();
    if (!client) {
        return false;
    }
    xcb_connection_t* connection = client->connection->connection();
    const xcb_gcontext_t context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, context, job.background, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    client->contexts.emplace(job.depth, context);
    // Made before stop() may name the client by it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    {
        std::lock_guard lock(m_mutex);
        const std::uint32_t window = job.window;
        Running running;
        running.job = std::make_shared<const Job>(std::move(job));
        running.client = client;
        m_running.insert_or_assign(window, std::move(running));
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
            pthread_setname_np(m_thread.native_handle(), "overlay crawl");
        }
    }
    // Even the first steps are written by the crawl's thread, which queues them as soon as it
    // wakes: the server reads nothing more from a connection waiting for its clock, so a second of
    // steps larger than the socket holds would keep the writer until the server had shown most
    // of them, and the caller's thread (the program's event loop) must not wait on that.
    wake();
    return true;
}

std::optional<int> X11OverlayCrawl::stop(std::uint32_t window)
{
    std::shared_ptr<Client> client;
    std::optional<int> shown;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_running.find(window);
        if (found == m_running.end()) {
            return std::nullopt;
        }
        const Running& running = found->second;
        client = running.client;
        // Before its first step the window shows the drawing the steps come round to.
        shown = running.job->steps.back().frame;
        const double now = uptimeNow();
        for (const auto& [at, frame] : running.queued) {
            if (at <= now) {
                shown = frame;
            }
        }
        m_running.erase(found);
    }
    // The server closes the crawl's connection and drops what it holds of it; the reply to the
    // checked request comes once it has.
    const std::uint32_t name = client->contexts.begin()->second;
    std::free(xcb_request_check(m_main, xcb_kill_client_checked(m_main, name)));
    wake();
    return shown;
}

bool X11OverlayCrawl::isCrawling(std::uint32_t window) const
{
    std::lock_guard lock(m_mutex);
    return m_running.count(window) != 0;
}

void X11OverlayCrawl::wake()
{
    const std::uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
}

double X11OverlayCrawl::dueOf(const Running& running) const
{
    return running.job->steps[running.next].at + double(running.round) * running.job->period;
}

X11OverlayCrawl::Planned X11OverlayCrawl::plan(Running& running, double until)
{
    Planned planned { running.job, running.client, {} };
    const double now = uptimeNow();
    // Steps long past are forgotten: only the last one due tells what shows.
    const auto past = std::find_if(running.queued.rbegin(), running.queued.rend(),
        [&](const auto& step) { return step.first <= now; });
    if (past != running.queued.rend()) {
        running.queued.erase(running.queued.begin(), std::prev(past.base()));
    }
    const Job& job = *running.job;
    while (dueOf(running) < until) {
        const double due = dueOf(running);
        const int frame = job.steps[running.next].frame;
        if (++running.next == job.steps.size()) {
            running.next = 0;
            ++running.round;
        }
        // A step missed (the program stopped a while) is not queued: the next one shows soon.
        if (due >= now - job.period) {
            planned.steps.emplace_back(due, frame);
            running.queued.emplace_back(due, frame);
        }
    }
    return planned;
}

void X11OverlayCrawl::send(const Planned& planned)
{
    if (planned.steps.empty()) {
        return;
    }
    const Job& job = *planned.job;
    Client& client = *planned.client;
    xcb_connection_t* connection = client.connection->connection();
    if (xcb_connection_has_error(connection) != 0) {
        return;
    }
    const xcb_gcontext_t context = client.contexts.at(job.depth);
    std::vector<xcb_rectangle_t> rectangles;
    std::vector<std::uint8_t> awaited(32, 0);
    for (const auto& [at, number] : planned.steps) {
        // Nothing of the connection is done past this until the server's clock reads the step's
        // instant: the counter compared is at least the value (no event asked for: a threshold
        // it never reaches).
        const auto serverMilliseconds = std::int64_t(std::ceil(1000 * at + client.serverAhead));
        put32(awaited.data() + 4, client.serverTime);
        put32(awaited.data() + 8, 0);
        put32(awaited.data() + 12, std::uint32_t(serverMilliseconds >> 32));
        put32(awaited.data() + 16, std::uint32_t(serverMilliseconds));
        put32(awaited.data() + 20, 2);
        put32(awaited.data() + 24, 0x7fffffff);
        put32(awaited.data() + 28, 0xffffffff);
        sendSync(connection, await, awaited, false);
        const Frame& frame = job.frames.at(number);
        if (!frame.shape.empty()) {
            rectangles.clear();
            for (const QRect& rect : frame.shape) {
                rectangles.push_back(xcb_rectangle_t { std::int16_t(rect.x()), std::int16_t(rect.y()),
                    std::uint16_t(rect.width()), std::uint16_t(rect.height()) });
            }
            xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                XCB_CLIP_ORDERING_YX_BANDED, job.window, 0, 0, std::uint32_t(rectangles.size()),
                rectangles.data());
        }
        for (const Piece& piece : frame.pieces) {
            xcb_copy_area(connection, piece.pixmap, job.background, context, 0, 0, std::int16_t(piece.area.x()),
                std::int16_t(piece.area.y()), std::uint16_t(piece.area.width()), std::uint16_t(piece.area.height()));
        }
        for (const Piece& piece : frame.pieces) {
            xcb_clear_area(connection, 0, job.window, std::int16_t(piece.area.x()), std::int16_t(piece.area.y()),
                std::uint16_t(piece.area.width()), std::uint16_t(piece.area.height()));
        }
    }
    xcb_flush(connection);
}

void X11OverlayCrawl::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        // Wakes shortly before the steps queued run out.
        double earliest = std::numeric_limits<double>::infinity();
        for (const auto& [window, running] : m_running) {
            earliest = std::min(earliest, dueOf(running) - queueAgainBefore);
        }
        lock.unlock();
        pollfd woken { m_wake, POLLIN, 0 };
        const double wait = earliest - uptimeNow();
        if (std::isinf(wait)) {
            poll(&woken, 1, -1);
        } else if (wait > 0) {
            poll(&woken, 1, int(std::ceil(wait * 1000)));
        }
        if ((woken.revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            (void)!read(m_wake, &count, sizeof count);
        }
        lock.lock();
        const double now = uptimeNow();
        std::vector<Planned> planned;
        for (auto& [window, running] : m_running) {
            if (dueOf(running) - queueAgainBefore <= now) {
                planned.push_back(plan(running, now + queuedAhead));
            }
        }
        // Sent outside the lock: a stop does not wait for the writes (the server, holding the
        // crawl's requests until their time, may leave them unread for a while).
        lock.unlock();
        for (const Planned& each : planned) {
            send(each);
        }
        planned.clear();
        lock.lock();
    }
}

} // namespace plim
