#include "capture/targeting/PointObserver.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityRoleHelpers.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "capture/targeting/AccessibilityTargetFailure.h"
#include "capture/elements/AccessibilityTargetSearch.h"
#include "capture/targeting/AccessibilityTextAim.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/MemoizedAccessibility.h"
#include "capture/targeting/AimCache.h"
#include "capture/parser/ContainerParser.h"
#include "capture/media/MediaSliders.h"
#include "capture/media/MediaTimeText.h"
#include "capture/targeting/PlayerReveal.h"
#include "capture/elements/SecureField.h"
#include "capture/media/SliderMemory.h"
#include "model/TextHelpers.h"
#include "platform/Accessibility.h"
#include "platform/AXReadMemo.h"
#include "platform/AXReadMemoScope.h"
#include "platform/Clock.h"
#include "platform/Sleeper.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

namespace {

constexpr int switchOnWaits = 4;
constexpr double switchOnWait = 0.12;
constexpr int webAreaSearch = 64;
constexpr int descendantBudget = 6000;
constexpr double descendantSeconds = 0.8;
constexpr double sameSpotDistance = 2;
constexpr int enclosingLinkSearch = 4;

const QString roleKey = QStringLiteral("AXRole");

} // namespace

// What one read has found so far, shared by its steps.
struct PointObserver::Found {
    AXObservation observation;
    std::optional<ProcessId> pid;
    std::optional<AXUIElement> hit;
    std::optional<AXUIElement> window;
    AXUIElement described;
    bool sameSpot = false;
    std::optional<TextRangeTarget::Aim> line;
    AXCapture base;
    std::optional<AXTreeNode> tree;
    std::optional<AXUIElement> slider;
    AXNodeSnapshot snapshot;
    std::optional<Rect> windowFrame;
};

PointObserver::PointObserver(Facilities facilities)
    : m_facilities(std::move(facilities))
{
}

AXObservation PointObserver::observe(
    Point screenPoint, std::optional<ProcessId> target, bool reuseAim, float messagingTimeout)
{
    AXObservation first = readObservation(screenPoint, target, reuseAim, Depth::first, messagingTimeout);
    if (target) {
        return first;
    }
    return deepen(std::move(first), screenPoint, reuseAim, messagingTimeout);
}

PointObserver::Staged PointObserver::observeStaged(Point screenPoint, bool reuseAim, float messagingTimeout)
{
    std::shared_ptr<Found> later;
    AXObservation first
        = readObservation(screenPoint, std::nullopt, reuseAim, Depth::first, messagingTimeout, &later);
    if (!later) {
        return Staged { deepen(std::move(first), screenPoint, reuseAim, messagingTimeout), {} };
    }
    return Staged { std::move(first),
        [this, later, screenPoint, reuseAim, messagingTimeout]() -> std::optional<AXObservation> {
            // The read's own memo has ended: its handles ask afresh.
            MemoizedAccessibility memo(m_facilities.accessibility);
            attachPlayer(memo, *later, Depth::first);
            if (!later->observation.media) {
                return std::nullopt;
            }
            later->observation.unanswered = later->observation.unanswered || memo.timedOutCalls() > 0;
            return deepen(std::move(later->observation), screenPoint, reuseAim, messagingTimeout);
        } };
}

bool PointObserver::mediaCanWait(const Found& found) const
{
    // Without a player, the search changes nothing but a same-spot read's element and a picture's
    // link and caption; and what calls for a deeper read without a player calls for it with one.
    return found.hit.has_value() && !found.sameSpot && !found.snapshot.isBareImage()
        && !AccessibilityTarget::wantsDeeperRead(
            found.observation, m_facilities.isMediaAddress, m_facilities.hasContextItem);
}

