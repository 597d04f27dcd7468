// Elements whose text the application does not share: the synthetic copy, and what the user is
// told otherwise.
#include "app/control/ContextCaptureCoordinator.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/KeyCombo.h"
#include "capture/elements/SecureField.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardReadItem.h"
#include "platform/Workspace.h"
#include "security/PasteboardPrivacyMarkers.h"

#include <QUuid>

namespace plim {

namespace {

const QString plainTextType = QStringLiteral("public.utf8-plain-text");

} // namespace

void ContextCaptureCoordinator::handleUnreadable(
    bool ask, std::optional<QString> appName, std::optional<Rect> frame, Picture picture, Point point)
{
    if (!ask) {
        guidance(appName, frame, picture);
        return;
    }
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    askAppToCopy([weak, appName, frame, picture, point](std::optional<Copied> copied) {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->captureCopiedText(std::move(copied), appName, frame, picture, point);
        }
    });
}

std::optional<bool> ContextCaptureCoordinator::isSecureFieldFocused() const
{
    Accessibility& accessibility = m_env.platform().accessibility;
    const AXUIElement systemWide = accessibility.createSystemWide();
    const AXResult<AXValue> focused
        = accessibility.copyAttributeValue(systemWide, QStringLiteral("AXFocusedUIElement"));
    if (!focused.ok()) {
        return std::nullopt;
    }
    const std::optional<AXUIElement> element = focused.value().asElement();
    if (!element) {
        return std::nullopt;
    }
    // Our own element answers on this thread, which is waiting for the answer: asked, it would
    // hold the program for the whole time-out. Unread, it counts as a focus that cannot be read.
    if (const AXResult<ProcessId> owner = accessibility.pid(*element);
        !owner.ok() || owner.value() == m_env.platform().workspace.currentProcessIdentifier()) {
        return std::nullopt;
    }
    std::optional<QString> role;
    std::optional<QString> subrole;
    if (const AXResult<AXValue> value = accessibility.copyAttributeValue(*element, QStringLiteral("AXRole"));
        value.ok()) {
        role = value.value().asString();
    }
    if (const AXResult<AXValue> value
        = accessibility.copyAttributeValue(*element, QStringLiteral("AXSubrole"));
        value.ok()) {
        subrole = value.value().asString();
    }
    return AccessibilityTarget::isSecureField(role, subrole);
}

void ContextCaptureCoordinator::askAppToCopy(std::function<void(std::optional<Copied>)> done)
{
    const Platform& platform = m_env.platform();
    const std::optional<RunningApplication> front = platform.workspace.frontmostApplication();
    if (!front || front->processIdentifier == platform.workspace.currentProcessIdentifier()) {
        done(std::nullopt);
        return;
    }
    // A focus that cannot be read may well be a password field: no keystroke then either.
    const std::optional<bool> secure = isSecureFieldFocused();
    if (!secure || *secure) {
        done(std::nullopt);
        return;
    }
    // The keystroke reaches whichever application has the keyboard focus; that one is named as
    // the source, not the application under the pointer.
    std::optional<RunningApplication> focusedApplication = front;
    Accessibility& accessibility = platform.accessibility;
    const AXResult<AXValue> focused = accessibility.copyAttributeValue(
        accessibility.createSystemWide(), QStringLiteral("AXFocusedUIElement"));
    if (focused.ok()) {
        if (const std::optional<AXUIElement> element = focused.value().asElement()) {
            if (const AXResult<ProcessId> pid = accessibility.pid(*element); pid.ok()) {
                if (std::optional<RunningApplication> owner
                    = platform.workspace.runningApplication(pid.value())) {
                    focusedApplication = std::move(owner);
                }
            }
        }
    }

    const std::int64_t noted = platform.pasteboard.changeCount();
    m_env.monitor().expectRequestedCopyUntil(platform.clock.uptime() + copyWait);
    for (KeyDirection direction : { KeyDirection::down, KeyDirection::up }) {
        platform.eventSystem.postKeyEvent(copyKeyCode, direction, EventFlag::control,
            EventSourceState::privateState, EventTapLocation::hid);
    }
    pollCopy(noted, platform.clock.uptime() + copyWait, focusedApplication, std::move(done));
}

