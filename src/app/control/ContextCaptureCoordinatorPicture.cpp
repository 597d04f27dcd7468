// Plims with a picture, the screenshot taken at the key press, and regions copied as pictures.
#include "app/control/ContextCaptureCoordinator.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AppSettings.h"
#include "effects/EffectColor.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"

namespace plim {

namespace {

// A result that holds a picture gives an empty string. attachPicture calls this only after finding
// no picture in the result, so there it gives the error's message.
QString describe(const std::variant<RegionCapture::Captured, RegionCaptureError>& result)
{
    if (const auto* error = std::get_if<RegionCaptureError>(&result)) {
        return error->message();
    }
    return {};
}

} // namespace

// Starts a screenshot at the key press and returns at once; the picture reaches the returned shot
// later, on the main thread. None means no shot was begun: no permission, no screen under the
// centre of the rect, or a refused request. The caller can go on without one, since attachPicture
// then takes a fresh picture.
std::optional<EarlyShot> ContextCaptureCoordinator::takeEarlyShot(const Rect& rect)
{
    if (m_env.permissions().screenRecording() != PermissionStatus::granted) {
        return std::nullopt;
    }
    const Point centre { rect.midX(), rect.midY() };
    // The centre decides the screen when the rect spans two. With screens at x 0 to 1920 and 1920
    // to 3840, a rect from 1800 to 2100 has its centre at 1950, so the second screen is used and
    // the picture covers 1920 to 2100.
    const std::optional<Screen> screen = screenContaining(centre);
    if (!screen) {
        return std::nullopt;
    }
    RegionCapture::Request request;
    try {
        request = m_services.regionCapture.request(rect.intersection(screen->frame), *screen);
    } catch (const RegionCaptureError&) {
        return std::nullopt;
    }
    // The shot is given the whole rect, not the part clipped to the screen. attachPicture passes
    // reuse() the unclipped pictureRect as well, so both describe the area in the same terms.
    EarlyShot shot(rect);
    SerialQueue& main = m_env.platform().scheduler.main();
    // The callback holds its own copy of the shot and nothing of the coordinator, so it needs no
    // weak check. It hops to the main queue before it delivers.
    m_services.regionCapture.capture(request, [shot, &main](RegionCapture::CaptureResult result) {
        main.post([shot, result = std::move(result)] {
            if (const auto* captured = std::get_if<RegionCapture::Captured>(&result)) {
                shot.deliver(*captured);
            } else {
                // A failure is delivered as well, as none, so that the shot still gets an answer.
                shot.deliver(std::nullopt);
            }
        });
    });
    return shot;
}

// Without an image frame the element counts as having text, unchecked; only an image is asked for
// readable text. True therefore doesn't promise that formattedText() returns something, and
// callers test that too.
bool ContextCaptureCoordinator::hasText(const ContextBuilder::Built& built) const
{
    return !built.imageFrame || ContextBuilder::readableText(built.item.source).has_value();
}

// Opens the guide for the first request only; later ones leave the user with just the caller's
// toast. comment() doesn't go through this flag and opens the guide itself.
void ContextCaptureCoordinator::askForScreenRecording()
{
    if (m_askedForScreenRecording) {
        return;
    }
    m_askedForScreenRecording = true;
    if (m_services.openPermissionGuide) {
        m_services.openPermissionGuide(Permission::screenRecording);
    }
}

// Tries the picture first, then the text alone with a warning, then a warning with nothing copied.
// The permission is refreshed first so that the choice rests on its present state.
void ContextCaptureCoordinator::captureWithPicture(
    const ContextBuilder::Built& built, std::optional<EarlyShot> early, const Rect& pictureRect, Point point)
{
    m_env.permissions().refresh();
    const bool granted = m_env.permissions().screenRecording() == PermissionStatus::granted;
    std::optional<Screen> screen = screenContaining(point);
    // The point may lie on no screen while the element still shows on one, so the first screen
    // that meets the picture's rect is taken instead.
    if (!screen) {
        for (const Screen& candidate : m_env.platform().screens.screens()) {
            if (candidate.frame.intersects(pictureRect)) {
                screen = candidate;
                break;
            }
        }
    }
    if (granted && screen) {
        const Rect clipped = pictureRect.intersection(screen->frame);
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        const Screen chosen = *screen;
        // The arguments are references that end with this call, so the posted step holds copies,
        // and it reaches the coordinator weakly in case that is gone by then.
        m_env.platform().scheduler.main().post([weak, early, pictureRect, clipped, chosen, built, point] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->attachPicture(early, pictureRect, clipped, chosen, built, point);
            }
        });
        return;
    }

    const bool picture = built.imageFrame.has_value();
    const bool elementHasText = hasText(built);
    const std::optional<QString> text = elementHasText ? formattedText(built, false) : std::nullopt;
    if (text) {
        textPath(built, *text, point);
        // Granted at this point means that no screen was found, so asking for the permission would
        // not help.
        if (granted) {
            toast(QStringLiteral("Couldn't capture the picture \u2014 copied the text."),
                ToastOverlay::Style::warning);
            return;
        }
        askForScreenRecording();
        toast(picture ? QStringLiteral(
                  "Copied the image's accessible text \u2014 turn on Screen Recording to copy the "
                  "pixels.")
                      : QStringLiteral("Copied the text. Turn on Screen Recording to add the picture."),
            ToastOverlay::Style::warning);
        return;
    }
    if (granted) {
        toast(QStringLiteral("Couldn't capture the picture, and there is no text to copy."),
            ToastOverlay::Style::warning);
        return;
    }
    askForScreenRecording();
    // Text was expected but formatting gave none in the first case; in the second, the element is
    // an image without readable text.
    toast(elementHasText
            ? QStringLiteral("Nothing readable here \u2014 turn on Screen Recording to copy it as a picture.")
            : QStringLiteral(
                "This image has no accessible text \u2014 turn on Screen Recording to copy it as a picture."),
        ToastOverlay::Style::warning);
}