AXObservation PointObserver::deepen(
    AXObservation first, Point screenPoint, bool reuseAim, float messagingTimeout)
{
    if (!AccessibilityTarget::wantsDeeperRead(first, m_facilities.isMediaAddress, m_facilities.hasContextItem)) {
        return first;
    }
    // Up to seven walks of the window and six waits: on a slow application seconds. Where only
    // the lack of anything to plim asks for them, they are not worth holding the user's key for.
    if (m_facilities.revealLater && !AccessibilityTarget::wantsDeeperRead(first, m_facilities.isMediaAddress, {})) {
        m_facilities.revealLater(screenPoint);
        return first;
    }
    if (m_facilities.reveal.revealPlayerControls(screenPoint)) {
        return readObservation(screenPoint, std::nullopt, reuseAim, Depth::deeper, messagingTimeout);
    }
    return first;
}

AXNodeSnapshot PointObserver::readNodeSnapshot(const AXUIElement& element, bool readValue)
{
    MemoizedAccessibility memo(m_facilities.accessibility);
    return readNodeSnapshot(memo, element, readValue);
}

AXNodeSnapshot PointObserver::readNodeSnapshot(Accessibility& ax, const AXUIElement& element, bool readValue)
{
    // The fields go to the application together, and each is then taken from that answer by its own
    // reader, as if asked alone: a field that cannot be read stays absent.
    static const QStringList fields { roleKey, QStringLiteral("AXSubrole"), QStringLiteral("AXTitle"),
        QStringLiteral("AXDescription"), QStringLiteral("AXIdentifier"), QStringLiteral("AXDOMIdentifier"),
        QStringLiteral("AXDOMClassList"), QStringLiteral("AXURL"), QStringLiteral("AXPosition"),
        QStringLiteral("AXSize") };
    ax.copyMultipleAttributeValues(element, fields);
    AXNodeSnapshot snapshot;
    snapshot.role = AccessibilityTarget::stringAttribute(ax, element, roleKey);
    const AccessibilityTarget::SubroleRead subrole = AccessibilityTarget::readSubrole(ax, element);
    snapshot.subrole = subrole.subrole;
    snapshot.title = AccessibilityTarget::stringAttribute(ax, element, QStringLiteral("AXTitle"));
    snapshot.label = AccessibilityTarget::stringAttribute(ax, element, QStringLiteral("AXDescription"));
    snapshot.identifier = AccessibilityTarget::stringAttribute(ax, element, QStringLiteral("AXIdentifier"));
    snapshot.domIdentifier
        = AccessibilityTarget::stringAttribute(ax, element, QStringLiteral("AXDOMIdentifier"));
    snapshot.domClasses
        = AccessibilityTarget::stringListAttribute(ax, element, QStringLiteral("AXDOMClassList"))
              .value_or(QStringList {});
    snapshot.url = AccessibilityTarget::urlAttribute(ax, element, QStringLiteral("AXURL"));
    snapshot.frame = AccessibilityTarget::elementFrame(ax, element);
    if (readValue && !AccessibilityTarget::isSecureField(snapshot.role, subrole)) {
        const std::optional<QString> value
            = AccessibilityTarget::stringAttribute(ax, element, QStringLiteral("AXValue"));
        if (value && !value->isEmpty()) {
            snapshot.value = value;
        }
    }
    return snapshot;
}

void PointObserver::readSelection(Accessibility& ax, Found& found, const AXUIElement& systemWide,
    const std::function<const AXUIElement*()>& application)
{
    std::optional<AXUIElement> focused
        = AccessibilityTarget::elementAttribute(ax, systemWide, QStringLiteral("AXFocusedUIElement"));
    // The desktop may not know the focus at the moment of the key: the copy key's own grab takes
    // it from the application while the key is down, and an application focused before this
    // program started has told nobody. The application pointed at, when it answered the hit
    // test, knows its own.
    const AXUIElement* pointedApplication = focused || !found.hit ? nullptr : application();
    if (pointedApplication != nullptr) {
        focused = AccessibilityTarget::elementAttribute(
            ax, *pointedApplication, QStringLiteral("AXFocusedUIElement"));
        // While the key is down some toolkits tell no focus even to the question, and none of
        // losing it: in the front application the element under the pointer stands for it.
        if (!focused) {
            const std::optional<RunningApplication> front = m_facilities.workspace.frontmostApplication();
            if (front && front->processIdentifier == found.pid) {
                focused = found.hit;
            }
        }
    }
    if (!focused || ax.pid(*focused).toOptional() != found.pid) {
        return;
    }
    const std::optional<QString> role = AccessibilityTarget::stringAttribute(ax, *focused, roleKey);
    if (AccessibilityTarget::isSecureField(role, AccessibilityTarget::readSubrole(ax, *focused))) {
        return; // a password field's selection is never read
    }
    const std::optional<QString> selected
        = AccessibilityTarget::stringAttribute(ax, *focused, QStringLiteral("AXSelectedText"));
    if (selected && trimmedOrNil(*selected)) {
        found.observation.selectedText = selected;
    }
}

