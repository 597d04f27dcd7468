#include "app/control/ContextCaptureCoordinator.h"

#include "app/control/AppEnvironment.h"
#include "app/control/ContextHUDController.h"
#include "app/control/PlimContextSource.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeyCombo.h"
#include "clipboard/PasteboardSnapshot.h"
#include "effects/EffectColor.h"
#include "model/CoordinateSpace.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace plim {

ContextCaptureCoordinator::ContextCaptureCoordinator(AppEnvironment& env, CaptureServices services)
    : m_env(env)
    , m_services(std::move(services))
    , m_log(env.platform().log, QStringLiteral("capture"))
    , m_aim(std::make_unique<PointerAimController>(
          env.settings(), env.platform(), env.effects(), m_services.targeting))
    , m_self(std::make_shared<ContextCaptureCoordinator*>(this))
{
    // The hot keys acting on an aim live exactly as long as it: the aim keys while aiming, the
    // selection keys and Escape while a selection is held, Escape alone while picking.
    HotkeyManager& hotkeys = env.hotkeys();
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    m_aim->onAimingChanged = [&hotkeys, weak](bool on) {
        hotkeys.setAimKeysActive(on);
        // The preview hangs below what was just plimmed, where the next thing to plim often is:
        // it steps aside when the user aims again, or the aim would find only the panel.
        if (const auto self = weak.lock(); on && self && *self && (*self)->m_hud) {
            (*self)->m_hud->dismiss();
        }
    };
    m_aim->onSelectionHeldChanged = [&hotkeys](bool on) { hotkeys.setSelectionKeysActive(on); };
    // Aiming on after a plim with the modifier still down: the preview steps aside in the same way.
    m_aim->onAimResumed = [weak] {
        if (const auto self = weak.lock(); self && *self && (*self)->m_hud) {
            (*self)->m_hud->dismiss();
        }
    };
    // A key of the aim that came before the aim had armed was no hot key: it takes the hot key's road.
    m_aim->onLateAimKey = [&hotkeys, &screens = env.platform().screens](
                              AimKey key, std::optional<Point> place, std::optional<double> at) {
        if (!hotkeys.onHotkey || !hotkeys.claimPress(Hotkey::aim(key), at)) {
            return;
        }
        // The hot keys' places are the desktop's, in the accessibility space.
        std::optional<Point> location;
        if (place) {
            location = toAccessibilitySpace(*place, screens.firstScreenHeight());
        }
        hotkeys.onHotkey(Hotkey::aim(key), location);
    };
    m_aim->aimKeysHeldSince = [&hotkeys] { return hotkeys.aimKeysHeldSince(); };
    m_aim->onCommentPickingChanged = [&hotkeys](bool on) { hotkeys.setCancelActive(on); };
    m_aim->onCommentPicked = [weak](Point point, Rect frame) {
        if (const auto self = weak.lock(); self && *self && (*self)->m_services.comment) {
            (*self)->m_services.comment(CommentElementPick { point, frame, true });
        }
    };
}

ContextCaptureCoordinator::~ContextCaptureCoordinator()
{
    *m_self = nullptr;
    // The aim controller's callbacks name the hot-key manager; it stops calling them as it goes.
    m_aim->onAimingChanged = {};
    m_aim->onSelectionHeldChanged = {};
    m_aim->onAimResumed = {};
    m_aim->onLateAimKey = {};
    m_aim->aimKeysHeldSince = {};
    m_aim->onCommentPickingChanged = {};
}

ContextHUDController& ContextCaptureCoordinator::hud()
{
    if (!m_hud) {
        m_hud = std::make_unique<ContextHUDController>(m_env);
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        m_hud->onOpenTray = [weak] {
            if (const auto self = weak.lock(); self && *self && (*self)->openTray) {
                (*self)->openTray();
            }
        };
    }
    return *m_hud;
}

Point ContextCaptureCoordinator::pointer() const
{
    return m_env.pointerScreenLocation();
}

QString ContextCaptureCoordinator::keyName(AimKey key) const
{
    return KeyCombo::keyName(m_env.settings().keyCode(key), m_env.platform().hotKeys);
}

void ContextCaptureCoordinator::toast(const QString& message, ToastOverlay::Style style)
{
    m_env.toast().show(DesktopWords::text(message), style, pointer());
}

void ContextCaptureCoordinator::noteOwnWrite(std::int64_t changeCount)
{
    m_lastOwnWrite = changeCount;
}

bool ContextCaptureCoordinator::writeRefused()
{
    if (!m_env.writer().lastWriteRefused()) {
        return false;
    }
    // Another program's content is still on the clipboard: the plim goes no further (no
    // feedback, no history entry, nothing to paste).
    m_log.error(QStringLiteral("plim write refused: the clipboard kept another program's content"));
    toast(QStringLiteral("Couldn't copy \u2014 another app took the clipboard at the same moment. Try again."),
        ToastOverlay::Style::warning);
    return true;
}

