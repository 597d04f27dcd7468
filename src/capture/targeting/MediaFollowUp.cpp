#include "capture/targeting/MediaFollowUp.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/PointerNudge.h"
#include "capture/media/MediaContext.h"
#include "capture/media/MediaSliders.h"
#include "capture/media/PlayerlessWindows.h"
#include "capture/media/SliderMemory.h"
#include "capture/targeting/AimCache.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"
#include "platform/Sleeper.h"
#include "platform/WorkGate.h"
#include "platform/Workspace.h"

#include <cmath>

namespace plim {

namespace {

constexpr double followUpPointerTolerance = 2;
constexpr int nudgedAttempts = 6;
constexpr double followUpAttemptInterval = 0.04;
constexpr int windowScanBudget = 600;
constexpr double windowScanSeconds = 0.2;
constexpr double followUpRevealTimeout = 0.1;

} // namespace

MediaFollowUp::MediaFollowUp(Facilities facilities)
    : m_facilities(std::move(facilities))
    , m_work(std::make_shared<WorkGate>())
{
}

MediaFollowUp::~MediaFollowUp()
{
    // The background scans and the main-queue tasks they post reach the object and its
    // facilities: none begins from now on, and one under way is waited for.
    m_work->close();
}

void MediaFollowUp::postToMain(std::function<void()> task)
{
    // Runs on the main thread, which is where the object is destroyed: no scan runs meanwhile.
    m_facilities.scheduler.main().post([work = std::weak_ptr(m_work), task = std::move(task)] {
        if (const std::shared_ptr<WorkGate> alive = work.lock()) {
            WorkGate::run(alive, task);
        }
    });
}

void MediaFollowUp::followUpAim(Accessibility& reads, const AXUIElement& described, bool probeDocument,
    std::function<void()> callback, Point screenPoint)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    Accessibility& ax = reads;
    if (ax.pid(described).toOptional() == m_facilities.workspace.currentProcessIdentifier()) {
        m_lastScanned.reset();
        return;
    }
    const std::optional<AXUIElement> window = AccessibilityTarget::window(ax, described);
    if (!window) {
        m_lastScanned.reset();
        return;
    }
    m_lastScanned = std::pair(described, *window);
    if (m_facilities.memory.throttleFollowUp(*window, m_facilities.clock.uptime())) {
        return;
    }
    int attempts = 1;
    if (probeDocument) {
        const std::optional<QString> document
            = AccessibilityTarget::stringAttribute(ax, *window, QStringLiteral("AXDocument"));
        const std::optional<QUrl> address
            = document ? AccessibilityTarget::addressFromText(*document) : std::nullopt;
        const std::optional<Point> pointer = m_facilities.eventSystem.pointerLocation();
        const Point asked = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
        if (address && m_facilities.isMediaAddress && m_facilities.isMediaAddress(*address) && pointer
            && std::hypot(pointer->x - asked.x, pointer->y - asked.y) <= followUpPointerTolerance
            && m_facilities.nudge.nudge()) {
            attempts = nudgedAttempts;
        }
    }
    sendScan(attempts, *window, std::move(callback));
}

void MediaFollowUp::followUpReuse(const AXUIElement& described, std::function<void()> callback)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    if (!m_lastScanned || m_lastScanned->first != described) {
        return;
    }
    const AXUIElement window = m_lastScanned->second;
    if (m_facilities.memory.throttleFollowUp(window, m_facilities.clock.uptime())) {
        return;
    }
    sendScan(1, window, std::move(callback));
}

void MediaFollowUp::sendScan(int attempts, const AXUIElement& window, std::function<void()> callback)
{
    if (attempts == 1 && m_lateScan && m_lateScan->first == window) {
        if (m_facilities.accessibility.structureStamp(window) == m_lateScan->second) {
            m_facilities.memory.beginPlayerScan(window, m_facilities.clock.uptime())
                ->end(PlayerScan::Outcome::playerless);
            return;
        }
        m_lateScan.reset();
    }
    // A plim made while a single scan goes on waits for its outcome rather than reading the window
    // again; a nudged scan takes too long for that.
    std::shared_ptr<PlayerScan> scan
        = attempts == 1 ? m_facilities.memory.beginPlayerScan(window, m_facilities.clock.uptime()) : nullptr;
    m_facilities.scheduler.postBackground(
        [this, work = m_work, attempts, held = window, callback = std::move(callback), scan = std::move(scan)] {
            WorkGate::run(work, [&] { scanWindowForPlayer(attempts, held, callback, scan.get()); });
        });
}