void ContextCaptureCoordinator::pollCopy(std::int64_t noted, double deadline,
    std::optional<RunningApplication> application, std::function<void(std::optional<Copied>)> done)
{
    const Platform& platform = m_env.platform();
    const std::int64_t changeCount = platform.pasteboard.changeCount();
    if (changeCount == noted) {
        if (platform.clock.uptime() >= deadline) {
            m_env.monitor().expectRequestedCopyUntil(0);
            done(std::nullopt);
            return;
        }
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        platform.scheduler.main().postAfter(copyPoll, [weak, noted, deadline, application, done] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->pollCopy(noted, deadline, application, done);
            }
        });
        return;
    }
    // The application's copy is not a new history entry: the plim is.
    m_env.monitor().markRequestedCopy(changeCount);
    m_env.monitor().expectRequestedCopyUntil(0);
    const std::vector<std::unique_ptr<PasteboardReadItem>> items = platform.pasteboard.items();
    if (items.empty()) {
        done(std::nullopt);
        return;
    }
    // Data the copying application marked as private (a password manager's, a concealed field's)
    // is never read into a plim.
    for (const auto& item : items) {
        const PasteboardReadItem& read = *item;
        if (PasteboardPrivacyMarkers::containsMarker(
                read.types(), [&read](const QString& type) { return read.data(type); })) {
            done(std::nullopt);
            return;
        }
    }
    const std::optional<QByteArray> bytes = items.front()->data(plainTextType);
    if (!bytes) {
        done(std::nullopt);
        return;
    }
    const QString text = QString::fromUtf8(*bytes).trimmed();
    if (text.isEmpty()) {
        done(std::nullopt);
        return;
    }
    done(Copied { text, std::move(application) });
}

void ContextCaptureCoordinator::captureCopiedText(std::optional<Copied> copied,
    std::optional<QString> appName, std::optional<Rect> frame, Picture picture, Point point)
{
    if (!copied) {
        guidance(appName, frame, picture);
        return;
    }
    SourceContext source;
    source.kind = SourceContext::Kind::selection;
    source.appName = copied->application && copied->application->localizedName
        ? copied->application->localizedName
        : appName;
    if (copied->application) {
        source.bundleIdentifier = copied->application->bundleIdentifier;
    }
    source.selection = copied->text;
    const SourceFieldSet fields = allSourceFields();
    ContextItem item(QUuid::createUuid(), ContextItem::TextContent { copied->text }, source, std::nullopt,
        fields, m_env.platform().clock.now());
    ContextBuilder::Built built { std::move(item), frame, std::nullopt, frame, std::nullopt };

    if (picture == Picture::with && frame) {
        captureWithPicture(built, std::nullopt, *frame, point);
        return;
    }
    if (const std::optional<QString> text = formattedText(built, false)) {
        textPath(built, *text, point);
    }
}

void ContextCaptureCoordinator::guidance(
    std::optional<QString> appName, std::optional<Rect> frame, Picture picture)
{
    const QString name = appName.value_or(QStringLiteral("This app"));
    if (picture == Picture::with) {
        if (frame) {
            captureRectAsPicture(*frame);
            return;
        }
        toast(name + QStringLiteral(" shares nothing here with Accessibility. ") + regionHint()
                + QStringLiteral(" to copy it as a picture."),
            ToastOverlay::Style::info);
        return;
    }
    toast(name + QStringLiteral(" doesn't share this text with Accessibility. Select it first, or press ")
            + keyName(AimKey::copyWithScreenshot) + QStringLiteral(" while aiming to copy a picture of it."),
        ToastOverlay::Style::info);
}

QString ContextCaptureCoordinator::regionHint() const
{
    const AimModifier modifier = m_env.settings().aimModifier();
    QString side;
    if (modifier == AimModifier::leftOption) {
        side = QStringLiteral("left ");
    } else if (modifier == AimModifier::rightOption) {
        side = QStringLiteral("right ");
    }
    return QStringLiteral("Hold ") + side + KeyCombo::modifierGlyphs(modifierMask(modifier))
        + QStringLiteral(", press ") + keyName(AimKey::region)
        + QStringLiteral(", stretch a region and press ") + keyName(AimKey::copyWithScreenshot);
}

} // namespace plim