void ContextCaptureCoordinator::capture(Picture picture, std::optional<Point> at)
{
    const double moment = m_env.platform().clock.uptime();
    const std::optional<AimSelection> selection = m_aim->currentSelection(at);
    std::optional<Rect> target;
    if (selection) {
        if (const auto* element = std::get_if<AimElementSelection>(&*selection)) {
            target = element->frame;
        } else {
            target = std::get<AimRegionSelection>(*selection).rect;
        }
    } else {
        target = m_aim->outlinedFrame();
    }
    std::optional<EarlyShot> early;
    if (picture == Picture::with && target) {
        early = takeEarlyShot(*target);
    }
    const bool outlined = !selection && m_aim->outlinedFrame().has_value();

    if (!selection) {
        // The outline goes once the clipboard is written: taking it down first (its window
        // unmapped, its crawl stopped on the server) holds up the read by a few tenths of a
        // millisecond, and the main loop shows nothing in between anyway.
        captureElement(picture, moment, std::move(early), outlined, at.value_or(pointer()));
        m_aim->resetAfterKey(at);
    } else if (const auto* element = std::get_if<AimElementSelection>(&*selection)) {
        captureElement(picture, moment, std::move(early), false, element->point);
        m_aim->resetAfterKey(at);
    } else {
        // The region's autoscroll stops before its content is read.
        m_aim->resetAfterKey(at);
        const auto& region = std::get<AimRegionSelection>(*selection);
        captureRegion(picture, std::move(early), region.rect, region.box);
    }
}

void ContextCaptureCoordinator::captureElement(
    Picture picture, double moment, std::optional<EarlyShot> early, bool outlined, Point point)
{
    // A plain copy is written before the search for a media player, which only a player changes.
    ContextBuilder::Staged staged = picture == Picture::without
        ? m_services.contexts.buildElementStaged(point, moment, outlined)
        : ContextBuilder::Staged { m_services.contexts.buildElement(point, moment, outlined), {} };
    const ContextBuilder::Result& result = staged.result;
    if (const auto* failure = std::get_if<ContextBuilder::BuildError>(&result)) {
        if (failure->kind() == ContextBuilder::BuildError::Case::notTrusted) {
            if (m_services.openPermissionGuide) {
                m_services.openPermissionGuide(Permission::accessibility);
            }
            return;
        }
        if (failure->kind() == ContextBuilder::BuildError::Case::appNotAnswering) {
            // It may share the text well enough once it is less busy: no advice on reading it
            // otherwise, and no copy key sent to an application that is not answering.
            toast(failure->appName().value_or(QStringLiteral("This app"))
                    + QStringLiteral(" didn't answer in time. Try again in a moment."),
                ToastOverlay::Style::info);
            return;
        }
        std::optional<Rect> frame;
        if (const auto peek = m_services.targeting.aimRead(point, {}).peek) {
            frame = peek->frame;
        }
        const bool ask = m_env.settings().askAppToCopy();
        const std::optional<QString> appName = failure->appName();
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        m_env.platform().scheduler.main().post([weak, ask, appName, frame, picture, point] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->handleUnreadable(ask, appName, frame, picture, point);
            }
        });
        return;
    }
    const auto& built = std::get<ContextBuilder::Built>(result);
    const std::optional<Rect> pictureRect = picture == Picture::with ? built.visibleFrame : built.imageFrame;
    if (pictureRect) {
        captureWithPicture(
            built, picture == Picture::with ? std::move(early) : std::nullopt, *pictureRect, point);
        return;
    }
    const std::optional<QString> text = formattedText(built, false);
    if (!text) {
        toast(QStringLiteral("Nothing to copy as plain text here."), ToastOverlay::Style::info);
        return;
    }
    textPath(built, *text, point, std::move(staged.rest));
    if (picture == Picture::with) {
        // After the plim's own feedback, which waits for the next turn: this one is said last.
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        m_env.platform().scheduler.main().post([weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->toast(
                    QStringLiteral("Copied the selection \u2014 select nothing and point at an element to include a "
                                   "screenshot."),
                    ToastOverlay::Style::info);
            }
        });
    }
}

void ContextCaptureCoordinator::captureRegion(
    Picture picture, std::optional<EarlyShot> early, const Rect& rect, const Rect& box)
{
    const Point point = pointer();
    const ContextBuilder::Result result = m_services.contexts.buildRegion(rect, box);
    std::optional<ContextBuilder::Built> built;
    if (const auto* failure = std::get_if<ContextBuilder::BuildError>(&result)) {
        if (failure->kind() == ContextBuilder::BuildError::Case::notTrusted) {
            if (m_services.openPermissionGuide) {
                m_services.openPermissionGuide(Permission::accessibility);
            }
            return;
        }
    } else {
        built = std::get<ContextBuilder::Built>(result);
    }
    if (picture == Picture::with) {
        if (!built) {
            captureRectAsPicture(rect);
        } else {
            captureWithPicture(*built, std::move(early), rect, point);
        }
        return;
    }
    if (built) {
        if (const std::optional<QString> text = formattedText(*built, false)) {
            textPath(*built, *text, point);
            return;
        }
    }
    toast(QStringLiteral("Nothing readable in this region \u2014 press ")
            + keyName(AimKey::copyWithScreenshot) + QStringLiteral(" instead to copy it as a picture."),
        ToastOverlay::Style::info);
}

