#pragma once

#include "comments/CommentTarget.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace plim {

// The short texts the comments panel shows for a comment's target and a session's counts. Pure
// functions; any thread. (comments.md writes the role in the desktop's words, see CommentMarkdown.)
namespace CommentPresentation {

// A role the desktop has words for in them, capitalised: "AXStaticText" → "Label",
// "AXButton" → "Push button"; any other split at its capitals: "AXURLField" → "U r l field",
// "menuItem" → "menu item";
// "AX" alone and the empty role come back unchanged.
QString roleName(QStringView role);

// "Region" for a region; else the readable role, then " · " and the trimmed label when that
// is not empty.
QString elementLine(const CommentTarget& target);

// The app's name and the element line joined by " · ", leaving out an empty one.
QString sourceLine(const CommentTarget& target);

// "3" when all comments are open, else "1/4".
QString countText(std::int64_t openCount, std::int64_t totalCount);

} // namespace CommentPresentation

} // namespace plim
