#pragma once

#include "capture/elements/AXNodeSnapshot.h"

#include <QString>

#include <optional>

// Small rules over accessibility roles and element snapshots, shared by the context builder and
// the reads of other applications. Pure; they read nothing but their arguments and may run on
// any thread. Roles are compared exactly (case counts).
namespace plim {

// "AXTable", "AXOutline", "AXGrid", "AXList", "AXGroup", "AXRow", "AXScrollArea", "AXBrowser",
// "AXSplitGroup"; false for an absent role.
bool isContainerRole(const std::optional<QString>& role);

// "AXStaticText", "AXTextField", "AXTextArea", "AXComboBox", "AXCell", "AXHeading", "AXLink",
// "AXGroup", "AXDocument"; true for an absent role.
bool isTextRole(const std::optional<QString>& role);

// The element's best text, trimmed: the first non-blank of its value (text roles only, never a
// password field's), its descendants' text (when it has children), its title and its label, a
// container putting its descendants' text first. None when all are blank.
std::optional<QString> nodeText(const AXNodeSnapshot& snapshot);

// The title trimmed and without a browser's trailing " - Memory usage - 1.2 GB".
QString cleanWindowTitle(const QString& title);

// The role's short lower-case name for captions and selectors: "text", "textfield", "textarea",
// "menuitem", "checkbox", "radio", "popup" for their roles; any other role without a leading
// "AX" and with its first character lower-cased ("AXSearchField" gives "searchField").
QString shortRoleName(const QString& role);

// The selector that names the element in a plim's context: its short role name, "#" and its
// identifier (spaces as "-"), "." and up to three of its classes, and for a container its label
// (else title) in double quotes. None when the element has no role.
std::optional<QString> selectorText(const AXNodeSnapshot& snapshot);

} // namespace plim
