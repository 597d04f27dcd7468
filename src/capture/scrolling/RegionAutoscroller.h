#pragma once

#include "capture/scrolling/ScrolledBlock.h"
#include "model/Date.h"
#include "model/Point.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace plim {

class Accessibility;
class Clock;
class EventSystem;
class Log;
class Scheduler;
class ScreenCapture;
class SerialQueue;
class Screens;
class Workspace;

// Scrolls the area under a region selection while the user holds the pointer near or past its
// top or bottom edge, and reports how far the content has scrolled so that the selection's anchor
// can stay attached to the content.
//
// The owner (the pointer aim controller dragging the region) makes one when a region is anchored,
// calls `start` at every pointer move, `registerReading` with every registration of the live
// region reading, `setContentExtent` when that reading learns the content's top or bottom, and
// `stop` when the region is dropped or kept. At creation a background task looks for the scroll
// area under the anchor (ScrollAreaProbe); until it has, and for good when it finds none, nothing
// scrolls. Once it has, a pointer moved from the anchor into an edge band starts scrolling also
// without a `start` (a busy desktop may leave a move unreported, or its start may come too early).
//
// Threads: main thread only; every call is forwarded to the engine's own queue and returns at
// once. `onOffset` is called on the main thread with each new offset, never after the object is
// gone. The facilities must outlive the engine, which may outlive this object for the moment it
// takes to finish a queued step. Destroying the object stops the engine.
class RegionAutoscroller {
public:
    class Engine;

    // Where the pointer is now (accessibility space).
    using PointerReader = std::function<Point()>;
    // Posts one pixel scroll-wheel event at `location` (accessibility space): a negative `amount`
    // scrolls the content forward (it moves up). False when it could not be posted.
    using WheelPost = std::function<bool(Point location, std::int32_t amount)>;
    // The wheel the engine scrolls with, and how it moves content: smoothly by the pixel (no
    // `clickPixels`), or in whole clicks of `clickPixels` each, as EventSystem says.
    struct WheelPoster {
        WheelPost post;
        std::optional<std::int32_t> clickPixels;

        WheelPoster() = default;
        // A smooth wheel.
        template <typename Post>
            requires std::is_invocable_r_v<bool, Post, Point, std::int32_t>
        WheelPoster(Post post) // NOLINT: a plain poster is a smooth wheel
            : post(std::move(post))
        {
        }
        WheelPoster(WheelPost post, std::optional<std::int32_t> clickPixels)
            : post(std::move(post))
            , clickPixels(clickPixels)
        {
        }

        explicit operator bool() const { return static_cast<bool>(post); }
        bool operator()(Point location, std::int32_t amount) const { return post(location, amount); }
    };

    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        ScreenCapture& screenCapture;
        Scheduler& scheduler;
        const Clock& clock;
        // Told, at debug level, what each burst of whole clicks moved and which reads were believed;
        // may be null.
        Log* log = nullptr;
    };

    // The desktop's wheel: one pixel scroll-wheel event, private modifier state and no flags, at the
    // hardware level, scrolling in whole clicks where the event system says it does. The event system posts
    // from the main thread only, so each event hops onto `main` and the answer is always true (a failed post
    // is simply not seen, as the engine wants). `events` and `main` must outlive the poster.
    static WheelPoster desktopWheel(EventSystem& events, SerialQueue& main);

    // A look for the scroll area under the anchor that found nothing (a read that ran out of time
    // behind other reads of the same application, say) is tried again, at most this often, until
    // one finds it, once the owner has started the engine: on a later start, or by itself when the
    // pointer rests. A look that finds the area after a start starts the engine.
    static constexpr double probeRetryInterval = 0.5;

    // `anchor` is where the region was anchored, in the screen space (origin bottom-left, y up).
    RegionAutoscroller(Facilities facilities, PointerReader pointer, WheelPoster postWheel,
        std::function<void(double)> onOffset, Point anchor);
    ~RegionAutoscroller();
    RegionAutoscroller(const RegionAutoscroller&) = delete;
    RegionAutoscroller& operator=(const RegionAutoscroller&) = delete;

    // Starts the engine's ticks; looks for the scroll area again first when no look has found it.
    void start();
    void stop();
    // A registration: the shift that merging a read found, the believed offset of that read, and
    // how far the read's text reaches on from what the area showed (content coordinates).
    // `measured`: the read's pieces told the shift; a read whose pieces all stood where the read
    // before had them only carries that read's shift over, which a burst measured on the screen
    // outweighs.
    void registerReading(
        double shift, double believed, std::optional<SeenSpan> seen = std::nullopt, bool measured = true);
    void setContentExtent(std::optional<double> top, std::optional<double> bottom);
    // The owner reads the place the region starts on and says when it has: until then, or for at
    // most `startingPlaceWait`, nothing scrolls, so that what the region was anchored on is not
    // out of view before it was ever read.
    void waitForStartingPlace();
    void startingPlaceRead();
    // Long enough for the region reader's short first read, the read with the whole deadline that
    // follows when the first ran out, and two reads with the long deadline where that one ran out
    // before it reached the anchor (a text view whose lines come slowly on a busy desktop), with
    // the second or so that each waits to start and to be taken in. Scrolled before, the lines
    // the region starts on leave the view unread.
    static constexpr double startingPlaceWait = 10.0;

    // Called on the main thread with the date of each whole wheel click the engine posts (a
    // wheel that scrolls in clicks), after the click itself has gone; never after this object is
    // gone.
    void setOnClick(std::function<void(Date)> onClick);

    // The last offset delivered to `onOffset`; 0 until then.
    double offset() const;

    // The engine, for tests of the owner.
    const std::shared_ptr<Engine>& engine() const { return m_engine; }

private:
    struct Delivery; // the main-thread side that reports reach, held weakly by the engine
    struct Probing; // where and how to look for the scroll area, and how the last look went

    // What the engine does once a look has installed the area: wait for a start, or start.
    enum class Then { wait, start };
    void probe(Then then);
    // Looks again once the retry interval since the last look has passed (main thread).
    void lookAgainLater();

    Facilities m_facilities;
    std::shared_ptr<Delivery> m_delivery;
    std::shared_ptr<Engine> m_engine;
    std::shared_ptr<Probing> m_probing;
    // Lent weakly to the looks and their retries, which find it empty once this object is gone.
    std::shared_ptr<RegionAutoscroller*> m_self;
};

} // namespace plim