void ContextCaptureCoordinator::attachPicture(std::optional<EarlyShot> early, const Rect& pictureRect,
    const Rect& clipped, const Screen& screen, const ContextBuilder::Built& built, Point point)
{
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    // Kept as a closure with its own copies because it may run now or only after the early shot
    // has answered, when the arguments no longer exist.
    auto fresh = [weak, clipped, screen, built, point] {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        ContextCaptureCoordinator& coordinator = **self;
        RegionCapture::Request request;
        try {
            request = coordinator.m_services.regionCapture.request(clipped, screen);
        } catch (const RegionCaptureError& error) {
            coordinator.pictureFailed(built, error.message(), point);
            return;
        }
        SerialQueue& main = coordinator.m_env.platform().scheduler.main();
        coordinator.m_services.regionCapture.capture(
            request, [weak, &main, built, point](RegionCapture::CaptureResult result) {
                main.post([weak, built, point, result = std::move(result)] {
                    // Checked again, since the coordinator may have gone while the picture was
                    // being taken.
                    const auto alive = weak.lock();
                    if (!alive || !*alive) {
                        return;
                    }
                    if (const auto* captured = std::get_if<RegionCapture::Captured>(&result)) {
                        (*alive)->pictureTaken(built, *captured, point);
                    } else {
                        (*alive)->pictureFailed(built, describe(result), point);
                    }
                });
            });
    };
    if (!early) {
        fresh();
        return;
    }
    // An early shot shows the screen as it was at the key press, so it is preferred; a fresh
    // picture is taken only when reuse() hands back none.
    early->reuse(pictureRect, [weak, fresh, built, point](std::optional<EarlyShot::Grab> grab) {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        if (grab) {
            (*self)->pictureTaken(built, *grab, point);
        } else {
            fresh();
        }
    });
}

// Falls back to the text, formatted without a picture. With no text the clipboard is left alone
// and the user is only told.
void ContextCaptureCoordinator::pictureFailed(
    const ContextBuilder::Built& built, const QString& description, Point point)
{
    m_log.error(QStringLiteral("image plim capture failed: %1").arg(description));
    if (hasText(built)) {
        if (const std::optional<QString> text = formattedText(built, false)) {
            textPath(built, *text, point);
            toast(QStringLiteral("Couldn't capture the picture \u2014 copied the text."),
                ToastOverlay::Style::warning);
            return;
        }
    }
    toast(QStringLiteral("Couldn't capture the picture, and there is no text to copy."),
        ToastOverlay::Style::warning);
}

void ContextCaptureCoordinator::pictureTaken(
    const ContextBuilder::Built& built, const EarlyShot::Grab& grab, Point point)
{
    // The media position goes by the moment the picture was requested, not by now, so that context
    // and picture agree.
    ContextBuilder::Built advanced = built.advancingMedia(grab.requestedAt);
    // Plain output skips the storing step and finishes in this same turn.
    if (m_env.settings().plimOutput() == PlimOutput::plain) {
        finishPicture(advanced, grab.png, point);
        return;
    }
    // The stored picture's path goes into the context's Screenshot line, so it is stored first,
    // off the main thread, whether or not the history records.
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    // The store and the main queue are held by reference beyond this call, so both must outlive
    // the background job; the weak pointer covers only the coordinator.
    const AssetStore& store = m_env.assetStore();
    SerialQueue& main = m_env.platform().scheduler.main();
    const QByteArray png = grab.png;
    m_env.platform().scheduler.postBackground([weak, &store, &main, png, advanced, point]() mutable {
        std::optional<QString> path;
        try {
            const AssetStore::StoredAsset stored = store.storeOriginal(png, QStringLiteral("png"));
            path = store.url(stored.relativePath);
        } catch (const std::exception&) {
            // A failed store doesn't stop the plim: it goes on with the picture but without a new
            // path.
            path.reset();
        }
        main.post([weak, png, advanced, point, path]() mutable {
            if (const auto self = weak.lock(); self && *self) {
                if (path) {
                    advanced.item.source.screenshotPath = path;
                }
                (*self)->finishPicture(advanced, png, point);
            }
        });
    });
}

