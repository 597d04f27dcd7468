#pragma once

#include "capture/elements/AXTreeNode.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plim {

// Reads a text element as its visible lines, for captures that want text by line. The text-range
// reads implement it; a capture asked for lines takes one.
//
// Runs on the caller's thread and makes its own Accessibility calls on `element`.
class LineNodeSource {
public:
    virtual ~LineNodeSource() = default;

    // One line node per text line in the element's visible part (its frame cut by the clip), in
    // text order: role "AXStaticText", subrole "PlimTextLine", the line's text as value, its
    // rectangle as frame, nothing else. Absent when the element is not a text element that can
    // be read by line (role none of "AXTextArea", "AXTextField", "AXComboBox", "AXStaticText"; a
    // secure field; no character count or less than 1; no frame or one under 30 pt high; nothing
    // visible; lines unreadable); empty when the element shows no line. `shouldStop` answers true
    // once the caller's node budget or deadline is spent. `unanswered` is set when the element left
    // a call unanswered past its time-out (a busy application answers late): absent lines then
    // say nothing of whether it can be read by line.
    virtual std::optional<std::vector<AXTreeNode>> lineNodes(const AXUIElement& element,
        const std::optional<QString>& role, const std::optional<QString>& subrole,
        std::optional<std::int64_t> characterCount, const std::optional<Rect>& frame,
        const std::optional<Rect>& clip, const std::function<bool()>& shouldStop, bool& unanswered) const = 0;
};

} // namespace plim
