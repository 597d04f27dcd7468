#include "app/commenting/CommentPickReader.h"

#include "app/control/PlimContextSource.h"
#include "capture/scrolling/RegionCapture.h"
#include "capture/scrolling/RegionCaptureError.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "sources/ContextFormatter.h"

#include <QRegularExpression>

namespace plim {

namespace {

    const QString captureFailedText
        = QStringLiteral("Couldn't capture that target. Check Screen Recording and try again.");
    const QString nothingText = QStringLiteral("Nothing to comment on there.");

} // namespace

CommentPickReader::CommentPickReader(Services services)
    : m_services(std::move(services))
{
}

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
            main.post([shot, png] { shot->finish(png); });
        });
        return shot;
    }
    if (m_services.toast) {
        m_services.toast(captureFailedText, ToastOverlay::Style::warning);
    }
    return nullptr;
}

std::optional<PendingComment> CommentPickReader::read(const CommentPick& pick)
{
    const bool isRegion = std::holds_alternative<CommentRegionPick>(pick);
    const Rect frame = isRegion ? std::get<CommentRegionPick>(pick).rect : std::get<CommentElementPick>(pick).frame;
    auto image = startScreenshot(frame);
    if (!image) {
        return std::nullopt;
    }
    ContextBuilder::Result result = isRegion
        ? m_services.contexts.buildRegion(frame, std::get<CommentRegionPick>(pick).box)
        : m_services.contexts.buildElement(std::get<CommentElementPick>(pick).point,
              m_services.clock.uptime(), std::get<CommentElementPick>(pick).outlined);
    std::optional<ContextBuilder::Built> built;
    if (auto* ok = std::get_if<ContextBuilder::Built>(&result)) {
        built = std::move(*ok);
    } else if (std::get<ContextBuilder::BuildError>(result).kind()
        == ContextBuilder::BuildError::Case::notTrusted) {
        if (m_services.openPermissionGuide) {
            m_services.openPermissionGuide(Permission::accessibility);
        }
        return std::nullopt;
    }
    if (!built && !isRegion) {
        if (m_services.toast) {
            m_services.toast(nothingText, ToastOverlay::Style::info);
        }
        return std::nullopt;
    }

    CommentTarget target;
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
    return PendingComment { std::move(target), std::move(image) };
}

std::optional<QString> CommentPickReader::excerpt(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString line = text;
    line.replace(whiteSpace, QStringLiteral(" "));
    if (line.isEmpty() || line == QStringLiteral(" ")) {
        return std::nullopt;
    }
    if (line.size() > excerptLimit) {
        line = line.left(excerptLimit - 1) + QChar(0x2026);
    }
    return line;
}

} // namespace plim
