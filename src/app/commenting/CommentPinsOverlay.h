#pragma once

#include "app/commenting/CommentOutlineOverlay.h"
#include "app/commenting/PinPanel.h"
#include "app/commenting/PinTooltip.h"
#include "capture/scrolling/PinRecords.h"
#include "capture/targeting/AccessibilityTargetPeek.h"
#include "comments/Comment.h"
#include "platform/AXUIElement.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

class Accessibility;
class Clock;
class Log;
class Screens;
class Workspace;

// The numbered pins of the open session's comments, each on the element it was made on and
// following it: four times a second a background probe reads where every pinned element is (one
// window-list read, at most one short accessibility read per pin) and each pin moves with its
// element or hides while it is scrolled away, covered by another application's window,
// minimised, on another workspace or gone. A gone element is looked for again, at most two pins
// a tick and each at most every 2 s, by the role and label it had. Hovering a pin shows the
// comment's text; clicking it opens the comment (`onOpen`).
//
// Main thread; the probe runs on the scheduler's background queue with copies of what it needs
// and hands its results back to the main queue, where they are dropped once the overlay is gone.
// The facilities must outlive the overlay and the scheduler's queued work.
class CommentPinsOverlay {
public:
    static constexpr double tick = 0.25;
    static constexpr double refindInterval = 2.0;
    static constexpr int refindsPerTick = 2;
    static constexpr float messagingTimeout = 0.15f;

    // The element comment mode attaches a comment to at a point (screen space), of the given
    // application or of whatever is there.
    using AimedElement = std::function<std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>>(
        std::optional<ProcessId> pid, Point screenPoint)>;

    struct Services {
        Accessibility& accessibility;
        Screens& screens;
        Workspace& workspace;
        Scheduler& scheduler;
        const Clock& clock;
        Log& log;
        AimedElement aimedElement;
        Appearance appearance = Appearance::light;
    };

    struct Entry {
        Comment comment;
        std::optional<AXUIElement> element;
        std::optional<PinAnchor> anchor; // present exactly when `element` is
        PinVerdict verdict = PinVerdict::hidden(PinHiddenReason::gone);
        std::optional<Rect> shownRect; // screen space, while the pin is shown
        double lastRefind = 0;
        // The element's process as last read: a hung application cannot tell it again, and must
        // not be taken for one that has quit.
        ProcessId pid = 0;
    };

    explicit CommentPinsOverlay(Services services);
    ~CommentPinsOverlay();
    CommentPinsOverlay(const CommentPinsOverlay&) = delete;
    CommentPinsOverlay& operator=(const CommentPinsOverlay&) = delete;

    // Run with the comment's id when its pin is clicked.
    std::function<void(const QString&)> onOpen;
    // True while the user aims or picks: lost pins are not looked for then.
    std::function<bool()> isAimBusy = [] { return false; };

    // All comments of the open session, open and done alike.
    void setComments(const QList<Comment>& comments);
    // The element and anchor a new comment was picked on; an unknown id is ignored.
    void track(const QString& id, const AXUIElement& element, const PinAnchor& anchor);
    // Forgets every pin and hides everything.
    void clear();
    // Blinks the pin when it is shown; false (nothing blinks) otherwise.
    bool flash(const QString& id);

    const std::map<QString, Entry>& entries() const { return m_entries; }
    // The pin window of a comment shown at least once; none otherwise.
    PinPanel* panel(const QString& id) const;
    PinTooltip& tooltip() { return m_tooltip; }
    CommentOutlineOverlay& outlines() { return m_outlines; }
    bool isTicking() const { return m_timer.isValid(); }

    // A screen rectangle in the accessibility space of `screens` (flipped at the first screen's
    // height, 0 without screens).
    static Rect accessibilityRect(const Rect& rect, const std::vector<Screen>& screens);

private:
    struct Job {
        QString id;
        AXUIElement element;
        PinAnchor anchor;
        ProcessId pid = 0;
    };
    struct Outcome {
        std::optional<PinVerdict> verdict;
        bool dropElement = false;
    };
    struct PaintedPin {
        PinVerdict verdict;
        bool done = false;
        bool operator==(const PaintedPin&) const = default;
    };

    void syncTimer();
    void poll();
    void refindMissing();
    std::optional<std::pair<AXUIElement, PinAnchor>> refind(const CommentTarget& target);
    void applyOutcomes(const std::map<QString, Outcome>& outcomes);
    void hideDetached();
    void render();
    bool isUpToDate(const std::map<QString, PaintedPin>& painted) const;
    PinPanel& makePanel(const Entry& entry);
    void hoverChanged(const QString& id, bool entered);
    void pinClicked(const QString& id);

    Services m_services;
    std::map<QString, Entry> m_entries;
    std::map<QString, std::unique_ptr<PinPanel>> m_panels;
    std::optional<std::map<QString, PaintedPin>> m_lastRendered;
    std::vector<Rect> m_lastScreens;
    TaskHandle m_timer;
    bool m_isPolling = false;
    PinTooltip m_tooltip;
    CommentOutlineOverlay m_outlines;
    ProcessId m_ownPID = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