void ContextCaptureCoordinator::finishPicture(
    const ContextBuilder::Built& built, const QByteArray& png, Point point)
{
    const std::optional<QString> text = formattedText(built, true);
    TwoStepPaster& paster = m_env.twoStepPaster();
    paster.arm(text, png);
    if (writeRefused()) {
        // The paster was armed for a write that didn't happen, so its plan is dropped. Returning
        // here also skips the feedback and history of finishCapture().
        paster.plan().reset();
        paster.sync();
        return;
    }
    // Must follow the write directly: pollPaste() pastes only while the pasteboard's count equals
    // the one noted here. If it started from 41 and this write made 42, another program's copy to
    // 43 holds the paste back.
    noteOwnWrite(m_env.platform().pasteboard.changeCount());
    finishCapture(built, png, point);
}

// Copies the pixels alone, with no context and no text to fall back on; guidance() uses it for an
// element whose frame is known but whose text is not.
void ContextCaptureCoordinator::captureRectAsPicture(const Rect& rect)
{
    m_env.permissions().refresh();
    if (m_env.permissions().screenRecording() != PermissionStatus::granted) {
        askForScreenRecording();
        toast(QStringLiteral("A picture needs Screen Recording. Turn on Plim, then try again."),
            ToastOverlay::Style::warning);
        return;
    }
    std::optional<Screen> screen = screenContaining(Point { rect.midX(), rect.midY() });
    if (!screen) {
        const std::vector<Screen> screens = m_env.platform().screens.screens();
        if (screens.empty()) {
            return;
        }
        // With the centre off every screen the first one is used, and the rect is later clipped to
        // it.
        screen = screens.front();
    }
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    const Screen chosen = *screen;
    m_env.platform().scheduler.main().post([weak, rect, chosen] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->copyRegionAsPicture(rect, chosen);
        }
    });
}

void ContextCaptureCoordinator::copyRegionAsPicture(const Rect& rect, const Screen& screen)
{
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    SerialQueue& main = m_env.platform().scheduler.main();
    m_services.regionCapture.captureRect(
        rect.intersection(screen.frame), screen, [weak, &main, rect](RegionCapture::RectResult result) {
            main.post([weak, rect, result = std::move(result)] {
                const auto self = weak.lock();
                if (!self || !*self) {
                    return;
                }
                ContextCaptureCoordinator& coordinator = **self;
                if (const auto* error = std::get_if<RegionCaptureError>(&result)) {
                    coordinator.toast(
                        QStringLiteral("Capture failed: ") + error->message(), ToastOverlay::Style::warning);
                    return;
                }
                const QByteArray& png = std::get<QByteArray>(result);
                AppEnvironment& env = coordinator.m_env;
                // An earlier plim's paste plan is dropped before the new write, so that it can't
                // act on a clipboard that now holds this picture. A refused write then leaves no
                // plan to undo.
                env.twoStepPaster().plan().reset();
                env.twoStepPaster().sync();
                const std::int64_t written = env.writer().writeImage(png, QStringLiteral("public.png"));
                if (coordinator.writeRefused()) {
                    return;
                }
                coordinator.noteOwnWrite(written);
                env.selectionFlash().flash(effectAccentColor(), rect, 0);
                // This path carries no key-press point, so the halo ripples where the pointer is
                // now.
                env.halo().ripple(coordinator.pointer());
                // The setting is asked only for the success message; the failure above is reported
                // without it.
                if (env.settings().showToasts()) {
                    coordinator.toast(
                        QStringLiteral("Copied the region as a picture \u2014 paste with \u2318V"),
                        ToastOverlay::Style::success);
                }
                if (env.settings().historyRecording() == HistoryRecording::saving) {
                    // No context was built for a bare region, so the history gets the picture
                    // alone.
                    coordinator.historySnapshot(png, std::nullopt);
                }
            });
        });
}

} // namespace plim
