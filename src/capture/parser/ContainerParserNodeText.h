#pragma once

#include "capture/elements/AXTreeNode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plim::ContainerParser {

class TextualNodes;

// The text that a single node shows by itself, by its role: a static text's value (else its
// title); a text field's value (never a password field's); an image's label (else title) when
// the image is an icon or an emoji; an interactive element's title when it has no children and
// its label does not repeat the title. White space is collapsed; a text of one or two
// characters counts only when it is meaningful (a lone bullet, dash or arrow is dropped).
std::optional<QString> ownText(const AXTreeNode& node);

// False when ownText of the node is none whatever its texts say: it has no role, a role that
// shows no text of its own, or is an interactive element with children. Cheap: it reads the
// role and whether there are children, so the many nodes of a page that only hold others are
// answered without working anything out.
bool mayHaveOwnText(const AXTreeNode& node);

// Whether a short text holds something a reader would miss: a scalar that is neither
// punctuation, nor white space, nor a symbol, or a symbol with emoji presentation.
bool isMeaningful(const QString& text);

// At most 4 characters, not empty, no letter or digit, and at least one emoji scalar.
bool isEmojiOnly(const QString& text);

// The image's text when it is kept: an emoji, or a short single word on an icon (no frame or one
// at most 60 points wide; at most 24 characters, no space). Descriptions of pictures are dropped.
std::optional<QString> imageText(const AXTreeNode& image, const QString& text);

// One path key per child of `node` (whose key is `key`), in child order. A child whose subtree
// holds own text is keyed by its role and its index among such children of its role (counted
// from the last when the child itself has the text): "/AXStaticText#1"; any other child by its
// role and "-". A role-less child counts as "?". `textual` remembers the subtree
// test across calls.
QStringList childKeys(const AXTreeNode& node, const QString& key, TextualNodes* textual = nullptr);

// Whether the line counts of sibling subtrees form one line of inline pieces: at least two of
// them above 0 and none 2 or more.
bool isInlineRun(const std::vector<int>& counts);

} // namespace plim::ContainerParser
