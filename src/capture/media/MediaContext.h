#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/elements/AXTreeNode.h"
#include "capture/media/MediaContextSliderRefresh.h"
#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"

#include <QString>

#include <optional>
#include <vector>

// Recognising a media player in a captured tree: its seek slider (position and duration), the
// part of the tree that holds the slider and its buttons, and a title for what is playing.
//
// Pure functions of data already read: no accessibility calls, no state, any thread. A tree
// without a player gives no observation. Numbers come from other applications, so a slider value
// or maximum that is not a finite number is treated as missing.
namespace plim::MediaContext {

// The shortest reading window after which an unchanged slider counts as paused.
inline constexpr double settleInterval = 0.1;
// How far the caller dates back the reading of a playing slider.
inline constexpr double readingLag = 0.2;

// The player in the tree: needs at least two buttons and a slider that reads as a seek bar
// (a description with two times, or a value and maximum that look like seconds). `readAt` and
// `playbackRate` are left absent; only the caller's later slider reading dates the position.
std::optional<MediaObservation> observe(const AXCapture& capture);

// Whether the media plays, from the newer slider reading and the one before it, `elapsed`
// seconds apart. A reading that is missing, not finite, negative or past the duration (by more
// than a second) says nothing; a move of more than 5 ms means playing; an unchanged slider means
// paused only once the window ran at least `settleInterval` and the caller confirms it watched
// the focused slider all along.
enum class Confirmation { missing, given };
SliderRefresh sliderVerdict(std::optional<double> newReading, Confirmation confirmation,
    std::optional<double> duration, double previousReading, double elapsed);

// The frame of the deepest subtree holding `slider` (the node itself, or one equal to it) and more
// than one button; a subtree without a frame leaves the choice to its ancestors. None when there
// is none.
std::optional<Rect> findPlayer(const AXTreeNode& root, const AXTreeNode& slider);

// The heading's title, else the value of the heading or of its first descendant with one, in
// depth-first order; whitespace collapsed, none when all are blank.
std::optional<QString> headingText(const AXTreeNode& heading);

// Of the static texts among `candidates`, the first line of the tallest one (earlier wins ties),
// whitespace collapsed and without a trailing clock ("Remaining: 3:12"); texts without a letter
// are skipped. None when none is left.
std::optional<QString> largestText(const std::vector<AXTreeNode>& candidates);

} // namespace plim::MediaContext
