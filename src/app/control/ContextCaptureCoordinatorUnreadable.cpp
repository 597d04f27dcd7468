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
#include "platform/PasteboardData.h"
#include "platform/PasteboardItem.h"
#include "platform/PasteboardReadItem.h"
#include "platform/Workspace.h"
#include "security/PasteboardPrivacyMarkers.h"

#include <QUuid>

#include <mutex>

namespace plim {

namespace {

const QString plainTextType = QStringLiteral("public.utf8-plain-text");

// The most of the clipboard's content kept to be put back after a copy that held nothing; a
// larger content is not kept.
constexpr std::int64_t maxKeptBytes = 64 * 1'048'576;
// The longest the copy keystroke waits for that content to be read: its owner may be slow.
constexpr double keepWait = 0.25;

// Every type of every item with its data, read whole; none when it is too large, or when the
// owner gave nothing of what it offered.
std::optional<QList<PasteboardItem>> readWhole(const std::vector<std::unique_ptr<PasteboardReadItem>>& items)
{
    QList<PasteboardItem> whole;
    std::int64_t total = 0;
    for (const auto& item : items) {
        PasteboardItem kept;
        for (const QString& type : item->types()) {
            PasteboardData found = item->read(type, maxKeptBytes - total);
            if (found.status == PasteboardData::Status::tooLarge) {
                return std::nullopt;
            }
            if (found.status == PasteboardData::Status::read) {
                total += found.byteCount;
                kept.setData(type, found.bytes);
            }
        }
        if (!kept.entries.isEmpty()) {
            whole.append(std::move(kept));
        }
    }
    if (whole.isEmpty() && !items.empty()) {
        return std::nullopt;
    }
    return whole;
}

} // namespace

struct ContextCaptureCoordinator::KeptContent {
    std::mutex mutex;
    // Under the mutex. Once the keystroke is posted the content is closed: a read that ends
    // later may have raced the application's copy, and is not kept.
    std::optional<QList<PasteboardItem>> content;
    bool closed = false;
    // The main thread's.
    bool keyPosted = false;
    std::int64_t changeCount = 0; // of the content read