std::optional<QString> ContextCaptureCoordinator::formattedText(
    const ContextBuilder::Built& built, bool withPicture) const
{
    if (m_env.settings().plimOutput() == PlimOutput::plain) {
        return ContextFormatter::plainText(built.item.source, !withPicture);
    }
    return m_env.formatter().format(built.item.source, built.item.includedFields);
}

void ContextCaptureCoordinator::textPath(
    const ContextBuilder::Built& built, const QString& text, Point point, Rest rest)
{
    TwoStepPaster& paster = m_env.twoStepPaster();
    paster.plan().reset();
    paster.sync();
    const std::int64_t written = m_env.writer().writeText(text);
    if (writeRefused()) {
        return;
    }
    noteOwnWrite(written);
    if (!rest) {
        finishCapture(built, std::nullopt, point);
        return;
    }
    // The clipboard holds the plim: the main loop answers whoever pastes it first, then the search
    // for a player is made, and a player found is written in its place, unless something was
    // copied since.
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    m_env.platform().scheduler.main().post([weak, built, point, written, rest = std::move(rest)] {
        const auto self = weak.lock();
        if (!self || !*self) {
            return;
        }
        ContextCaptureCoordinator& coordinator = **self;
        const std::optional<ContextBuilder::Result> again = rest();
        const auto* played = again ? std::get_if<ContextBuilder::Built>(&*again) : nullptr;
        const bool current = coordinator.m_lastOwnWrite == written
            && coordinator.m_env.platform().pasteboard.changeCount() == written;
        if (played != nullptr && current) {
            if (const std::optional<QString> text = coordinator.formattedText(*played, false)) {
                coordinator.textPath(*played, *text, point);
                return;
            }
        }
        coordinator.showCaptured(built, std::nullopt, point);
    });
}

void ContextCaptureCoordinator::historySnapshot(
    const QByteArray& png, const std::optional<SourceContext>& context)
{
    PasteboardSnapshot snapshot;
    snapshot.changeCount = PasteboardSnapshot::captureChangeCount;
    snapshot.items = { PasteboardSnapshot::Item {
        { QStringLiteral("public.png") }, { { QStringLiteral("public.png"), png } } } };
    if (const std::optional<RunningApplication> front = m_env.platform().workspace.frontmostApplication()) {
        snapshot.frontmostBundleID = front->bundleIdentifier;
        snapshot.frontmostAppName = front->localizedName;
    }
    snapshot.capturedAt = m_env.platform().clock.now();
    m_env.ingestor().ingest(std::move(snapshot), context);
}

void ContextCaptureCoordinator::finishCapture(
    const ContextBuilder::Built& built, const std::optional<QByteArray>& png, Point point)
{
    // The clipboard is written: the main loop goes back to the event queue first, so a program
    // pasting at once is answered before the ripple, flash, history save and preview are made.
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    m_env.platform().scheduler.main().post([weak, built, png, point] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->showCaptured(built, png, point);
        }
    });
}

void ContextCaptureCoordinator::showCaptured(
    const ContextBuilder::Built& built, const std::optional<QByteArray>& png, Point point)
{
    m_env.halo().ripple(point);
    if (built.elementFrame && built.elementFrame->width() > 2 && built.elementFrame->height() > 2) {
        m_env.selectionFlash().flash(
            effectAccentColor(), built.elementFrame->insetBy(-ringGrowth, -ringGrowth), ringHold);
    }
    AppSettings& settings = m_env.settings();
    if (settings.historyRecording() == HistoryRecording::saving) {
        if (!png) {
            m_env.ingestor().ingestCapture(
                built.item, m_env.formatter().format(built.item.source, built.item.includedFields));
        } else {
            historySnapshot(*png, built.item.source);
        }
    }
    m_log.info(QStringLiteral("plim ok kind=%1 image=%2%3")
                   .arg(toRaw(built.item.source.kind))
                   .arg(png ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(built.wholeText ? QStringLiteral(" whole=true") : QString()));
    if (settings.showContextPreview()) {
        hud().show(built.item, png, settings.plimOutput() == PlimOutput::plain, built.elementFrame, point);
    }
    if (built.wholeText) {
        // Said even beside the preview: the user pointed at a line and got all of the text.
        toast(built.item.source.kind == SourceContext::Kind::region
                ? QStringLiteral("Plimmed the whole text \u2014 this app does not tell where its lines are")
                : QStringLiteral("Plimmed the whole text \u2014 this app does not tell which line is under the pointer"),
            ToastOverlay::Style::info);
    } else if (!settings.showContextPreview() && settings.showToasts()) {
        toast(png ? QStringLiteral("Plimmed with a picture \u2014 paste with \u2318V")
                  : QStringLiteral("Plimmed \u2014 paste with \u2318V"),
            ToastOverlay::Style::success);
    }
}

std::optional<Screen> ContextCaptureCoordinator::screenContaining(Point point) const
{
    for (const Screen& screen : m_env.platform().screens.screens()) {
        if (screen.frame.contains(point)) {
            return screen;
        }
    }
    return std::nullopt;
}

} // namespace plim
