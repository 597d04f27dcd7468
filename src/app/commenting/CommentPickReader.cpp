/*
 * Turns a pick into a pending comment: a picture, a described target and, where they can be found,
 * the element and the anchor for its pin. read() asks for the picture first, then looks up the
 * aimed element, builds the context and probes the element, and fills the target from what these
 * gave. The picture may still be under way when read() returns, since its shared CommentScreenshot
 * is finished later on the main queue. Picks are in screen space, and the first screen's height
 * converts them to and from accessibility space.
 */
#include "app/commenting/CommentPickReader.h"

#include "app/control/PlimContextSource.h"
#include "capture/scrolling/PinProbe.h"
#include "capture/scrolling/RegionCapture.h"
#include "capture/scrolling/RegionCaptureError.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "model/CoordinateSpace.h"
#include "platform/Workspace.h"
#include "sources/ContextFormatter.h"


namespace plim {

namespace {

    // Every program may take screen pictures here: a failure is the target's place, not a
    // permission the user could turn on.
    const QString captureFailedText = QStringLiteral("Couldn't take a screen picture of that target. Try again.");
    const QString nothingText = QStringLiteral("Nothing to comment on there.");

    // "AX" and the short role name with each word capitalised: "push button" gives AXPushButton.
    QString roleFromPeek(const QString& shortRole)
    {
        QString role = QStringLiteral("AX");
        for (const QString& word : shortRole.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            role += word.left(1).toUpper() + word.mid(1).toLower();
        }
        // A short role with no words in it leaves the bare prefix, which names no role.
        return role == QStringLiteral("AX") ? QStringLiteral("AXUnknown") : role;
    }

} // namespace

CommentPickReader::CommentPickReader(Services services)
    : m_services(std::move(services))
{
}

// The screen holding the rectangle's centre is the one captured, and only the part on that screen:
// of an area 300 wide with 200 on it, the picture covers 200. With no such screen, or when the
// request throws, the user gets a toast and the caller none. A capture that fails later still has
// its shot finished, without a picture.
std::shared_ptr<CommentScreenshot> CommentPickReader::startScreenshot(const Rect& rect)
{
    const Point centre { rect.midX(), rect.midY() };
    for (const Screen& screen : m_services.screens.screens()) {
        if (!screen.frame.contains(centre)) {
            continue;
        }
        RegionCapture::Request request;
        try {
            request = m_services.regionCapture.request(rect.intersection(screen.frame), screen);
        } catch (const RegionCaptureError&) {
            break;
        }
        auto shot = std::make_shared<CommentScreenshot>();
        SerialQueue& main = m_services.scheduler.main();
        // The picture arrives on the capture's thread; the comment waits for it on the main one.
        m_services.regionCapture.capture(request, [shot, &main](RegionCapture::CaptureResult result) {
            std::optional<QByteArray> png;
            if (const auto* captured = std::get_if<RegionCapture::Captured>(&result)) {
                png = captured->png;
            }
            // Posted on failure too, with no picture, so the shot doesn't stay unfinished. The
            // lambda shares ownership, which keeps the shot alive until then even if the comment
            // is dropped.
            main.post([shot, png] { shot->finish(png); });
        });
        return shot;
    }
    if (m_services.toast) {
        m_services.toast(captureFailedText, ToastOverlay::Style::warning);
    }
    return nullptr;
}

std::optional<PinElementState> CommentPickReader::probe(const AXUIElement& element)
{
    const Workspace& workspace = m_services.workspace;
    // A process id of zero or less counts as not running, without asking the workspace.
    return PinProbe::state(m_services.accessibility, element, probeTimeout,
        [&workspace](ProcessId pid) { return pid > 0 && workspace.isProcessRunning(pid); });
}

// Tries the centre, then points 4 in from the top left and bottom right corners, and returns the
// first window found, so a region whose middle lies over no window can still get one. A region
// from x 100 to 300 and y 100 to 200 gives (200, 150), (104, 196) and (296, 104); y grows upwards
// here.
std::optional<AXUIElement> CommentPickReader::regionWindow(const Rect& rect)
{
    const double height = m_services.screens.firstScreenHeight();
    const Point points[] = {
        { rect.midX(), rect.midY() },
        { rect.minX() + 4, rect.maxY() - 4 },
        { rect.maxX() - 4, rect.minY() + 4 },
    };
    for (const Point& point : points) {
        std::optional<AXUIElement> window;
        if (m_services.aimedElement) {
            if (const auto aimed = m_services.aimedElement(std::nullopt, point)) {
                window = PinProbe::windowOf(m_services.accessibility, aimed->first);
            }
        }
        if (!window) {
            // The lookup above takes the point in screen space, while this one needs it flipped to
            // accessibility space.
            if (const auto hit = PinProbe::elementAt(m_services.accessibility, toAccessibilitySpace(point, height), probeTimeout)) {
                window = PinProbe::windowOf(m_services.accessibility, *hit);
            }
        }
        if (window) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<PendingComment> CommentPickReader::read(const CommentPick& pick)
{
    const bool isRegion = std::holds_alternative<CommentRegionPick>(pick);
    const Rect frame = isRegion ? std::get<CommentRegionPick>(pick).rect : std::get<CommentElementPick>(pick).frame;
    // A failed request ends the pick before any lookup is made; startScreenshot has already shown
    // the toast.
    auto image = startScreenshot(frame);
    if (!image) {
        return std::nullopt;
    }
    // Read before the lookups below, so the time they take doesn't shift the moment given to the
    // context builder.
    const double moment = m_services.clock.uptime();
    std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> aimed;
    if (!isRegion && m_services.aimedElement) {
        aimed = m_services.aimedElement(std::nullopt, std::get<CommentElementPick>(pick).point);
    }
    ContextBuilder::Result result = isRegion
        ? m_services.contexts.buildRegion(frame, std::get<CommentRegionPick>(pick).box)
        : m_services.contexts.buildElement(
              std::get<CommentElementPick>(pick).point, moment, std::get<CommentElementPick>(pick).outlined);
    std::optional<ContextBuilder::Built> built;
    if (auto* ok = std::get_if<ContextBuilder::Built>(&result)) {
        // Only the missing permission ends the pick here. Any other build error leaves `built`
        // empty, and the comment can still rest on the region or the aimed element.
        built = std::move(*ok);
    } else if (std::get<ContextBuilder::BuildError>(result).kind()
        == ContextBuilder::BuildError::Case::notTrusted) {
        if (m_services.openPermissionGuide) {
            m_services.openPermissionGuide(Permission::accessibility);
        }
        return std::nullopt;
    }
    // A region goes on without a context because its rectangle is target enough; an element needs
    // a context or an aimed element.
    if (!built && !isRegion && !aimed) {
        if (m_services.toast) {
            m_services.toast(nothingText, ToastOverlay::Style::info);
        }
        return std::nullopt;
    }

    // What the pin will follow, and where it stands on it.
    std::optional<AXUIElement> element = isRegion ? regionWindow(frame)
                                                  : (aimed ? std::optional(aimed->first) : std::nullopt);
    std::optional<PinElementState> probed;
    if (element) {
        probed = probe(*element);
    }
    const double height = m_services.screens.firstScreenHeight();

    CommentTarget target;
    // This text is compared again below to tell whether the context named the application, so both
    // places must use the same words.
    target.app = QStringLiteral("Unknown app");
    target.role = isRegion ? QStringLiteral("Region") : QStringLiteral("AXUnknown");
    target.frame = frame;
    target.isRegion = isRegion;
    if (built) {
        const SourceContext& source = built->item.source;
        if (source.appName && !source.appName->isEmpty()) {
            target.app = *source.appName;
        }
        target.bundleID = source.bundleIdentifier;
        target.windowTitle = source.windowTitle;
        target.document = source.documentTitle ? source.documentTitle : source.fileName;
        target.url = source.url ? source.url : source.documentURL;
        target.selector = source.elementSelector;
        if (const auto text = built->item.plainText()) {
            target.excerpt = excerpt(*text);
        }
        target.context = m_services.formatter.format(built->item);
    }
    if (probed && probed->pid > 0) {
        // Without a context the application is still known from the element's process.
        if (const auto app = m_services.workspace.runningApplication(probed->pid)) {
            if (target.app == QStringLiteral("Unknown app") && app->localizedName
                && !app->localizedName->isEmpty()) {
                target.app = *app->localizedName;
            }
            // Each gap is filled by itself: a name or bundle identifier that the context gave is
            // kept.
            if (!target.bundleID) {
                target.bundleID = app->bundleIdentifier;
            }
        }
    }
    // A region keeps the role set above even when its window was probed. For an element the probed
    // role comes first, and the one spelled out of the peek's short name is the fallback.
    if (!isRegion && aimed) {
        if (probed && probed->role && !probed->role->isEmpty()) {
            target.role = *probed->role;
        } else {
            target.role = roleFromPeek(aimed->second.role);
        }
        target.label = aimed->second.label;
    }
    if (probed && probed->windowFrame) {
        target.windowFrame = toScreenSpace(*probed->windowFrame, height);
    }

    PendingComment pending { std::move(target), std::move(image), element, std::nullopt };
    // An anchor needs the element's present frame; without one the comment is still returned, just
    // unanchored. The pick's frame is flipped because the probed one is in accessibility space.
    if (element && probed && probed->frame && !probed->isGone) {
        pending.anchor = PinProbe::anchor(toAccessibilitySpace(frame, height), *probed->frame);
    }
    return pending;
}

// Makes one line of the text: "a", two line breaks and "b" become "a b". A single space may stay
// at either end.
std::optional<QString> CommentPickReader::excerpt(const QString& text)
{
    // Any white space, not only ASCII's: a no-break space, NEL or a line separator counts as well.
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) {
            line.append(c);
        } else if (!line.endsWith(u' ')) {
            line.append(u' ');
        }
    }
    // Text made of white space alone has shrunk to one space by now and counts as no excerpt.
    if (line.isEmpty() || line == QStringLiteral(" ")) {
        return std::nullopt;
    }
    // The ellipsis takes the last place, so the result never exceeds the limit: were it 10, a line
    // of 12 would keep 9 characters and the mark, and a line of 10 would stay whole.
    if (line.size() > excerptLimit) {
        line = line.left(excerptLimit - 1) + QChar(0x2026);
    }
    return line;
}

} // namespace plim
