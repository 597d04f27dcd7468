/*
 * Turns one accessibility observation into a context record. item() prefers a selection, then the
 * player's text, then that of the pointed element, and adds media, document and classification
 * details; regionItem() takes its text from the region read or from the parsed capture. Both fill
 * in document details through applyDocument(), so one rule covers them. Where no record results,
 * failureReason() derives the cause from an observation. Nothing is kept between calls.
 */
#include "capture/context/ContextBuilder.h"

#include "capture/elements/AccessibilityRoleHelpers.h"
#include "capture/parser/ContainerParser.h"
#include "capture/context/ContentClassifier.h"
#include "capture/media/MediaTimeText.h"
#include "model/TextHelpers.h"

namespace plim {

namespace {

std::optional<QString> trimmed(const std::optional<QString>& text)
{
    return text ? trimmedOrNil(*text) : std::nullopt;
}

bool isSkippedRole(const std::optional<QString>& role)
{
    if (!role)
        return false;
    for (const QString& skipped : ContextBuilder::skippedRoles())
        if (*role == skipped)
            return true;
    return false;
}

// The last component of a URL's path, as a file name.
QString lastPathComponent(const QUrl& url)
{
    // Trailing slashes go first, as "/docs/plans/" would otherwise give an empty name instead of
    // "plans". The path "/" still gives an empty name.
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A player's title, else the pointed element's own title, else its label; a title that is
// present but blank does not fall back to the label.
std::optional<QString> mediaText(const MediaObservation& media, const std::optional<AXNodeSnapshot>& pointed)
{
    if (std::optional<QString> title = trimmed(media.title))
        return title;
    if (!pointed)
        return std::nullopt;
    if (pointed->title)
        return trimmedOrNil(*pointed->title);
    return trimmed(pointed->label);
}

void applyMedia(const AXObservation& observation, const MediaObservation& media, SourceContext& context)
{
    context.mediaTitle = trimmed(media.title);
    if (!media.positionSeconds)
        return;
    // With a known plim moment the label shows the position at that moment, not at the time of the
    // reading; without one the position stays as read.
    const double position = observation.plimMoment
        ? *media.positionAt(*observation.plimMoment, MediaObservation::Freeze::advancing)
        : *media.positionSeconds;
    context.mediaTime = MediaContext::timeLabel(position, media.durationSeconds,
        media.isFractional ? MediaContext::Tenths::shown : MediaContext::Tenths::omitted);
}

} // namespace

const std::array<QString, 5>& ContextBuilder::skippedRoles()
{
    static const std::array<QString, 5> roles { QStringLiteral("AXWindow"), QStringLiteral("AXWebArea"),
        QStringLiteral("AXApplication"), QStringLiteral("AXScrollArea"), QStringLiteral("AXSplitGroup") };
    return roles;
}

std::optional<ContextItem> ContextBuilder::item(const AXObservation& observation, Date capturedAt)
{
    std::optional<QString> text = trimmed(observation.selectedText);
    const bool isSelection = text.has_value();
    // Stays unset under a selection, which keeps the player's title and time out of a record about
    // the selected text.
    std::optional<MediaObservation> media;
    if (!isSelection) {
        media = observation.media;
        // Container elements such as windows and scroll areas are refused here, but one read
        // together with a player goes on.
        if (!media && observation.pointed && isSkippedRole(observation.pointed->role))
            return std::nullopt;
        if (observation.pointed) {
            if (const std::optional<QString> raw = nodeText(*observation.pointed))
                text = trimmedOrNil(cleanWindowTitle(*raw));
        }
    }
    const bool picture = isPicture(observation);
    if (media) {
        if (std::optional<QString> fromMedia = mediaText(*media, observation.pointed))
            text = fromMedia;
    }
    // A picture, or media with a position, is worth a record even without text; the text is then
    // stored as an empty string.
    if (!text && !picture && !(media && media->positionSeconds))
        return std::nullopt;

    SourceContext context;
    // Web content is tested first, so text selected on a page gets webElement, not selection.
    context.kind = observation.isWebContent ? SourceContext::Kind::webElement
        : isSelection                       ? SourceContext::Kind::selection
                                            : SourceContext::Kind::element;
    context.appName = trimmed(observation.appName);
    context.bundleIdentifier = observation.bundleIdentifier;
    context.windowTitle = trimmed(observation.windowTitle);
    if (!picture)
        context.selection = text;
    if (picture) {
        context.imageAlt = text;
        // pointed is read without a check of its own because isPicture() is true only when there
        // is a pointed element.
        context.imageURL = webOrFileURL(observation.pointed->url);
        context.visibleText = observation.imageCaption;
        if (observation.enclosingLinkURL && observation.enclosingLinkURL != observation.pageURL)
            context.linkURL = observation.enclosingLinkURL;
    }
    if (media)
        applyMedia(observation, *media, context);
    // Must run before the link check further down, which compares with context.url: set later, a
    // link to the page itself would be stored as linkURL.
    applyDocument(observation, context);

    const ContentClassifier::Result kind = ContentClassifier::classify(
        observation, picture ? ContentClassifier::Picture::yes : ContentClassifier::Picture::no, media);
    context.contentType = kind.type;
    context.contentFormat = kind.format;
    context.fileURL = kind.fileURL;
    context.timestampURL = kind.timestampURL;

    if (!isSelection && observation.pointed) {
        const AXNodeSnapshot& pointed = *observation.pointed;
        context.elementSelector = selectorText(pointed);
        if (pointed.role == QStringLiteral("AXLink") && pointed.url && pointed.url != context.url)
            context.linkURL = pointed.url;
    }
    return ContextItem::capturedText(text.value_or(QString()), std::move(context), capturedAt);
}

// Without a capture there is no item, even when regionText is present. The captured tree is parsed
// only when regionText is absent.
std::optional<ContextItem> ContextBuilder::regionItem(
    const AXObservation& observation, const std::optional<AXCapture>& capture, Date capturedAt)
{
    if (!capture)
        return std::nullopt;
    std::optional<QString> text = observation.regionText;
    if (!text)
        text = ContainerParser::parse(*capture);
    if (!text)
        return std::nullopt;
    SourceContext context;
    context.kind = SourceContext::Kind::region;
    context.appName = trimmed(observation.appName);
    context.bundleIdentifier = observation.bundleIdentifier;
    context.windowTitle = trimmed(observation.windowTitle);
    context.selection = text;
    applyDocument(observation, context);
    return ContextItem::capturedText(*text, std::move(context), capturedAt);
}

ContextBuilder::BuildError ContextBuilder::failureReason(const AXObservation& observation)
{
    // Tested first because a missing element proves nothing after an unanswered read and must not
    // be reported as appNotAccessible. A bare window counts as no element in the next test.
    if (observation.unanswered)
        return BuildError::appNotAnswering(observation.appName);
    if (!observation.pointed || observation.pointed->role == QStringLiteral("AXWindow"))
        return BuildError::appNotAccessible(observation.appName);
    return BuildError::nothingReadable(observation.appName);
}

bool ContextBuilder::isPicture(const AXObservation& observation)
{
    return !trimmed(observation.selectedText) && observation.pointed && observation.pointed->isBareImage()
        && !observation.media;
}

void ContextBuilder::applyDocument(const AXObservation& observation, SourceContext& context)
{
    if (observation.documentURL) {
        context.documentURL = observation.documentURL;
        if (observation.documentURL->isLocalFile())
            context.fileName = lastPathComponent(*observation.documentURL);
    }
    // For web content the page title is the only source of documentTitle; the return keeps the
    // window title from replacing it.
    if (observation.isWebContent) {
        context.url = observation.pageURL;
        context.documentTitle = trimmed(observation.pageTitle);
        return;
    }
    const std::optional<QString> windowTitle = trimmed(observation.windowTitle);
    // A window named after its file adds nothing: with fileName "notes.txt" and the same window
    // title, documentTitle stays unset.
    if (windowTitle && windowTitle != context.fileName)
        context.documentTitle = windowTitle;
}

std::optional<QUrl> ContextBuilder::webOrFileURL(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    // An address with another scheme, such as data: or blob:, gives none.
    const QString scheme = url->scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")
        || scheme == QStringLiteral("file"))
        return url;
    return std::nullopt;
}

std::optional<Rect> ContextBuilder::usableFrame(const std::optional<Rect>& frame)
{
    // Written as !(side >= minimum) so that a NaN side is rejected too; side < minimum would be
    // false for NaN and let it pass.
    if (!frame || frame->isNull() || !(frame->width() >= minimumFrameSide)
        || !(frame->height() >= minimumFrameSide))
        return std::nullopt;
    return frame;
}

std::optional<QString> ContextBuilder::readableText(const SourceContext& context)
{
    // Blank alt text counts as missing, so visibleText gets its turn.
    if (std::optional<QString> alt = trimmed(context.imageAlt))
        return alt;
    return trimmed(context.visibleText);
}

} // namespace plim
