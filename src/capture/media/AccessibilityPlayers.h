#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/elements/AXNodeSnapshot.h"
#include "capture/elements/AXObservation.h"
#include "capture/elements/AXTreeNode.h"
#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace plim {
class Accessibility;
class Clock;
class PlayerlessWindows;
} // namespace plim

// The searches the observation at a point makes around the element it read: a media player
// around the element or in its window, the caption of a picture, the name of a media file a window
// shows, and whether a first observation calls for a deeper read. Every tree captured here is read
// as the observation's base capture with its root replaced, so the media reader and the parser
// see the window and page of the element. Synchronous on the caller's thread; every search is
// bounded by a node budget, a deadline and a number of steps up; nothing throws.
namespace plim::AccessibilityTarget {

// Whether an address names an audio or a video file, judged by its path's extension alone.
using MediaAddressTest = std::function<bool(const QUrl&)>;
// Whether the context builder would make an item of the observation.
using ContextItemTest = std::function<bool(const AXObservation&)>;

// Whether a text names an audio or video file by its extension. The text is only ever used for
// its extension: nothing on this computer is looked up by it.
bool namesMediaFile(const QString& name, const MediaAddressTest& isMediaAddress);

bool wantsDeeperRead(const AXObservation& observation, const MediaAddressTest& isMediaAddress,
    const ContextItemTest& hasContextItem);

std::optional<MediaObservation> elementMedia(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, const std::optional<AXTreeNode>& tree, const std::optional<Rect>& frame,
    const AXCapture& base);
// The player the window shows, read under the window search's bounds (600 elements, 0.2 s). With
// `known`, a window found without a player at its tree's present stamp is not read again, and a
// read that ends within its deadline records what it found.
std::optional<MediaObservation> windowMedia(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& window, const AXCapture& base, PlayerlessWindows* known = nullptr);
bool treeShowsMedia(const std::optional<AXTreeNode>& tree, const AXCapture& base);
// Sets the observation's media and, for a player larger than the pointed element, widens the
// visible frame to the player cut by the window.
void attachMedia(const MediaObservation& media, const std::optional<Rect>& windowFrame,
    AXObservation& observation, const AXNodeSnapshot& pointed);

std::optional<QString> captionNearImage(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& image, const AXCapture& base, const Rect& imageFrame);

std::optional<QString> mediaFileName(
    Accessibility& accessibility, const AXUIElement& element, const MediaAddressTest& isMediaAddress);
std::optional<QString> mediaFileTitle(
    Accessibility& accessibility, const AXUIElement& window, const MediaAddressTest& isMediaAddress);

// The capture of a tree with the title of the element's window and the title and address of the
// web page around it.
AXCapture makeCapture(Accessibility& accessibility, const AXUIElement& element,
    const std::optional<Rect>& clip, AXTreeNode tree);

} // namespace plim::AccessibilityTarget