void MediaFollowUp::revealInBackground(Point screenPoint)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    Accessibility& ax = m_facilities.accessibility;
    const Point asked = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
    const std::optional<Point> pointer = m_facilities.eventSystem.pointerLocation();
    if (!pointer || std::fabs(pointer->x - asked.x) > followUpPointerTolerance
        || std::fabs(pointer->y - asked.y) > followUpPointerTolerance) {
        return; // the user has moved on
    }
    // The window is found here, where the read that asked just found it; its walks go to the
    // background.
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(followUpRevealTimeout);
    const AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, asked);
    if (hit.kind != AccessibilityTarget::HitResult::Kind::element) {
        return;
    }
    const std::optional<AXUIElement> window = AccessibilityTarget::window(ax, hit.element);
    if (!window || !m_facilities.nudge.nudge()) {
        return;
    }
    const AXUIElement held = *window;
    m_facilities.scheduler.postBackground([this, work = m_work, held] {
        WorkGate::run(work, [&] {
            // The player takes a moment to show its controls after the nudge.
            m_facilities.sleeper.sleep(followUpAttemptInterval);
            scanWindowForPlayer(nudgedAttempts, held, {});
        });
    });
}

void MediaFollowUp::scanWindowForPlayer(
    int attempts, const AXUIElement& window, std::function<void()> callback, PlayerScan* scan)
{
    PlayerScan::Outcome outcome = PlayerScan::Outcome::unknown;
    PlayerlessWindows& playerless = m_facilities.memory.playerlessWindows();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            // The program is quitting: its destructor waits for this scan.
            if (!m_work->isOpen()) {
                break;
            }
            m_facilities.sleeper.sleep(followUpAttemptInterval);
        }
        outcome = PlayerScan::Outcome::unknown;
        // Read before the tree, so that a change made while it is read ends what is recorded.
        const std::optional<std::uint64_t> stamp = m_facilities.accessibility.structureStamp(window);
        if (attempts == 1 && playerless.isPlayerless(window, stamp)) {
            outcome = PlayerScan::Outcome::playerless;
            continue;
        }
        const Date deadline = m_facilities.clock.now().addingSeconds(windowScanSeconds);
        AccessibilityTarget::NodeBudget budget(windowScanBudget);
        std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(
            m_facilities.accessibility, m_facilities.clock, window, std::nullopt, 0, budget, deadline, nullptr);
        if (!tree) {
            continue;
        }
        AXCapture capture;
        capture.root = std::move(*tree);
        const std::optional<MediaObservation> media = MediaContext::observe(capture);
        if (media && media->sliderReadsSeconds && media->seekFrame) {
            if (scan != nullptr) {
                scan->end(PlayerScan::Outcome::unknown);
            }
            postToMain([this, window, observed = *media, callback] {
                adoptSlider(window, observed, callback, *observed.seekFrame);
            });
            return;
        }
        // Cut short by the budget or the deadline, the read is still the one a plim's own search,
        // under the same bounds, would make.
        if (!media) {
            outcome = PlayerScan::Outcome::playerless;
            if (stamp && m_facilities.clock.now() < deadline) {
                playerless.notePlayerless(window, *stamp);
            } else if (stamp && attempts == 1) {
                postToMain([this, window, late = *stamp] { m_lateScan = std::pair(window, late); });
            }
        }
    }
    if (scan != nullptr) {
        scan->end(outcome);
    }
}

void MediaFollowUp::adoptSlider(const AXUIElement& window, const MediaObservation& media,
    const std::function<void()>& callback, const Rect& seekBar)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    Accessibility& ax = m_facilities.accessibility;
    const std::optional<AXUIElement> slider = m_facilities.sliders.sliderAt(seekBar);
    if (!slider || AccessibilityTarget::window(ax, *slider) != window) {
        return;
    }
    m_facilities.sliders.rememberSlider(media, *slider, window, false);
    if (m_lateScan && m_lateScan->first == window) {
        m_lateScan.reset();
    }
    if (const std::optional<AimCache::Entry>& last = m_facilities.cache.lastAim();
        last && AccessibilityTarget::window(ax, last->described) == window) {
        // The next aim over this window must be a full read, to outline the player.
        m_facilities.cache.empty();
    }
    if (callback) {
        callback();
    }
}

} // namespace plim