AXObservation PointObserver::readObservation(Point screenPoint, std::optional<ProcessId> target,
    bool reuseAim, Depth depth, float messagingTimeout, std::shared_ptr<Found>* later)
{
    if (!AccessibilityTarget::isTrusted(m_facilities.accessibility)) {
        throw AccessibilityTarget::Failure(AccessibilityTarget::Failure::Reason::notTrusted);
    }
    MemoizedAccessibility memo(m_facilities.accessibility);
    Accessibility& ax = memo;
    const Point axPoint = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
    const std::optional<AimCache::Entry> last = m_facilities.cache.lastAim();
    // The aim found its element at this very place a moment ago, and the pointer has not moved
    // since: its hit test holds (the copy key right after the outline showed). What the aim's full
    // read was told of the element goes on here too when that read was as recent and no plim took
    // it yet, so only what the aim did not ask goes to the application.
    const double now = m_facilities.clock.uptime();
    const bool aimHere = reuseAim && !target && last && last->settled && last->peek && !last->hit.isNull()
        && !last->described.isNull() && last->peek->frame.contains(screenPoint)
        && std::hypot(last->point.x - axPoint.x, last->point.y - axPoint.y) <= sameSpotDistance
        && now - last->foundAt <= aimAnswersKept;
    const bool aimTold
        = aimHere && last->told && !last->told->isClosed() && now - last->readAt <= aimAnswersKept;
    // Below the attributes, the backend keeps what each call told for the length of this read: an
    // element's states, name, frame, children and text are asked once however many steps look at
    // them (the text aim asks for a line's text and place many times). Handles kept past the read
    // ask afresh.
    const std::shared_ptr<AXReadMemo> read = aimTold ? last->told : std::make_shared<AXReadMemo>();
    const AXReadMemoScope readScope(read);
    AXUIElement systemWide = ax.createSystemWide().remembering(read);
    systemWide.setMessagingTimeout(double(messagingTimeout));
    const auto hitTest = [&]() -> std::optional<AXUIElement> {
        const AccessibilityTarget::HitResult hit
            = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, target, axPoint);
        return hit.kind == AccessibilityTarget::HitResult::Kind::element ? std::optional(hit.element)
                                                                         : std::nullopt;
    };

    // The reads go to the backend's thread in two steps (the hit test, then the element with its
    // window and text), each handed over once rather than call by call; what is not a read (the
    // workspace's applications, the switches, the aim cache, the players' memory) stays here.
    Found found;
    const auto hitStep = [&] {
        found.hit = hitTest();
        if (found.hit) {
            found.pid = ax.pid(*found.hit).toOptional();
        }
    };
    if (aimHere) {
        found.hit = last->hit.remembering(read);
        found.hit->setMessagingTimeout(double(messagingTimeout));
        found.pid = ax.pid(*found.hit).toOptional();
    } else if (!ax.runTogether(messagingTimeout, hitStep)) {
        hitStep();
    }
    if (!found.pid) {
        found.pid = target;
    }
    // The front application stands in only for what the hit test did not tell: it is asked of the
    // window manager then, not at every read.
    std::optional<RunningApplication> application;
    if (!found.pid) {
        application = m_facilities.workspace.frontmostApplication();
        found.pid = application ? std::optional(application->processIdentifier) : std::nullopt;
    } else {
        application = m_facilities.workspace.runningApplication(*found.pid);
        if (!application || !application->localizedName) {
            application = m_facilities.workspace.frontmostApplication();
        }
    }

    if (found.pid && m_facilities.switches.switchOnAccessibility(*found.pid)) {
        // The tree the application builds now is not the one the read has seen: nothing of it is
        // kept from here on.
        read->close();
        // The application builds its tree only now; give it a moment to show more than the window.
        for (int wait = 0; wait < switchOnWaits; ++wait) {
            m_facilities.sleeper.sleep(switchOnWait);
            memo.forget();
            if (std::optional<AXUIElement> again = hitTest()) {
                found.hit = again;
            }
            if (found.hit) {
                const std::optional<QString> role
                    = AccessibilityTarget::stringAttribute(ax, *found.hit, roleKey);
                if (role && *role != QStringLiteral("AXWindow")) {
                    break;
                }
            }
        }
    }

    AXObservation& observation = found.observation;
    if (application) {
        observation.appName = application->localizedName;
        observation.bundleIdentifier = application->bundleIdentifier;
    }
    const auto pointedStep
        = [&] { readPointed(ax, found, systemWide, Points { screenPoint, axPoint }, read, last, reuseAim, messagingTimeout); };
    if (!ax.runTogether(messagingTimeout, pointedStep)) {
        pointedStep();
    }
    if (!found.hit) {
        observation.unanswered = memo.timedOutCalls() > 0;
        return observation;
    }
    if (later != nullptr && mediaCanWait(found)) {
        found.observation.unanswered = memo.timedOutCalls() > 0;
        *later = std::make_shared<Found>(std::move(found));
        return (*later)->observation;
    }
    attachPlayer(ax, found, depth);
    found.observation.unanswered = memo.timedOutCalls() > 0;
    return found.observation;
}

