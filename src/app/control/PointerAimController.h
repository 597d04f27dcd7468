#pragma once

#include "app/control/AimSelection.h"
#include "app/control/AimTargeting.h"
#include "app/foundation/AimKey.h"
#include "capture/targeting/AccessibilityTargetPeek.h"
#include "effects/AimCaption.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

class AimHighlight;
class AppSettings;
class RegionHighlight;
struct EffectsEnvironment;

// Turns a held modifier key into aiming. While exactly the aim modifier is held (after 0.1 s, or
// 0.08 s for the two-key modifiers), the element under the pointer is outlined with a caption
// chip that names it and the keys acting on it; the keys themselves are hot keys that the
// capture coordinator registers while aiming. Any other key, modifier or click interrupts: no
// arming until every modifier is released. While aiming, the region key anchors a region that
// the pointer stretches (with live text blocks and autoscroll); releasing the modifier keeps the
// selection for 30 s. The comment key without a selection starts picking a comment target by
// pointing and pausing. It never copies anything: the coordinator asks for the selection.
//
// All points are in the screen space (origin bottom-left of the first screen, y up); the event
// system's are converted on the way in. Main thread only. Every monitor handler, work item and
// callback reaches the controller weakly. The facilities, settings, effects and targeting must
// outlive it.
class PointerAimController final {
public:
    static constexpr double minRegionSize = 8;
    static constexpr double holdDuration = 30;
    static constexpr double updateInterval = 1.0 / 30;
    static constexpr double minimumMove = 2;
    // A read that came back incomplete (a busy application let a call run out of time) is made
    // again this much later while the pointer stays, at most `aimRetries` times in a row.
    static constexpr double aimRetryDelay = 0.15;
    static constexpr int aimRetries = 5;
    static constexpr double commentTick = 0.1;
    static constexpr double commentPause = 0.45;
    static constexpr std::uint16_t escapeKeyCode = 53;

    PointerAimController(AppSettings& settings, const Platform& platform, EffectsEnvironment& effects,
        AimTargeting& targeting);
    ~PointerAimController();
    PointerAimController(const PointerAimController&) = delete;
    PointerAimController& operator=(const PointerAimController&) = delete;

    // Installs the event monitors (after removing any): when Accessibility is granted.
    void start();
    // Removes the monitors and resets: when Accessibility is lost.
    void stop();
    void reset();
    // What a key of the aim leaves behind once it has acted: everything reset() ends, except the
    // aim itself while it is on. The aim modifier is still down then, so the aim's keys stay hot
    // keys (the same letter again plims again, it never reaches the application in front) and the
    // outline comes back once the pointer moves on from `keyPlace`, where the key went down (none:
    // the pointer now).
    void resetAfterKey(std::optional<Point> keyPlace = std::nullopt);
    // What a key acts on: the held selection, else the region (or the element at its anchor)
    // with its far corner at `at` — where the pointer was when the key went down — or at the
    // pointer now without it.
    std::optional<AimSelection> currentSelection(std::optional<Point> at = std::nullopt) const;
    // Anchors a region at `at`, where the pointer was when the region key went down, or at the
    // pointer now without it: a key handled late must not anchor where the pointer went since.
    void anchorRegion(std::optional<Point> at = std::nullopt);
    void toggleCommentPicking();
    void holdSelection(const AimSelection& selection);
    void releaseHeldSelection();

    // Region geometry (screen space), from the anchor to `to`, or to the pointer now.
    std::optional<Rect> regionRect(std::optional<Point> to = std::nullopt) const;
    std::optional<Rect> regionBox(std::optional<Point> to = std::nullopt) const;
    std::vector<Rect> regionMembers(const Rect& rect) const;
    static QString memberCountText(std::size_t members);
    QString memberCountText(const Rect& rect) const { return memberCountText(regionMembers(rect).size()); }
    void updateRegion(bool newRead);
    void commentPickTick();

    // The event handlers the monitors call; public so the owner's own windows can feed them too.
    // `at` is the event's own time (InputEvent::timestamp), when the desktop gives one; `place`
    // where the pointer was when the key went down (screen space), when known.
    void handleFlags(EventFlags flags, std::optional<double> at = std::nullopt);
    void handleKeyDown(std::uint16_t keyCode, std::optional<double> at = std::nullopt,
        std::optional<Point> place = std::nullopt);
    void handleMove();
    void interrupt();

    // Readable state.
    bool isAiming() const { return m_isAiming; }
    bool isInterrupted() const { return m_isInterrupted; }
    bool isArming() const { return m_armWork.isValid(); }
    bool isPickingComment() const { return m_isPickingComment; }
    const std::optional<AimSelection>& heldSelection() const { return m_heldSelection; }
    const std::optional<Rect>& outlinedFrame() const { return m_outlinedFrame; }
    const std::optional<Point>& regionAnchor() const { return m_regionAnchor; }
    double scrollOffset() const { return m_scrollOffset; }
    const std::vector<Rect>& regionBlocks() const { return m_regionBlocks; }
    std::size_t monitorCount() const { return m_monitors.size(); }
    const AimHighlight& highlight() const { return *m_highlight; }
    const RegionHighlight& regionHighlight() const { return *m_regionHighlight; }
    // The caption last shown (outline or region), for tests of the chip's words.
    const std::optional<AimCaption>& lastCaption() const { return m_lastCaption; }

