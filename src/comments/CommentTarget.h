#pragma once

#include "model/Rect.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// The element or screen region a comment is about, as captured when the comment was started.
// A plain value; nothing is checked or normalised when one is made.
struct CommentTarget {
    QString app; // the application's name as the user sees it; the comment mode fills in a fallback
    std::optional<QString> bundleID;
    std::optional<QString> windowTitle;
    std::optional<QString> document; // the document's title or file name
    std::optional<QUrl> url; // the page's or document's address
    QString role; // "AXButton", "AXUnknown" when unknown, "Region" for a region
    std::optional<QString> label;
    std::optional<QString> selector; // identifies a web element within its page
    Rect frame; // screen coordinates, as the comment mode recorded them
    std::optional<Rect> windowFrame;
    std::optional<QString> excerpt; // a one-line extract of the element's text
    std::optional<QString> context; // the formatted context block, markers included
    bool isRegion = false;

    bool operator==(const CommentTarget&) const = default;
};

} // namespace plim
