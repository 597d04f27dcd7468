#pragma once

#include "model/Rect.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace plim {

// One element as read at a point. A plain value; rectangles in the accessibility space.
struct AXNodeSnapshot {
    std::optional<QString> role; // "AXRole"
    std::optional<QString> subrole; // "AXSubrole"
    std::optional<QString> title; // "AXTitle"
    std::optional<QString> value; // "AXValue"; never read for a secure field
    std::optional<QString> label; // "AXDescription"
    std::optional<QString> identifier; // "AXIdentifier"
    std::optional<QString> domIdentifier; // "AXDOMIdentifier"
    QStringList domClasses; // "AXDOMClassList", empty when there is none
    std::optional<QUrl> url; // "AXURL"
    std::optional<Rect> frame;
    std::optional<QString> descendantText; // text gathered from the descendants
    int childCount = 0;

    bool operator==(const AXNodeSnapshot&) const = default;

    // A password field (AccessibilityTarget::isSecureField of the role and subrole).
    bool isSecureField() const;
    // An "AXImage" without children.
    bool isBareImage() const;
};

} // namespace plim