    std::function<void(Point, Rect)> onCommentPicked;
    std::function<void(bool)> onCommentPickingChanged;
    std::function<void(bool)> onAimingChanged;
    std::function<void(bool)> onSelectionHeldChanged;
    // The aim shows again after resetAfterKey(): the pointer has moved on with the modifier held.
    std::function<void()> onAimResumed;
    // An aim key (copy, copy with screenshot, region, paste) that the user pressed after the
    // arming delay by the events' own times, but that was no hot key: it reached the program
    // before the aim had armed, or went down before the aim's hot keys had taken hold
    // (aimKeysHeldSince) and so went to the application in front. The program was late, not the
    // user early. The aim is armed by then, so the owner acts on it as on its hot key, at the
    // place the key went down (screen space; none when the desktop did not say), with the key's
    // own time (InputEvent::timestamp, when known) by which the same press taken as a hot key is
    // told apart.
    std::function<void(AimKey, std::optional<Point>, std::optional<double>)> onLateAimKey;
    // From when the aim's keys are hot keys, on the input events' clock; none when unknown.
    std::function<std::optional<double>()> aimKeysHeldSince;

private:
    void arm();
    // Ends the outlines, the region and comment picking, and what is pending for them.
    void clearShown();
    // The aim key `keyCode` names, when it came at `at` after the arming delay since the aim
    // modifier went down; none otherwise, or when either time is unknown.
    std::optional<AimKey> lateAimKey(std::uint32_t keyCode, std::optional<double> at) const;
    void update(bool forced);
    void scheduleTrailingUpdate(double delay);
    void regionMove();
    AimCaption elementCaption(const AccessibilityTarget::Peek& peek) const;
    AimCaption statusCaption(const AccessibilityTarget::AimRead& read) const;
    // The key's name as the captions show it. Kept between moves: the names change only with the
    // key settings (checked on every call) or the keyboard layout, which changes only after some
    // key, modifier or click, and each of those forgets them (forgetKeyNames).
    QString keyName(AimKey key) const;
    void forgetKeyNames();
    QString modifierGlyphs() const;
    Point pointer() const;
    Point screenPoint(Point accessibilityPoint) const;
    void showOutline(const AimCaption& caption, const Rect& rect);
    void showRegion(
        const AimCaption& caption, const Rect& rect, const std::optional<std::vector<Rect>>& members);
    std::weak_ptr<PointerAimController*> weakSelf() const { return m_self; }

    AppSettings& m_settings;
    Platform m_platform;
    AimTargeting& m_targeting;
    Logger m_log;
    std::unique_ptr<AimHighlight> m_highlight;
    std::unique_ptr<RegionHighlight> m_regionHighlight;
    std::unique_ptr<AimRegionReading> m_regionPeek;
    std::unique_ptr<AimRegionScrolling> m_regionScroll;
    double m_scrollOffset = 0;
    struct KeyNameEntry {
        AimKey key;
        std::uint32_t keyCode;
        QString name;
    };
    mutable std::vector<KeyNameEntry> m_keyNames;
    // The autoscroller has posted a wheel click since the region was anchored.
    bool m_regionClicked = false;
    std::vector<Rect> m_regionBlocks;
    std::optional<Rect> m_outlinedFrame;
    std::vector<EventToken> m_monitors;
    TaskHandle m_armWork;
    // When the aim modifier went down for the pending arming, by the event's own time.
    std::optional<double> m_armModifierAt;
    bool m_isAiming = false;
    // Aiming went on after a key acted on it, with nothing shown until the pointer moves.
    bool m_resumePending = false;
    EventFlags m_heldFlags = 0;
    bool m_isInterrupted = false;
    double m_lastUpdate = -1e9;
    std::optional<Point> m_lastPoint;
    std::optional<Point> m_regionAnchor;
    std::optional<AccessibilityTarget::Peek> m_anchorPeek;
    std::optional<AimSelection> m_heldSelection;
    TaskHandle m_holdTimeout;
    TaskHandle m_commentTimer;
    std::optional<Point> m_commentOrigin;
    std::optional<Point> m_commentPoint;
    double m_commentSettledAt = 0;
    bool m_commentHasMoved = false;
    bool m_isPickingComment = false;
    TaskHandle m_trailingUpdate;
    TaskHandle m_aimRetry;
    int m_aimRetriesHere = 0;
    std::optional<AimCaption> m_lastCaption;
    std::shared_ptr<PointerAimController*> m_self;
};

} // namespace plim
