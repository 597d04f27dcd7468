#pragma once

#include "platform/OverlayCrawl.h"

#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace plim {

class X11Connection;

// Shows the frames an overlay window keeps on the server in turn without waking the program at
// every step: the steps of a crawl (the dashes of a ring coming round) are queued on the server
// ahead of time, on a connection of the crawl's own, each behind a wait for the server's clock
// (the SYNC extension's SERVERTIME counter) to reach its instant; then the window's shape is set,
// the frame's pixmaps are copied into the window's background pixmap and the window is cleared
// there to show them. A thread of its own wakes about twice a second to queue the next steps.
// The server pixmaps and the window belong to Qt's connection; X lets another client use them.
//
// Requests queued on the server cannot be taken back: a crawl is stopped by having the server
// close its connection (KillClient, sent on Qt's connection, which must outlive this), which drops
// what it still holds of it.
//
// Called from the main thread, which never writes a step: the server stops reading a connection
// while it waits for the clock, so only the queueing thread (its own) may block on the writes.
class X11OverlayCrawl {
public:
    // A rectangle of a kept frame, in a pixmap of its size.
    struct Piece {
        QRect area;
        std::uint32_t pixmap = 0;
    };
    struct Frame {
        std::vector<Piece> pieces;
        // The window's shape with the frame, in y-x bands as a region keeps them.
        std::vector<QRect> shape;
    };
    struct Job {
        std::uint32_t window = 0;
        // The window's background pixmap, and its depth.
        std::uint32_t background = 0;
        std::uint8_t depth = 0;
        std::map<int, Frame> frames;
        std::vector<OverlayCrawlStep> steps;
        double period = 0;
    };

    explicit X11OverlayCrawl(xcb_connection_t* main);
    ~X11OverlayCrawl();
    X11OverlayCrawl(const X11OverlayCrawl&) = delete;
    X11OverlayCrawl& operator=(const X11OverlayCrawl&) = delete;

    // Starts showing `job`'s steps on its window, in place of a crawl of that window running
    // already. The server must hold the frames' pixmaps by then (Qt's connection synchronised).
    // False when it cannot crawl (no server clock to wait for, no step, a step's frame missing).
    bool start(Job job);
    // Stops the crawl of `window`: once this returns the server has dropped every step of it not
    // done yet. The frame whose step was due last (the one showing, but for a step the server was
    // about to do): the caller shows it again to be sure; absent when none ran.
    std::optional<int> stop(std::uint32_t window);
    bool isCrawling(std::uint32_t window) const;

private:
    // The crawl's connection, made for one crawl and closed by the server when it stops.
    struct Client;
    struct Running {
        std::shared_ptr<const Job> job;
        std::shared_ptr<Client> client;
        // The next step to queue, and the repetitions of the steps queued before it.
        std::size_t next = 0;
        std::int64_t round = 0;
        // The steps queued, the clock's uptime of each and its frame (those long past dropped).
        std::vector<std::pair<double, int>> queued;
    };
    struct Planned {
        std::shared_ptr<const Job> job;
        std::shared_ptr<Client> client;
        std::vector<std::pair<double, int>> steps;
    };

    static std::shared_ptr<Client> connect();
    double dueOf(const Running& running) const;
    // Takes the steps of `running` due before `until` off its plan, for send().
    Planned plan(Running& running, double until);
    static void send(const Planned& planned);
    void run();
    void wake();

    xcb_connection_t* m_main = nullptr;
    // Written to wake the thread.
    int m_wake = -1;
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, Running> m_running;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace plim