void PointObserver::readPointed(Accessibility& ax, Found& found, const AXUIElement& systemWide, Points points,
    const std::shared_ptr<AXReadMemo>& read, const std::optional<AimCache::Entry>& last, bool reuseAim,
    float messagingTimeout)
{
    const Point screenPoint = points.screen;
    const Point axPoint = points.ax;
    const Clock& clock = m_facilities.clock;
    AXObservation& observation = found.observation;
    std::optional<AXUIElement> applicationElement;
    const auto application = [&]() -> const AXUIElement* {
        if (!applicationElement && found.pid) {
            applicationElement = ax.createApplication(*found.pid).remembering(read);
            applicationElement->setMessagingTimeout(double(messagingTimeout));
        }
        return applicationElement ? &*applicationElement : nullptr;
    };
    readSelection(ax, found, systemWide, application);

    if (found.hit) {
        found.window = AccessibilityTarget::window(ax, *found.hit);
    }
    if (!found.window && found.pid) {
        found.window = AccessibilityTarget::elementAttribute(
            ax, *application(), QStringLiteral("AXFocusedWindow"));
    }
    if (found.window) {
        observation.windowTitle
            = AccessibilityTarget::stringAttribute(ax, *found.window, QStringLiteral("AXTitle"));
        observation.windowFrame = AccessibilityTarget::elementFrame(ax, *found.window);
        const std::optional<QString> document
            = AccessibilityTarget::stringAttribute(ax, *found.window, QStringLiteral("AXDocument"));
        observation.documentURL = document ? AccessibilityTarget::addressFromText(*document) : std::nullopt;
    }
    if (!found.hit) {
        return;
    }

    // The element to describe.
    std::optional<AXUIElement> described;
    if (reuseAim && last && !last->hit.isNull()) {
        if (last->peek && last->peek->frame.contains(screenPoint) && !last->described.isNull()) {
            // Asked with this read's time-out, not the aim's shorter one.
            described = last->described.remembering(read);
            described->setMessagingTimeout(double(messagingTimeout));
        } else if (!last->peek && last->settled // an aim cut short by a late answer proves nothing
            && last->hit == *found.hit
            && std::hypot(last->point.x - axPoint.x, last->point.y - axPoint.y) <= sameSpotDistance) {
            found.sameSpot = true;
        }
    }
    if (!described) {
        described
            = AccessibilityTarget::describedElement(ax, m_facilities.roleRules, *found.hit, axPoint).element;
    }
    found.described = *described;
    const AXUIElement& d = found.described;

    // Set when the text view did not answer where the point lies: its whole text is then not
    // what the user pointed at, and is left unread.
    bool positionUnknown = false;
    if (observation.selectedText) {
        observation.visibleFrame = AccessibilityTarget::clippedFrame(ax, d);
    } else {
        found.line = AccessibilityTarget::textAim(ax, clock, d, axPoint, &positionUnknown);
        observation.visibleFrame
            = found.line ? std::optional(found.line->rect) : AccessibilityTarget::clippedFrame(ax, d);
    }
    const bool readWhole = !found.line && !positionUnknown;

    if (const std::optional<AXUIElement> web
        = AccessibilityTarget::ancestor(ax, d, QStringLiteral("AXWebArea"), webAreaSearch)) {
        observation.isWebContent = true;
        observation.pageTitle = AccessibilityTarget::stringAttribute(ax, *web, QStringLiteral("AXTitle"));
        observation.pageURL = AccessibilityTarget::urlAttribute(ax, *web, QStringLiteral("AXURL"));
    }
    found.base.windowTitle = observation.windowTitle;
    found.base.pageTitle = observation.pageTitle;
    found.base.pageURL = observation.pageURL;

    AXNodeSnapshot& snapshot = found.snapshot;
    snapshot = readNodeSnapshot(ax, d, readWhole);
    if (found.line) {
        snapshot.value = found.line->text;
        snapshot.frame = found.line->rect;
        if (found.line->text.isEmpty()) {
            snapshot.title.reset();
            snapshot.label.reset();
        }
    }
    const AXResult<std::int64_t> children = ax.attributeValueCount(d, QStringLiteral("AXChildren"));
    snapshot.childCount
        = children.ok() ? int(std::min<std::int64_t>(children.value(), std::numeric_limits<int>::max())) : 0;

    if (readWhole && !snapshot.isBareImage() && !snapshot.isSecureField()
        && (isContainerRole(snapshot.role) || snapshot.childCount > 0 || !nodeText(snapshot))) {
        AccessibilityTarget::NodeBudget budget(descendantBudget);
        found.tree = AccessibilityTarget::captureTree(
            ax, clock, d, std::nullopt, 0, budget, clock.now().addingSeconds(descendantSeconds), nullptr);
        if (found.tree) {
            AXCapture capture = found.base;
            capture.root = *found.tree;
            snapshot.descendantText = ContainerParser::parse(capture);
        }
    }
    observation.pointed = snapshot;
    observation.wholeText = readWhole && !observation.selectedText
        && snapshot.role == QLatin1String("AXTextArea") && snapshot.value
        && snapshot.value->trimmed().contains(u'\n');
    found.windowFrame = found.window ? AccessibilityTarget::elementFrame(ax, *found.window) : std::nullopt;
}

