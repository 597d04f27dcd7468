#pragma once

#include "capture/elements/AXTreeNode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// A captured tree with its setting: the rectangle it was limited to and the window and web page
// it belongs to. A plain value like its tree.
struct AXCapture {
    // The screen rectangle the capture was limited to; absent when nothing was cut away.
    std::optional<Rect> clip;
    AXTreeNode root;
    std::optional<QString> windowTitle;
    std::optional<QString> pageTitle;
    std::optional<QUrl> pageURL;

    bool operator==(const AXCapture&) const = default;

    // The JSON form: pretty-printed ("key" : value, two-space indentation), keys sorted, "/" not
    // escaped, absent values and false flags left out, empty child lists left out, rectangles as
    // [x, y, width, height] normalised to non-negative sizes and rounded to one decimal (halves
    // away from zero). Throws JsonWriteError, producing nothing, when a number to write is not
    // finite.
    QByteArray jsonData() const;

    // Reads the JSON form in any layout and member order. Every member but "root" may be missing
    // or null; unknown members are ignored; a rectangle array of other than four numbers, one that
    // `jsonData` could not write back (numbers that overflow when normalised or rounded) and an
    // address that does not parse read as absent. Throws JsonReadError on text that is not JSON,
    // nesting beyond the reader's cap, a missing "root", or a member of the wrong type.
    static AXCapture fromJSONData(const QByteArray& data);
};

} // namespace plim