    void keep(std::optional<QList<PasteboardItem>> read)
    {
        const std::lock_guard lock(mutex);
        if (!closed) {
            content = std::move(read);
        }
    }
    void close(bool keepRead)
    {
        const std::lock_guard lock(mutex);
        closed = true;
        if (!keepRead) {
            content.reset();
        }
    }
    std::optional<QList<PasteboardItem>> taken()
    {
        const std::lock_guard lock(mutex);
        return content;
    }
};

void ContextCaptureCoordinator::handleUnreadable(
    bool ask, std::optional<QString> appName, std::optional<Rect> frame, Picture picture, Point point)
{
    if (!ask) {
        guidance(appName, frame, picture);
        return;
    }
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    askAppToCopy([weak, appName, frame, picture, point](CopyAnswer answer) {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->captureCopiedText(std::move(answer), appName, frame, picture, point);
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

void ContextCaptureCoordinator::askAppToCopy(CopyDone done)
{
    const Platform& platform = m_env.platform();
    const std::optional<RunningApplication> front = platform.workspace.frontmostApplication();
    if (!front || front->processIdentifier == platform.workspace.currentProcessIdentifier()) {
        done({});
        return;
    }
    // A focus that cannot be read may well be a password field: no keystroke then either.
    const std::optional<bool> secure = isSecureFieldFocused();
    if (!secure || *secure) {
        done({});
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

    // An application with nothing to copy may still take the clipboard, empty: what it holds now
    // is read first, to be put back then. Its owner may be slow to hand it over, so it is read
    // away from the main thread, and the keystroke waits for it no longer than keepWait.
    auto kept = std::make_shared<KeptContent>();
    kept->changeCount = platform.pasteboard.changeCount();
    auto items = std::make_shared<std::vector<std::unique_ptr<PasteboardReadItem>>>(platform.pasteboard.items());
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    auto post = [weak, kept, application = std::move(focusedApplication), done = std::move(done)] {
        if (const auto self = weak.lock(); self && *self && !kept->keyPosted) {
            kept->keyPosted = true;
            (*self)->postCopyKey(kept->changeCount, kept, application, done);
        }
    };
    SerialQueue* mainQueue = &platform.scheduler.main();
    platform.scheduler.postBackground([items, kept, mainQueue, post] {
        kept->keep(readWhole(*items));
        mainQueue->post(post);
    });
    mainQueue->postAfter(keepWait, post);
}

void ContextCaptureCoordinator::postCopyKey(std::int64_t noted, const std::shared_ptr<KeptContent>& kept,
    std::optional<RunningApplication> application, CopyDone done)
{
    const Platform& platform = m_env.platform();
    // Another copy while the content was read: what was read is not the clipboard's any more.
    const std::int64_t now = platform.pasteboard.changeCount();
    kept->close(now == noted);
    m_env.monitor().expectRequestedCopyUntil(platform.clock.uptime() + copyWait);
    for (KeyDirection direction : { KeyDirection::down, KeyDirection::up }) {
        platform.eventSystem.postKeyEvent(copyKeyCode, direction, EventFlag::control,
            EventSourceState::privateState, EventTapLocation::hid);
    }
    pollCopy(now, platform.clock.uptime() + copyWait, std::move(application), kept, std::move(done));
}

void ContextCaptureCoordinator::pollCopy(std::int64_t noted, double deadline,
    std::optional<RunningApplication> application, std::shared_ptr<KeptContent> kept, CopyDone done)
{
    const Platform& platform = m_env.platform();
    const std::int64_t changeCount = platform.pasteboard.changeCount();
    if (changeCount == noted) {
        if (platform.clock.uptime() >= deadline) {
            m_env.monitor().expectRequestedCopyUntil(0);
            done({});
            return;
        }
        const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
        platform.scheduler.main().postAfter(copyPoll, [weak, noted, deadline, application, kept, done] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->pollCopy(noted, deadline, application, kept, done);
            }
        });
        return;
    }
    // The application's copy is not a new history entry: the plim is.
    m_env.monitor().markRequestedCopy(changeCount);
    m_env.monitor().expectRequestedCopyUntil(0);
    const std::vector<std::unique_ptr<PasteboardReadItem>> items = platform.pasteboard.items();
    if (items.empty()) {
        copyFailed(changeCount, *kept, true, std::move(application), done);
        return;
    }
    // Data the copying application marked as private (a password manager's, a concealed field's)
    // is never read into a plim.
    for (const auto& item : items) {
        const PasteboardReadItem& read = *item;
        if (PasteboardPrivacyMarkers::containsMarker(
                read.types(), [&read](const QString& type) { return read.data(type); })) {
            copyFailed(changeCount, *kept, false, std::move(application), done);
            return;
        }
    }
    const std::optional<QByteArray> bytes = items.front()->data(plainTextType);
    const QString text = bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
    if (text.isEmpty()) {
        copyFailed(changeCount, *kept, true, std::move(application), done);
        return;
    }
    done({ Copied { text, application }, false, application });
}

void ContextCaptureCoordinator::copyFailed(std::int64_t changeCount, KeptContent& kept, bool empty,
    std::optional<RunningApplication> application, const CopyDone& done)
{
    const std::optional<QList<PasteboardItem>> content = kept.taken();
    // Put back only over the application's copy, never over a later one.
    if (content && m_env.platform().pasteboard.changeCount() == changeCount) {
        m_env.writer().restore(*content);
        m_log.info(QStringLiteral("requested copy gave no text: the clipboard's content before it was put back"));
    } else {
        m_log.info(QStringLiteral("requested copy gave no text; the clipboard's content before it was not kept"));
    }
    done({ std::nullopt, empty, std::move(application) });
}

void ContextCaptureCoordinator::captureCopiedText(CopyAnswer answer, std::optional<QString> appName,
    std::optional<Rect> frame, Picture picture, Point point)
{
    if (!answer.copied) {
        if (answer.copiedNothing && picture == Picture::without) {
            const QString name = answer.application && answer.application->localizedName
                ? *answer.application->localizedName
                : appName.value_or(QStringLiteral("This app"));
            toast(name
                    + QStringLiteral(" copied nothing, so the clipboard is as it was. Select the text first, or "
                                     "press ")
                    + keyName(AimKey::copyWithScreenshot) + QStringLiteral(" while aiming to copy a picture of it."),
                ToastOverlay::Style::info);
            return;
        }
        guidance(appName, frame, picture);
        return;
    }
    const std::optional<Copied>& copied = answer.copied;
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