bool PointObserver::scannedWithoutPlayer(const AXUIElement& window)
{
    const Clock& clock = m_facilities.clock;
    const std::shared_ptr<const PlayerScan> scan = m_facilities.memory.recentPlayerScan(window, clock.uptime());
    if (!scan) {
        return false;
    }
    while (scan->outcome() == PlayerScan::Outcome::pending
        && clock.uptime() < scan->startedAt() + PlayerScan::longestWait) {
        m_facilities.sleeper.sleep(PlayerScan::pollInterval);
    }
    return scan->outcome() == PlayerScan::Outcome::playerless;
}

void PointObserver::attachPlayer(Accessibility& ax, Found& found, Depth depth)
{
    const Clock& clock = m_facilities.clock;
    AXObservation& observation = found.observation;
    const AXNodeSnapshot& snapshot = found.snapshot;
    const AXUIElement& d = found.described;
    const bool isWindow = snapshot.role == QStringLiteral("AXWindow");

    if (!snapshot.isBareImage() && !isWindow) {
        observation.media
            = AccessibilityTarget::elementMedia(ax, clock, d, found.tree, snapshot.frame, found.base);
    }
    if (!observation.media && !(snapshot.isBareImage() && observation.isWebContent)) {
        const std::optional<AXUIElement> holder = isWindow ? std::optional(d) : found.window;
        // The aim's follow-up may be reading this window for a player right now, or have just read
        // it: the first read takes its outcome instead of reading it again. The deeper read comes
        // after a nudge that may have shown a player.
        const bool knownPlayerless = holder && depth == Depth::first && scannedWithoutPlayer(*holder);
        const std::optional<MediaObservation> media = holder && !knownPlayerless
            ? AccessibilityTarget::windowMedia(
                ax, clock, *holder, found.base, &m_facilities.memory.playerlessWindows())
            : std::nullopt;
        if (media) {
            const std::optional<Rect> holderFrame = AccessibilityTarget::elementFrame(ax, *holder);
            bool accepted = false;
            if (AccessibilityTarget::treeShowsMedia(found.tree, found.base)) {
                accepted = media->matches(snapshot.frame, holderFrame);
            } else {
                const std::optional<Point> seekCentre = media->seekFrame
                    ? std::optional(Point { media->seekFrame->midX(), media->seekFrame->midY() })
                    : std::nullopt;
                accepted = isWindow || (!snapshot.isBareImage() && !nodeText(snapshot))
                    || (seekCentre && snapshot.frame && snapshot.frame->contains(*seekCentre))
                    || media->matches(snapshot.frame, holderFrame);
            }
            if (accepted) {
                AccessibilityTarget::attachMedia(*media, holderFrame, observation, snapshot);
            }
        }
    }
    if (!observation.media && found.window) {
        if (std::optional<std::pair<AXUIElement, MediaObservation>> remembered
            = m_facilities.sliders.readSlider(*found.window, found.windowFrame);
            remembered && remembered->second.matches(snapshot.frame, found.windowFrame)) {
            found.slider = remembered->first;
            AccessibilityTarget::attachMedia(remembered->second, found.windowFrame, observation, snapshot);
        }
    }

    if (!observation.media) {
        if (found.sameSpot) {
            AXNodeSnapshot bare;
            bare.role = QStringLiteral("AXGroup");
            bare.frame = snapshot.frame;
            observation.pointed = bare;
            observation.visibleFrame.reset();
        } else if (snapshot.isBareImage()) {
            if (const std::optional<AXUIElement> link
                = AccessibilityTarget::ancestor(ax, d, QStringLiteral("AXLink"), enclosingLinkSearch)) {
                observation.enclosingLinkURL
                    = AccessibilityTarget::urlAttribute(ax, *link, QStringLiteral("AXURL"));
            }
            if (snapshot.frame) {
                observation.imageCaption
                    = AccessibilityTarget::captionNearImage(ax, clock, d, found.base, *snapshot.frame);
            }
        }
        return;
    }

    MediaObservation media = *observation.media;
    const MediaSliders::Sampling sampling = m_facilities.sliders.measurePlayback(media, found.slider);
    if (sampling.slider) {
        const AXUIElement& slider = *sampling.slider;
        const bool known = m_facilities.memory.isVerified(slider);
        const bool inWeb
            = AccessibilityTarget::ancestor(ax, slider, QStringLiteral("AXWebArea"), webAreaSearch)
                  .has_value();
        if (!known && inWeb && !sampling.measured) {
            const bool confirmed = m_facilities.sliders.refreshSlider(slider, media);
            if (depth != Depth::deeper && !confirmed) {
                // Never guessed: a web player's position that could not be confirmed is dropped,
                // and the deeper read is asked for.
                media.positionSeconds.reset();
            }
        }
        if (const std::optional<AXUIElement> holder = AccessibilityTarget::window(ax, slider)) {
            m_facilities.sliders.rememberSlider(media, slider, *holder, sampling.measured || known);
        }
    } else if (observation.isWebContent && !sampling.measured && depth != Depth::deeper) {
        media.positionSeconds.reset();
    }

    if (!observation.documentURL && !observation.pageURL) {
        const bool onlyWindowTitle = observation.windowTitle
            && MediaContext::cleanTitle(*observation.windowTitle, std::nullopt) == media.title;
        if (!media.title || onlyWindowTitle) {
            if (found.window) {
                if (std::optional<QString> name
                    = AccessibilityTarget::mediaFileTitle(ax, *found.window, m_facilities.isMediaAddress)) {
                    media.title = name;
                }
            }
        }
    }
    observation.media = media;
}

} // namespace plim
