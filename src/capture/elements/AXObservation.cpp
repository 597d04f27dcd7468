#include "capture/elements/AXObservation.h"

namespace plim {

AXObservation::AXObservation(std::optional<QString> appName, std::optional<QString> bundleIdentifier,
    std::optional<AXNodeSnapshot> pointed, std::optional<QString> selectedText,
    std::optional<QString> windowTitle, std::optional<QUrl> documentURL, std::optional<QString> pageTitle,
    std::optional<QUrl> pageURL, bool isWebContent, std::optional<Rect> windowFrame,
    std::optional<QUrl> enclosingLinkURL, std::optional<MediaObservation> media,
    std::optional<Rect> visibleFrame)
    : appName(std::move(appName))
    , bundleIdentifier(std::move(bundleIdentifier))
    , pointed(std::move(pointed))
    , selectedText(std::move(selectedText))
    , windowTitle(std::move(windowTitle))
    , documentURL(std::move(documentURL))
    , pageTitle(std::move(pageTitle))
    , pageURL(std::move(pageURL))
    , isWebContent(isWebContent)
    , windowFrame(windowFrame)
    , enclosingLinkURL(std::move(enclosingLinkURL))
    , media(std::move(media))
    , visibleFrame(visibleFrame)
{
}

} // namespace plim
