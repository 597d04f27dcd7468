#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace plim::AccessibilityTarget {

// The fixed role sets and attribute lists of the reads of other applications. Each is built once,
// on first use, in a thread-safe way, and only read afterwards.

// Roles a user acts on: "AXButton", "AXLink", "AXMenuItem", "AXCheckBox", "AXRadioButton",
// "AXPopUpButton", "AXMenuButton", "AXTextField", "AXTextArea", "AXHeading", "AXTab".
const QSet<QString>& interactiveRoles();
// Surfaces that are never what a user means: "AXWindow", "AXApplication", "AXWebArea",
// "AXScrollArea", "AXSplitGroup".
const QSet<QString>& containerRoles();
// Elements that cut their children to their own frame: "AXScrollArea", "AXWebArea", "AXWindow".
const QSet<QString>& clippingRoles();
// The window subroles of this program's own windows that a hit test may land on:
// "AXStandardWindow", "AXDialog".
const QStringList& ownProcessWindowSubroles();
// Roles whose value a capture reads: "AXStaticText", "AXTextField", "AXTextArea", "AXComboBox",
// "AXSlider".
const QSet<QString>& valueRoles();
// Roles that say nothing about the content: "AXGroup", "AXUnknown", "AXLayoutArea".
const QSet<QString>& genericRoles();

// The 13 attributes a capture reads of every element in one request, in this order (the index of
// each answer is its place here).
const QStringList& captureAttributes();
// The 7 attributes of a probe, in this order: "AXRole", "AXSubrole", "AXTitle", "AXDescription",
// "AXPosition", "AXSize", "AXChildren".
const QStringList& probeAttributes();

// Indexes into captureAttributes().
enum CaptureIndex {
    captureRole = 0,
    captureSubrole = 1,
    captureTitle = 2,
    captureNumberOfCharacters = 3,
    captureDescription = 4,
    captureURL = 5,
    capturePosition = 6,
    captureSize = 7,
    captureValueDescription = 8,
    captureMaxValue = 9,
    captureSelected = 10,
    captureChildren = 11,
    captureHidden = 12,
};

} // namespace plim::AccessibilityTarget
